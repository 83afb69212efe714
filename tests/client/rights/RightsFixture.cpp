/*
 * Helpers for the rights tests. addAccount creates an account and copies its role's rights rows in
 * F_ID order, so its right numbers match the role's, and loginAs rebuilds the session from that
 * account and its rights as a login does. count and text read one scalar, and findNode looks up a
 * tree item by its text.
 */
#include "tests/client/rights/RightsFixture.h"

#include "common/SqlText.h"

namespace crm::test {

// Permit is set only for role 普通用户; the password starts empty and IsUser at 1. The new id is read
// back through the UserID column.
qint64 RightsTest::addAccount(const QString& name, const QString& role, const QString& project,
                              bool onlyExhibit)
{
    const qint64 id = conn().insert(
        QStringLiteral("insert into admin (UserName, Password, PartName, F_Project, "
                       "F_ProjectFlag, F_OnlyManaExhibit, Permit, IsUser) values "
                       "(%1, '', %2, %3, 0, %4, %5, 1)")
            .arg(sql::q(name), sql::q(role), sql::q(project), sql::boolean(onlyExhibit),
                 sql::boolean(role == QStringLiteral("普通用户"))),
        QStringLiteral("UserID"));
    // Read first: PostgreSQL drops a pending result when the connection runs another statement.
    QList<QVariantList> rows;
    QSqlQuery q = conn().query(
        QStringLiteral("select FunctionName, Authority, F_XTProdKind from T_PartAuthority "
                       "where PartName=%1 order by F_ID")
            .arg(sql::q(role)));
    while (q.next())
        rows << QVariantList{q.value(0), q.value(1), q.value(2)};
    // Rows are inserted in the order they were read, keeping the role's F_ID order as the user's
    // right order.
    for (const QVariantList& r : rows)
        conn().exec(QStringLiteral("insert into T_UserAuthority (UserName, FunctionName, "
                                   "Authority, F_XTProdKind) values (%1, %2, %3, %4)")
                        .arg(sql::q(name), sql::q(r[0].toString()), sql::num(qint64(r[1].toInt())),
                             sql::q(r[2].toString())));
    return id;
}

// The block ends the account query before loadRightFlags runs its own statement on the connection.
// If the account is missing, the assertion returns early and the session keeps its previous
// values.
void RightsTest::loginAs(const QString& name)
{
    {
        QSqlQuery account = conn().query(
            QStringLiteral("select PartName, F_OnlyManaExhibit from admin where UserName=") +
            sql::q(name));
        ASSERT_TRUE(account.next()) << name.toStdString();
        session.roleName = account.value(0).toString();
        session.onlyManagesExhibition = account.value(1).toInt() != 0;
    }
    session.userName = name;
    session.rights = client::loadRightFlags(conn(), name);
}

// A null result reads as 0 here and as an empty string in text.
int RightsTest::count(const QString& sql)
{
    return conn().scalar(sql).toInt();
}

QString RightsTest::text(const QString& sql)
{
    return conn().scalar(sql).toString();
}

// Searches every level of the tree for an exact match and returns the first one, or nullptr when
// there is none.
QTreeWidgetItem* findNode(const QTreeWidget& tree, const QString& text)
{
    const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace crm::test
