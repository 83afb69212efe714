/*
 * Loads a login's right flags and category lists from the database, and keeps the customer-kind
 * filter and its SQL condition in step.
 */
#include "client/core/SessionContext.h"

#include "common/SqlText.h"

#include <QSqlQuery>

namespace crm::client {

std::array<bool, kRightCount + 1> loadRightFlags(db::Connection& conn, const QString& userName)
{
    std::array<bool, kRightCount + 1> rights{};
    QSqlQuery q = conn.query(
        QStringLiteral("select Authority from T_UserAuthority where UserName=%1 order by "
                       "UserAuthorityID")
            .arg(sql::q(userName)));
    // Stops after kRightCount rows or when the rows run out, so extra rows are ignored and missing
    // ones leave their rights false.
    for (int n = 1; n <= kRightCount && q.next(); ++n)
        rights[size_t(n)] = q.value(0).toInt() != 0;
    if (isBuiltInAccount(userName))
        rights.fill(true);
    // Reset after the fill, so slot 0 stays false even for the built-in account.
    rights[0] = false;
    return rights;
}

void SessionContext::setCustomerKinds(CustomerKindFilter filter)
{
    customerKinds = filter;
    custKindFilter = customerKindCondition(filter);
}

QString categoryList(db::Connection& conn, const QString& table, const QString& userName)
{
    QSqlQuery q = conn.query(QStringLiteral("select F_Name from %1 where F_Code=%2 order by F_ID")
                                 .arg(table, sql::q(userName)));
    QString list;
    while (q.next()) {
        const QString name = q.value(0).toString();
        const qsizetype dash = name.indexOf(QLatin1Char('-'));
        // A name without "-" contributes an empty code.
        list += (dash < 0 ? QString() : name.left(dash)) + QLatin1Char(',');
    }
    // Drops the trailing comma, so names "01-A" and "0102-B" give "01,0102". A lone name without
    // "-" leaves "," and then an empty list, which yields "00".
    list.chop(1);
    return list.isEmpty() ? QStringLiteral("00") : list;
}

} // namespace crm::client
