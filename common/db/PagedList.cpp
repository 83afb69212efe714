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

PageQuery PagedList::query() const
{
    return {pageSql(m_statement, m_order, m_tieBreak, m_rows), moreSql(m_statement, m_rows),
            m_rows};
}

QString PagedList::pageSql(const QString& statement, const QString& order, const QString& tieBreak,
                           int rows)
{
    if (order.isEmpty())
        return QStringLiteral("%1 limit %2").arg(statement, sql::num(qint64(rows)));
    return QStringLiteral("select * from (%1) t order by %2, %3 limit %4")
        .arg(statement, order, tieBreak, sql::num(qint64(rows)));
}

QString PagedList::moreSql(const QString& statement, int rows)
{
    return QStringLiteral("select 1 from (%1) t limit 1 offset %2")
        .arg(statement, sql::num(qint64(rows)));
}

bool readPage(Dataset& list, const PageQuery& query)
{
    list.close();
    list.setSql(query.page);
    list.open();
    // Whether the selection goes on past a full page: one row looked up, none read.
    if (list.store().rowCount() < query.rows)
        return false;
    return !list.connection()->scalar(query.more).isNull();
}

} // namespace crm::db
