#pragma once

#include <QString>

// The role names and the one user name that carry fixed meanings in the code.
namespace crm::client::roles {

inline QString superAdmin()
{
    return QStringLiteral("超级管理员");
}

inline QString manager()
{
    return QStringLiteral("普通管理员");
}

inline QString plainUser()
{
    return QStringLiteral("普通用户");
}

// The built-in account: every right at login, never edited from the user list. Compared
// exactly, case included.
inline bool isAdminUser(const QString& userName)
{
    return userName == QLatin1String("Admin");
}

// Whether a session of sessionRole may give an account the role chosenRole.
bool mayAssignRole(const QString& sessionRole, const QString& chosenRole);
// Whether a session of sessionRole may edit an account whose role is accountRole ("Admin" is
// refused separately, whatever the roles).
bool mayEditUserOfRole(const QString& sessionRole, const QString& accountRole);

} // namespace crm::client::roles
