#include "common/db/PagedList.h"

#include "common/SqlText.h"
#include "common/db/Dataset.h"

#include <utility>

namespace crm::db {

PagedList::PagedList(int rows, QString tieBreak) : m_rows(rows), m_tieBreak(std::move(tieBreak)) {}

void PagedList::open(Dataset& list, const QString& statement)
{
    m_statement = statement.trimmed();
    refresh(list);
}

void PagedList::refresh(Dataset& list)
{
    m_hasMore = readPage(list, query());
}

bool PagedList::setOrder(Dataset& list, const QString& order)
{
    if (order == m_order)
        return false;
    m_order = order;
    if (!m_hasMore)
        return false;
    refresh(list);
    return true;
}

void PagedList::setFilter(const QString& condition)
{
    m_filter = condition.trimmed();
}

PageQuery PagedList::query() const
{
    return {pageSql(m_statement, m_filter, m_order, m_tieBreak, m_rows),
            moreSql(m_statement, m_filter, m_rows), listedTable(m_statement), m_rows};
}

QString PagedList::selectionSql() const
{
    return filteredSql(m_statement, m_filter);
}

QString PagedList::keysSql() const
{
    return QStringLiteral("select %1 from (%2) t").arg(m_tieBreak, selectionSql());
}

QString PagedList::countSql() const
{
    return QStringLiteral("select count(*) from (%1) t").arg(selectionSql());
}

QString PagedList::filteredSql(const QString& statement, const QString& filter)
{
    if (filter.isEmpty())
        return statement;
    return QStringLiteral("select * from (%1) t where (%2)").arg(statement, filter);
}

QString PagedList::pageSql(const QString& statement, const QString& filter, const QString& order,
                           const QString& tieBreak, int rows)
{
    if (order.isEmpty() && filter.isEmpty())
        return QStringLiteral("%1 limit %2").arg(statement, sql::num(qint64(rows)));
    // A subquery's own order does not carry through a filter, so the page names its order.
    const QString where =
        filter.isEmpty() ? QString() : QStringLiteral(" where (") + filter + QLatin1Char(')');
    const QString by = order.isEmpty() ? tieBreak : order + QStringLiteral(", ") + tieBreak;
    return QStringLiteral("select * from (%1) t%2 order by %3 limit %4")
        .arg(statement, where, by, sql::num(qint64(rows)));
}

QString PagedList::moreSql(const QString& statement, const QString& filter, int rows)
{
    return QStringLiteral("select 1 from (%1) t limit 1 offset %2")
        .arg(filteredSql(statement, filter), sql::num(qint64(rows)));
}

QString listedTable(const QString& statement)
{
    Dataset parse; // reads the text only, no connection
    parse.setSql(statement);
    return parse.updateTable();
}

bool readPage(Dataset& list, const PageQuery& query)
{
    list.close();
    list.setSql(query.page);
    // A page that wraps the statement lists "(...) t": its rows still come from the table.
    list.setUpdateTable(query.table);
    list.open();
    // Whether the selection goes on past a full page: one row looked up, none read.
    if (list.store().rowCount() < query.rows)
        return false;
    return !list.connection()->scalar(query.more).isNull();
}

} // namespace crm::db
