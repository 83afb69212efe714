#pragma once

#include <QString>
#include <QStringList>

namespace crm::db {

class Connection;
class Dataset;
class PageReader;

// The statements of one page, plain text: built without a connection, so that they can be
// handed to whichever connection reads them.
struct PageQuery
{
    QString page;  // the page's rows
    QString more;  // looks one row past the page: a row means the selection goes on
    QString table; // the table the listed rows come from, where edits and row re-reads go
    int rows = 0;  // a full page's rows
};

// A selection read a page at a time, for lists that may hold more rows than anybody reads:
// the first rows of a statement in its own order, or in another order over the whole
// selection (the database sorts, the page shows the selection's first rows, not the page's),
// and whether the selection goes on past the page. A filter narrows the whole selection in
// the database before it is paged, so that a filtered list shows the selection's matching
// rows, not those of the page that happened to be read. Statements are complete texts: values
// quoted through the quoting helpers, no :Name parameters, no limit; a page's statement is
// built in one pass, so nothing in a value is read as a marker, a limit or an order.
//
// Building the statements (query(), pageSql(), moreSql()) is kept apart from reading them
// (readPage()): a page can be read on another connection without this object.
class PagedList
{
public:
    // rows: a full page's rows. tieBreak: a column unique in the selection that orders rows
    // of equal sort keys, so that a re-ordered page is the same page every time; it is also
    // the key the selection hands out (keysSql()).
    PagedList(int rows, QString tieBreak);

    // A new selection (trimmed); the chosen order and filter stay. Reads the page; throws
    // DbError.
    void open(Dataset& list, const QString& statement);
    // The same statement in the same order again (刷新).
    void refresh(Dataset& list);
    // The order to show the selection in: result columns with directions, as the dataset's
    // sort takes them ("Company desc, F_Days nulls last"); empty: the statement's own. A new
    // order reads the page again only when the selection goes on past it: a selection read
    // whole is sorted on the screen. Returns whether the page was read.
    bool setOrder(Dataset& list, const QString& order);
    // A condition on the statement's result columns, quoted by the caller ("F_Flag=1");
    // empty: none. Taken by the next open() or refresh(). While a filter is set and no order
    // is chosen, the page is in tieBreak order.
    void setFilter(const QString& condition);

    // Reading on another thread: the statement and order are set without reading, the page is
    // handed to a PageReader (read()) and what it says of the selection (PageReader::pageRead)
    // comes back through pageArrived(). Until then hasMore() tells of the page shown.
    void setStatement(const QString& statement); // trimmed; the order and filter stay
    // Sets the order and returns whether the page must be read again for it (the selection
    // goes on past the page shown).
    bool changeOrder(const QString& order);
    // The reader shows the page in list; a newer read of the same reader replaces this one.
    void read(PageReader& reader, Dataset& list);
    void pageArrived(bool more) { m_hasMore = more; }

    const QString& statement() const { return m_statement; }
    const QString& order() const { return m_order; }
    const QString& filter() const { return m_filter; }
    const QString& tieBreak() const { return m_tieBreak; }
    int pageRows() const { return m_rows; }
    // The last page read was full and the selection has more rows.
    bool hasMore() const { return m_hasMore; }

    PageQuery query() const;
    // The whole selection, filtered, in no particular order: what "all of the list" means.
    QString selectionSql() const;
    // The tieBreak value of every row of the selection, none of the other columns.
    QString keysSql() const;
    // One row, one number: the rows of the selection.
    QString countSql() const;

    // statement limited to rows, or with a filter or an order: the whole selection filtered,
    // sorted by order, then tieBreak, limited to rows. The keys named in textColumns
    // (case-insensitive) compare as the client sorts texts, in pinyin (collatedOrder()).
    static QString pageSql(const QString& statement, const QString& filter, const QString& order,
                           const QString& tieBreak, int rows, const QStringList& textColumns = {});
    // order with each key named in textColumns compared in pinyin:
    // "Company desc nulls last" -> "cast(Company as text) collate zh desc nulls last". The cast
    // lets values that only read as text (a PostgreSQL time) take the collation too.
    static QString collatedOrder(const QString& order, const QStringList& textColumns);
    // The columns of an open list that hold texts (none when it is closed).
    static QStringList textColumns(const Dataset& list);
    // A row when the (filtered) statement has more than rows rows; none read.
    static QString moreSql(const QString& statement, const QString& filter, int rows);
    // The statement with the filter applied ("select * from (statement) t where ...").
    static QString filteredSql(const QString& statement, const QString& filter);
    // The statement without its own top-level "order by" (none, or one followed by a limit:
    // the statement as it is). A wrapped statement's order is the page's to give.
    static QString withoutOrder(const QString& statement);

private:
    int m_rows;
    QString m_tieBreak;
    QString m_statement;
    QString m_order;
    QString m_filter;
    bool m_hasMore = false;
    // The list's text columns, as last seen open: the page's order compares them in pinyin.
    QStringList m_textColumns;
    void noteTextColumns(const Dataset& list);
};

// Reads the page into list (closed first, opened on its own connection) and tells whether the
// selection goes on. The list's edits and row re-reads (Dataset::refreshRow) go to the table
// the statement lists, also when the page wraps it. A client-side filter of the list does not
// count: a page is full when the database gave a full page. Throws DbError; list then stays
// closed.
bool readPage(Dataset& list, const PageQuery& query);

// The table a statement lists (its first top-level "from"), as the dataset would write to it.
QString listedTable(const QString& statement);

} // namespace crm::db
