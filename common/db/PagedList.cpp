#include "common/db/PagedList.h"

#include "common/SqlText.h"
#include "common/db/Dataset.h"
#include "common/db/PageReader.h"
#include "common/db/SqlScan.h"

#include <utility>

namespace crm::db {

namespace {

bool wordAt(const QString& text, qsizetype i, QLatin1StringView word)
{
    const auto isName = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    return text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
           (i == 0 || !isName(text[i - 1])) &&
           (i + word.size() >= text.size() || !isName(text[i + word.size()]));
}

} // namespace

QString PagedList::withoutOrder(const QString& statement)
{
    // The last "order by" outside parentheses, quotes and comments, when nothing but its keys
    // follows (no limit or offset, which the order would decide).
    qsizetype order = -1;
    bool limited = false;
    const bool balanced = scanTopLevel(statement, [&](qsizetype i) {
        if (wordAt(statement, i, QLatin1StringView("order"))) {
            qsizetype j = i + 5;
            while (j < statement.size() && statement[j].isSpace())
                ++j;
            if (wordAt(statement, j, QLatin1StringView("by"))) {
                order = i;
                limited = false;
            }
        } else if (order >= 0 && (wordAt(statement, i, QLatin1StringView("limit")) ||
                                  wordAt(statement, i, QLatin1StringView("offset")))) {
            limited = true;
        }
        return true;
    });
    if (order < 0 || limited || !balanced)
        return statement;
    return statement.left(order).trimmed();
}

PagedList::PagedList(int rows, QString tieBreak) : m_rows(rows), m_tieBreak(std::move(tieBreak)) {}

void PagedList::open(Dataset& list, const QString& statement)
{
    setStatement(statement);
    refresh(list);
}

void PagedList::setStatement(const QString& statement)
{
    m_statement = statement.trimmed();
}

void PagedList::refresh(Dataset& list)
{
    noteTextColumns(list);
    m_hasMore = readPage(list, query());
}

bool PagedList::setOrder(Dataset& list, const QString& order)
{
    if (!changeOrder(order))
        return false;
    refresh(list);
    return true;
}

bool PagedList::changeOrder(const QString& order)
{
    if (order == m_order)
        return false;
    m_order = order;
    return m_hasMore;
}

void PagedList::read(PageReader& reader, Dataset& list)
{
    noteTextColumns(list);
    reader.read(list, query());
}

void PagedList::setFilter(const QString& condition)
{
    m_filter = condition.trimmed();
}

PageQuery PagedList::query() const
{
    return {pageSql(m_statement, m_filter, m_order, m_tieBreak, m_rows, m_textColumns),
            moreSql(m_statement, m_filter, m_rows), listedTable(m_statement), m_rows};
}

QString PagedList::selectionSql() const
{
    return filteredSql(m_statement, m_filter);
}

QString PagedList::keysSql() const
{
    return QStringLiteral("select %1 from (%2) t").arg(m_tieBreak, withoutOrder(selectionSql()));
}

QString PagedList::countSql() const
{
    return QStringLiteral("select count(*) from (%1) t").arg(withoutOrder(selectionSql()));
}

QString PagedList::filteredSql(const QString& statement, const QString& filter)
{
    if (filter.isEmpty())
        return statement;
    return QStringLiteral("select * from (%1) t where (%2)").arg(withoutOrder(statement), filter);
}

void PagedList::noteTextColumns(const Dataset& list)
{
    if (list.isOpen())
        m_textColumns = textColumns(list);
}

QStringList PagedList::textColumns(const Dataset& list)
{
    QStringList names;
    if (list.isOpen())
        for (int c = 0; c < list.fieldCount(); ++c)
            if (list.fieldKind(c) == FieldKind::Text)
                names << list.fieldName(c);
    return names;
}

QString PagedList::collatedOrder(const QString& order, const QStringList& textColumns)
{
    QStringList keys;
    for (const QString& part : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = part.simplified();
        if (key.isEmpty())
            continue;
        const qsizetype blank = key.indexOf(QLatin1Char(' '));
        const QString name = blank < 0 ? key : key.left(blank);
        QString bare = name;
        if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
            bare = bare.mid(1, bare.size() - 2);
        if (textColumns.contains(bare, Qt::CaseInsensitive))
            keys << QStringLiteral("cast(") + name + QStringLiteral(" as text) collate zh") +
                        (blank < 0 ? QString() : key.mid(blank));
        else
            keys << key;
    }
    return keys.join(QStringLiteral(", "));
}

QString PagedList::pageSql(const QString& statement, const QString& filter, const QString& order,
                           const QString& tieBreak, int rows, const QStringList& textColumns)
{
    if (order.isEmpty() && filter.isEmpty())
        return QStringLiteral("%1 limit %2").arg(statement, sql::num(qint64(rows)));
    // A subquery's own order does not carry through a filter, so the page names its order; the
    // statement's own is dropped, so that the engine can fold the subquery into the page's
    // query and work out the columns of the page's rows only, not of the whole selection.
    const QString where =
        filter.isEmpty() ? QString() : QStringLiteral(" where (") + filter + QLatin1Char(')');
    const QString by = order.isEmpty()
                           ? tieBreak
                           : collatedOrder(order, textColumns) + QStringLiteral(", ") + tieBreak;
    return QStringLiteral("select * from (%1) t%2 order by %3 limit %4")
        .arg(withoutOrder(statement), where, by, sql::num(qint64(rows)));
}

QString PagedList::moreSql(const QString& statement, const QString& filter, int rows)
{
    // Whether a row lies past the page does not depend on the order.
    return QStringLiteral("select 1 from (%1) t limit 1 offset %2")
        .arg(withoutOrder(filteredSql(statement, filter)), sql::num(qint64(rows)));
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
