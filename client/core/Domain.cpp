/*
 * Converts the stored role names, the built-in account name, the code-table item numbers and the
 * customer-kind filter to and from their domain values.
 */
#include "client/core/Domain.h"

namespace crm::client {

namespace {

const QString kSuperAdmin = QStringLiteral("超级管理员");
const QString kManager = QStringLiteral("普通管理员");
const QString kPlainUser = QStringLiteral("普通用户");

} // namespace

Role roleFromName(const QString& partName)
{
    if (partName == kSuperAdmin)
        return Role::SuperAdmin;
    if (partName == kManager)
        return Role::Manager;
    if (partName == kPlainUser)
        return Role::PlainUser;
    // The comparison is exact, so a name that differs in case or spacing, or an empty name,
    // becomes Other.
    return Role::Other;
}

QString roleName(Role role)
{
    switch (role) {
    case Role::SuperAdmin:
        return kSuperAdmin;
    case Role::Manager:
        return kManager;
    case Role::PlainUser:
        return kPlainUser;
    case Role::Other:
        break;
    }
    return {};
}

bool isBuiltInAccount(const QString& userName)
{
    return userName == QLatin1String(kBuiltInAccount);
}

QString codeItemText(CodeKind kind)
{
    return QString::number(codeItem(kind));
}

std::optional<CodeKind> codeKindFromItem(const QString& item)
{
    bool ok = false;
    // Blanks are trimmed first, so " 10 " gives ContactSubject. "0", "17" and "abc" give nothing,
    // because only 1 to kCodeKindCount name a kind.
    const int n = item.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > kCodeKindCount)
        return std::nullopt;
    return CodeKind(n);
}

QString customerKindCondition(CustomerKindFilter filter)
{
    switch (filter) {
    case CustomerKindFilter::Exhibitors:
        // The text starts with " and", so it only fits after a where clause that already holds a
        // condition.
        return QStringLiteral(" and F_Custkind=0");
    case CustomerKindFilter::Visitors:
        return QStringLiteral(" and F_Custkind=1");
    case CustomerKindFilter::All:
        break;
    }
    return {};
}

} // namespace crm::client
