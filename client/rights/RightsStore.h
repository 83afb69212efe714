#pragma once

#include "client/core/SessionContext.h"
#include "client/rights/RightsModel.h"
#include "common/db/Connection.h"

#include <QStringList>

#include <optional>
#include <vector>

// The writes of the user administration, without widgets: the windows collect what the user
// entered into these values, and each function writes them inside one transaction, so that a
// failing statement leaves nothing half-written. Failures propagate as db::DbError.
namespace crm::client::rights {

// An account's own fields as the editor collected them.
struct AccountValues
{
    qint64 userId = 0;                   // 0 for an account not stored yet
    QString name;                        // trimmed
    std::optional<QString> passwordHash; // written when set; an edit leaves it unset untouched
    QString role;
    QString project;
    QString remark;
    bool projectFlag = false;
    bool disabled = false;
    bool onlyManagesExhibition = false;
};

struct AccountChange
{
    AccountValues account;
    // After a role choice every right row of the account is replaced by these, in order (the
    // order gives the right numbers); otherwise only the changed rows are updated.
    std::optional<std::vector<RightRow>> replacedRights;
    std::vector<RightRow> changedRights; // by id, when not replaced
    QStringList limits;                  // group node texts the account works on
    QStringList allLimits;               // and those it may see in its project group
};

// Adds (userId 0) or updates the account with its rights and group lists. Returns the UserID.
qint64 saveAccount(db::Connection& conn, const AccountChange& change);
// Writes the changed rows of a role's default rights.
void saveRoleRights(db::Connection& conn, const std::vector<RightRow>& changed);
// Removes the account, its rights and both group lists.
void deleteAccount(db::Connection& conn, qint64 userId);
// Adds the role's functions the account has no row for (functions added to the role since the
// account was made). They carry no product line, so no rights grid lists them.
void addMissingRoleFunctions(db::Connection& conn, const QString& userName, const QString& role);

// A role's default rights in their order (numbers 1, 2, ...), as a role choice copies them. A
// right the granting session does not hold comes unset: the grant rule covers defaults too.
std::vector<RightRow> roleDefaultRights(db::Connection& conn, const QString& role,
                                        const SessionContext& grantor);

// Whether the session may set right n for somebody else: it holds the right, or it is the
// built-in account.
bool mayGrantRight(const SessionContext& grantor, int number);

} // namespace crm::client::rights
