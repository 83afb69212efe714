/*
 * Turns the picker's search fields into a select over Custom, plus a probe statement that finds
 * out whether more rows matched than the limit allows. Each multi-term field becomes one or-group,
 * the groups are joined with and, and rows in the recycle bin or outside the session's categories
 * are excluded.
 */
#include "client/customers/CustomerSearch.h"

#include "client/customers/DuplicateChecks.h"
#include "common/SqlText.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace crm::client::customers {

namespace {

const QString kColumns =
    QStringLiteral("CustCode,Company,F_User,Category,F_Project,\"date\",FCustCode,FCompany");

// " and (a or b ...)", or nothing when there are no terms.
QString anyOf(const QStringList& terms)
{
    return terms.isEmpty()
               ? QString()
               : QStringLiteral(" and (") + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// The session's category list ("01,0102") as quoted literals: the codes are text.
QString categoryLiterals(const QString& list)
{
    QStringList quoted;
    for (const QString& code : list.split(QLatin1Char(',')))
        quoted << sql::q(code.trimmed());
    return quoted.join(QLatin1Char(','));
}

} // namespace

QStringList searchPieces(const QString& text)
{
    QString t = text;
    // The full-width comma is turned into "," first, so both separators split alike: "12，34, ,56"
    // gives "12", "34", "56".
    t.replace(QStringLiteral("，"), QStringLiteral(","));
    QStringList pieces;
    for (const QString& piece : t.split(QLatin1Char(',')))
        if (!piece.trimmed().isEmpty())
            pieces << piece.trimmed();
    return pieces;
}

bool seesEveryCategory(const SessionContext& session)
{
    return session.isSuperAdmin();
}

CustomerQuery customerSearchSql(const CustomerSearch& search, const SessionContext& session,
                                int limit)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QString where = QStringLiteral(" where Trash=0");
    // Only a role that sees every category skips the category filter.
    if (!seesEveryCategory(session))
        where += QStringLiteral(" and Category in (%1)")
                     .arg(categoryLiterals(session.visibleCategories));

    QStringList codes;
    for (const QString& piece : searchPieces(search.codes)) {
        // A piece with any non-digit refuses the whole search, and nothing is run.
        if (!digits.match(piece).hasMatch())
            return {.error = QStringLiteral("客户编号只能是数字：%1").arg(piece)};
        bool ok = false;
        const qint64 code = piece.toLongLong(&ok);
        // Codes above 2147483647 are refused, as are digit strings too long for qint64, which
        // toLongLong reports through ok.
        if (!ok || code > 2147483647)
            return {.error = QStringLiteral("没有这样大的客户编号：%1").arg(piece)};
        // Two codes "12" and "34" give " and (CustCode=12 or CustCode=34)".
        codes << QStringLiteral("CustCode=%1").arg(sql::num(code));
    }
    where += anyOf(codes);

    QStringList names;
    for (const QString& piece : searchPieces(search.names))
        names << (!search.fuzzy ? QStringLiteral("Company=") + sql::q(piece)
                  : search.indexed
                      ? QLatin1Char('(') +
                            substringCondition(*search.indexed, companyNames(), piece) +
                            QLatin1Char(')')
                      : QStringLiteral("Company like ") + sql::likeContainsEscaped(piece));
    where += anyOf(names);

    const QString address = search.address.trimmed();
    if (!address.isEmpty())
        where += QStringLiteral(" and Address like ") + sql::likeContainsEscaped(address);
    where += search.extraCondition;

    const QString from =
        QStringLiteral(" from Custom") + where + QStringLiteral(" order by CustCode");
    // The probe skips the first limit rows under the same filter and order, so with a limit of 500
    // it returns a code only when a 501st row exists.
    return {.sql = QStringLiteral("select ") + kColumns + from +
                   QStringLiteral(" limit %1").arg(limit),
            .more = QStringLiteral("select CustCode") + from +
                    QStringLiteral(" limit 1 offset %1").arg(limit)};
}

} // namespace crm::client::customers
