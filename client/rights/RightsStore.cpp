/*
 * Writes the user administration's changes to the database: account rows in Admin, rights rows in
 * T_UserAuthority and T_PartAuthority, and the group lists in Limits and AllLimits. Each public
 * function opens a db::Transaction, issues its statements through the connection, and commits only
 * as its last step, so an exception from any statement skips the commit. Rights rows are addressed
 * in two ways: by their id when single rows change, and by position in identity order when a whole
 * set is replaced, because that position is the right number that mayGrantRight checks against the
 * granting session's rights array.
 */
#include "client/rights/RightsStore.h"

#include "client/rights/RoleRules.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"
#include "common/db/DbError.h"

namespace crm::client::rights {

namespace {

// Inserts when *userId is 0 and stores the new UserID through the pointer; otherwise updates the
// row with that id. Permit is 1 only for the PlainUser role, and IsUser is 1 unless the account is
// disabled. An insert without a password hash writes an empty text as Password.
void writeAccountRow(db::Connection& conn, const AccountValues& a, qint64* userId)
{
    const QString permit = sql::num(qint64(roleFromName(a.role) == Role::PlainUser ? 1 : 0));
    const QString isUser = sql::num(qint64(a.disabled ? 0 : 1));
    if (*userId == 0) {
        *userId = conn.insert(
            QStringLiteral("insert into Admin (UserName,Password,F_ProjectFlag,Permit,IsUser,"
                           "F_OnlyManaExhibit,F_Project,PartName,Remark) values "
                           "(%1,%2,%3,%4,%5,%6,%7,%8,%9)")
                .arg(sql::q(a.name), sql::q(a.passwordHash.value_or(QString())),
                     sql::boolean(a.projectFlag), permit, isUser,
                     sql::boolean(a.onlyManagesExhibition), sql::q(a.project), sql::q(a.role),
                     sql::q(a.remark)),
            QStringLiteral("UserID"));
        return;
    }
    // Either "Password=<hash>," or nothing, placed in the %3 slot right before PartName, so the
    // SET list stays valid both ways and an edit without a typed password leaves the column as it
    // is.
    const QString password =
        a.passwordHash ? QStringLiteral("Password=%1,").arg(sql::q(*a.passwordHash)) : QString();
    // One arg() call: a second one would also replace a "%1" typed into a field.
    conn.exec(QStringLiteral("update Admin set UserName=%2,%3PartName=%4,F_Project=%5,"
                             "Remark=%6,F_ProjectFlag=%7,IsUser=%8,F_OnlyManaExhibit=%9,"
                             "Permit=%1 where UserID=")
                  .arg(permit, sql::q(a.name), password, sql::q(a.role), sql::q(a.project),
                       sql::q(a.remark), sql::boolean(a.projectFlag), isUser,
                       sql::boolean(a.onlyManagesExhibition)) +
              sql::num(*userId));
}

// One update per row, keyed by the row's id in the given key column; an empty list issues no
// statement.
void updateAuthorities(db::Connection& conn, const QString& table, const QString& key,
                       const std::vector<RightRow>& rows)
{
    for (const RightRow& r : rows)
        conn.exec(QStringLiteral("update %1 set Authority=%2 where %3=%4")
                      .arg(table, sql::boolean(r.authority), key, sql::num(r.id)));
}

// Replaces the whole list for the name: all old rows go first, then one row per text in the given
// order. An empty list leaves the name with no rows.
void writeGroups(db::Connection& conn, const QString& table, const QString& name,
                 const QStringList& texts)
{
    conn.exec(QStringLiteral("delete from %1 where F_Code=%2").arg(table, sql::q(name)));
    for (const QString& text : texts)
        conn.exec(QStringLiteral("insert into %1 (F_Code,F_Name) values (%2,%3)")
                      .arg(table, sql::q(name), sql::q(text)));
}

} // namespace

qint64 saveAccount(db::Connection& conn, const AccountChange& change)
{
    const AccountValues& a = change.account;
    qint64 userId = a.userId;
    db::Transaction t(conn);
    // For a new account, the old name is the entered one, so the delete below clears any rights
    // rows already stored under that name before the inserts.
    QString oldName = a.name;
    if (userId != 0) {
        // Rights and group rows are keyed by name, so the stored name is read inside the
        // transaction and used for the delete below.
        const QVariant stored = conn.scalar(
            QStringLiteral("select UserName from Admin where UserID=") + sql::num(userId));
        // Deleted by another client meanwhile: an update would touch nothing and report success.
        if (stored.isNull())
            throw db::DbError(QStringLiteral("该用户已被删除"));
        oldName = stored.toString();
    }
    // After this call, userId holds the new identity for an added account.
    writeAccountRow(conn, a, &userId);
    if (change.replacedRights) {
        // Every row goes, not only the listed ones: rows left behind would come first in
        // identity order and shift every right number.
        conn.exec(QStringLiteral("delete from T_UserAuthority where UserName=") + sql::q(oldName));
        // Inserted in list order, so the identity order reproduces the numbers 1, 2, ... the rows
        // carried. The rows' ids are not used, and each row is written under the new name.
        for (const RightRow& r : *change.replacedRights)
            conn.exec(QStringLiteral("insert into T_UserAuthority (UserName,FunctionName,"
                                     "Authority,F_XTProdKind) values (%1,%2,%3,%4)")
                          .arg(sql::q(a.name), sql::q(r.function), sql::boolean(r.authority),
                               sql::q(r.productLines)));
    } else {
        updateAuthorities(conn, QStringLiteral("T_UserAuthority"),
                          QStringLiteral("UserAuthorityID"), change.changedRights);
    }
    // Both group lists are rewritten on every save, whichever rights branch ran.
    writeGroups(conn, QStringLiteral("Limits"), a.name, change.limits);
    writeGroups(conn, QStringLiteral("AllLimits"), a.name, change.allLimits);
    t.commit();
    return userId;
}

// An empty list still opens and commits a transaction, with no statement in between.
void saveRoleRights(db::Connection& conn, const std::vector<RightRow>& changed)
{
    db::Transaction t(conn);
    updateAuthorities(conn, QStringLiteral("T_PartAuthority"), QStringLiteral("F_ID"), changed);
    t.commit();
}

void deleteAccount(db::Connection& conn, qint64 userId)
{
    // The name is read before the Admin row goes, because the dependent tables are keyed by name,
    // not by UserID.
    db::Transaction t(conn);
    const QString name =
        conn.scalar(QStringLiteral("select UserName from Admin where UserID=") + sql::num(userId))
            .toString();
    conn.exec(QStringLiteral("delete from Admin where UserID=") + sql::num(userId));
    // Each literal carries the table and its key column, and "=%2" below completes the condition,
    // for example "delete from Limits where F_Code='...'".
    for (const char* table :
         {"T_UserAuthority where UserName", "Limits where F_Code", "AllLimits where F_Code"})
        conn.exec(
            QStringLiteral("delete from %1=%2").arg(QString::fromLatin1(table), sql::q(name)));
    t.commit();
}

// Copies FunctionName and Authority of each role row whose function the account lacks, in the
// role's F_ID order. F_XTProdKind is not copied.
void addMissingRoleFunctions(db::Connection& conn, const QString& userName, const QString& role)
{
    db::Transaction t(conn);
    db::Dataset missing(&conn);
    missing.setSql(QStringLiteral("select FunctionName, Authority from T_PartAuthority where "
                                  "PartName=%1 and FunctionName not in (select FunctionName "
                                  "from T_UserAuthority where UserName=%2) order by F_ID")
                       .arg(sql::q(role), sql::q(userName)));
    missing.open();
    for (missing.first(); !missing.eof(); missing.next())
        conn.exec(QStringLiteral("insert into T_UserAuthority (UserName,FunctionName,Authority) "
                                 "values (%1,%2,%3)")
                      .arg(sql::q(userName),
                           sql::q(missing.fieldText(QStringLiteral("FunctionName"))),
                           sql::boolean(missing.field(QStringLiteral("Authority")).toInt() != 0)));
    t.commit();
}

// Numbers the role's rows 1, 2, ... in F_ID order and leaves the id at 0, because these rows are
// inserted anew by saveAccount. A default right is kept only if the grantor may grant that number.
// For example, if row 4 is set in the role but the grantor lacks right 4, it comes back unset.
std::vector<RightRow> roleDefaultRights(db::Connection& conn, const QString& role,
                                        const SessionContext& grantor)
{
    db::Dataset defaults(&conn);
    defaults.setSql(QStringLiteral("select * from T_PartAuthority where PartName=%1 order by F_ID")
                        .arg(sql::q(role)));
    defaults.open();
    std::vector<RightRow> rows;
    for (defaults.first(); !defaults.eof(); defaults.next()) {
        RightRow r;
        r.function = defaults.fieldText(QStringLiteral("FunctionName"));
        r.productLines = defaults.fieldText(QStringLiteral("F_XTProdKind"));
        r.number = int(rows.size()) + 1;
        r.authority = defaults.field(QStringLiteral("Authority")).toInt() != 0 &&
                      mayGrantRight(grantor, r.number);
        r.stored = r.authority;
        rows.push_back(r);
    }
    return rows;
}

// The number indexes rights directly, so index 0 is never read. For example, number 3 tests
// rights[3]. Numbers 0, negative, or above kRightCount give false without indexing, unless the
// grantor is the built-in account.
bool mayGrantRight(const SessionContext& grantor, int number)
{
    // Rows are numbered as the rights are: the n-th row of the grid is right n.
    return grantor.isBuiltInAccount() ||
           (number >= 1 && number <= kRightCount && grantor.rights[size_t(number)]);
}

} // namespace crm::client::rights
