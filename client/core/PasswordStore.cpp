/*
 * Reads and writes the admin table's password and project-flag columns: a login check against the
 * value stored for a user name, a password change that stores a hash, and a flag set on the
 * built-in account, each write inside its own transaction.
 */
#include "client/core/PasswordStore.h"

#include "client/core/Domain.h"
#include "common/Passwords.h"
#include "common/db/RowWriter.h"

#include <QSqlQuery>

namespace crm::client::accounts {

std::optional<qint64> checkPassword(db::Connection& conn, const QString& userName,
                                    const QString& typed)
{
    QSqlQuery q = conn.query(QStringLiteral("select UserID, Password from admin where UserName=") +
                             conn.literal(userName));
    // Only the first row the query returns is checked; no row and a failed verification both give
    // nullopt.
    if (!q.next() || !passwords::verify(typed, q.value(1).toString()))
        return std::nullopt;
    return q.value(0).toLongLong();
}

bool setPassword(db::Connection& conn, qint64 userId, const QString& password)
{
    // The hash is made before the transaction opens, so a failure to hash starts no transaction at
    // all.
    const QString hashed = passwords::hash(password);
    db::Transaction t(conn);
    const bool stored =
        db::updateRows(conn, QStringLiteral("admin"), {QStringLiteral("UserID"), userId},
                       {{QStringLiteral("Password"), hashed}}) > 0;
    t.commit();
    return stored;
}

void letBuiltInAccountCrossProjects(db::Connection& conn)
{
    db::Transaction t(conn);
    db::updateRows(conn, QStringLiteral("admin"),
                   {QStringLiteral("UserName"), QString::fromLatin1(kBuiltInAccount)},
                   {{QStringLiteral("F_ProjectFlag"), 1}});
    t.commit();
}

} // namespace crm::client::accounts
