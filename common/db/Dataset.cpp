/*
 * Holds the rows of a SQL query in memory and lets callers browse, filter, sort, edit, insert and
 * delete them, writing changes back to one base table. Rows are read into m_store. m_view lists
 * the physical row numbers that are visible, in sort order, skipping rows flagged in m_deleted and
 * rows the compiled filter rejects; m_current is a position in m_view. Edits go through m_buffer:
 * edit() or append() fill it and leave Browse state, post() sends SQL built from it and copies it
 * into the store, and cancel() drops it. Cursor moves post a pending edit first. A detail dataset
 * follows its master through masterRowChanged, reading parameters from the master's current row
 * and re-reading whenever that row moves.
 */
#include "common/db/Dataset.h"

#include "common/db/FilterExpression.h"
#include "common/db/SqlScan.h"
#include "common/db/SqliteFunctions.h"

#include <QCollator>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <numeric>
#include <optional>
#include <sqlite3.h>

namespace crm::db {

namespace {

// Returns the table name after the first top-level from, without brackets or quotes, or an empty
// string when none is found. The callback returns true to pass over every position that is not a
// from keyword, and false once one has been examined.
QString baseTableOf(const QString& sql)
{
    // The first "from" outside parentheses, quotes and comments names the table that edits
    // go to; a "from" in a comment would send them to another table.
    QString table;
    scanTopLevel(sql, [&](qsizetype i) {
        const QChar c = sql[i];
        // A from counts only as a whole word. The character before it must not be a letter, digit,
        // underscore or double quote, and the one after must be whitespace or an opening bracket,
        // so a column such as fromDate is skipped.
        if (!((c == QLatin1Char('f') || c == QLatin1Char('F')) &&
              sql.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0 &&
              (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_') ||
                           sql[i - 1] == QLatin1Char('"'))) &&
              i + 4 < sql.size() && (sql[i + 4].isSpace() || sql[i + 4] == QLatin1Char('['))))
            return true;
        // Accepts an optional dbo prefix, bracketed or not, then a name starting with a letter or
        // underscore. For 'from [dbo].[Orders] o', capture 1 is '[dbo].' and capture 2 is Orders.
        // The expression is static, so it is compiled once.
        static const QRegularExpression re(
            QStringLiteral("^\\s*((?:\\[?dbo\\]?\\.)?)\\[?\"?([A-Za-z_][A-Za-z0-9_]*)"),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(sql.mid(i + 4));
        // A from followed by something that is not a plain name, such as a subquery's parenthesis,
        // leaves the result empty.
        if (m.hasMatch())
            table = m.captured(2);
        return false;
    });
    return table;
}

// One sort key as written in the order text, before its name is resolved to a column index.
struct ParsedSortKey
{
    QString name;
    bool descending;
    bool nullsFirst;
};

// "Company DESC , CustCode" -> (Company, desc), (CustCode, asc); [bracketed] names allowed.
// NULLs come first ascending and last descending, as SQLite places them, unless the key says
// "nulls first" or "nulls last".
std::vector<ParsedSortKey> parseSort(const QString& order)
{
    std::vector<ParsedSortKey> out;
    for (const QString& part : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Words are lowercased for the direction and nulls checks, while the name is cut from the
        // unlowered text; fieldIndex ignores case anyway.
        const QStringList words = part.simplified().toLower().split(QLatin1Char(' '));
        if (words.isEmpty() || words.first().isEmpty())
            continue;
        QString name = part.simplified().section(QLatin1Char(' '), 0, 0);
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        // Only the second word decides direction, so 'Name' and 'Name asc' are ascending and 'Name
        // desc nulls last' is descending.
        const bool desc = words.size() > 1 && words.at(1) == QLatin1String("desc");
        const qsizetype nulls = words.indexOf(QLatin1String("nulls"));
        // A 'nulls' at position 0 would be the field name itself, so it must come later and have a
        // word after it, otherwise the default applies. Example: 'Amount desc nulls first' gives
        // [amount, desc, nulls, first], nulls=2, nullsFirst=true.
        const bool nullsFirst = nulls > 0 && nulls + 1 < words.size()
                                    ? words.at(nulls + 1) == QLatin1String("first")
                                    : !desc;
        out.push_back({name, desc, nullsFirst});
    }
    return out;
}

// Quotes a column name for the generated insert, update and delete statements.
QString quoteIdent(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

Dataset::Dataset(Connection* conn, QObject* parent) : QObject(parent), m_conn(conn) {}

Dataset::~Dataset() = default;

// Closing first means the new text takes effect only at the next open or requery; close discards a
// pending edit without posting it.
void Dataset::setSql(const QString& sql)
{
    if (isOpen())
        close();
    m_sql = sql;
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Names are stored lowercased, so :CustId and :custid in the statement find the same value.
    m_params.insert(name.toLower(), value);
}

QVariant Dataset::param(const QString& name) const
{
    // A field of an open master overrides a set parameter of the same name. An empty master gives
    // a null rather than falling back to m_params.
    if (m_master && m_master->isOpen() && m_master->hasField(name))
        return m_master->isEmpty() ? QVariant() : m_master->field(name);
    return m_params.value(name.toLower());
}

void Dataset::setMaster(Dataset* master)
{
    // Only the connections from the old master to this dataset are cut, so other listeners of
    // either object stay connected. Setting a master does not re-read the rows.
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    if (master)
        connect(master, &Dataset::masterRowChanged, this, &Dataset::masterMoved);
}

// Runs on each masterRowChanged of the master. A closed detail ignores it and picks up the
// master's row at its next open.
void Dataset::masterMoved()
{
    if (!isOpen())
        return;
    // As with any move of the cursor, a pending edit is posted, never dropped; a failing post
    // throws to whoever moved the master and leaves the detail in its edit.
    if (m_state != State::Browse)
        post();
    requery();
}

void Dataset::setUpdateTable(const QString& table, const QString& keyField)
{
    m_updateTable = table;
    m_updateKey = keyField;
}

QString Dataset::updateTable() const
{
    // Without an explicit table, the base table is parsed from the current statement on every
    // call.
    return m_updateTable.isEmpty() ? baseTableOf(m_sql) : m_updateTable;
}

QString Dataset::keyField() const
{
    if (!m_updateKey.isEmpty())
        return m_updateKey;
    // The key otherwise comes from what the connection reports for the update table. With no
    // connection or no table it is empty, which makes post refuse edits and remove refuse deletes.
    return m_conn ? m_conn->keyColumn(updateTable()) : QString();
}

QString Dataset::expandedSql() const
{
    // Parameters become literals through the quoting helpers, so one text runs on both
    // engines; quoted text, comments and PostgreSQL "::" casts are left alone.
    QString out;
    out.reserve(m_sql.size() + 16);
    const QString& s = m_sql;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        // A quoted run is copied through its closing quote, so no parameter is read inside it. A
        // doubled quote such as 'it''s' reads as two adjacent runs.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < s.size() && s[j] != c)
                ++j;
            out += s.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1] == QLatin1Char('-')) {
            // A line comment runs up to the newline, which the main loop then copies.
            qsizetype j = s.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = s.size();
            out += s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            // A quote inside a block comment must not swallow the parameters after it.
            qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? s.size() : j + 2;
            out += s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < s.size() && s[i + 1] == QLatin1Char(':')) {
            out += QLatin1String("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < s.size() &&
                   (s[i + 1].isLetter() || s[i + 1] == QLatin1Char('_'))) {
            // A parameter name is a letter or underscore followed by letters, digits and
            // underscores. ':cust_id,' reads cust_id and replaces ':cust_id' with the connection's
            // literal for param("cust_id").
            qsizetype j = i + 1;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            // m_conn must be set here; open and requery check it before calling load.
            out += m_conn->literal(param(s.mid(i + 1, j - i - 1)));
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Opening an already open dataset does nothing. A fresh open passes no key and no record number,
// so it starts at the first visible row.
void Dataset::open()
{
    if (isOpen())
        return;
    if (!m_conn)
        throw DbError(QStringLiteral("数据集没有连接"), m_sql);
    load(QString(), QVariant(), 0);
}

// Reads the expanded statement, then places the cursor by key value or old record number. If
// reading throws, every row structure is emptied and the dataset is left Inactive before the error
// is rethrown. reset is still emitted, so views that saw aboutToReset get their matching reset.
void Dataset::load(const QString& key, const QVariant& keyValue, int oldRecNo)
{
    Q_EMIT aboutToReset();
    try {
        readRows(expandedSql());
    } catch (...) {
        m_store.clear();
        m_view.clear();
        m_deleted.clear();
        m_fieldIndex.clear();
        m_state = State::Inactive;
        m_current = -1;
        m_bof = m_eof = true;
        Q_EMIT reset();
        throw;
    }
    showRead(key, keyValue, oldRecNo);
}

// Takes rows read elsewhere as if this statement had produced them. rebuildView reads m_deleted
// for every stored row, so m_deleted must cover the adopted rows by the time showRead runs.
void Dataset::adoptRows(const QString& sql, RowStore rows)
{
    if (isOpen())
        close();
    m_sql = sql;
    Q_EMIT aboutToReset();
    m_store = std::move(rows);
    indexColumns();
    showRead(QString(), QVariant(), 0);
}

RowStore Dataset::takeRows()
{
    // m_store is reassigned after the move, so the dataset keeps an empty store in a known state.
    RowStore rows = std::move(m_store);
    m_store = RowStore();
    m_state = State::Browse; // so that close() tidies the rest
    close();
    return rows;
}

// A key value wins over the old record number. After a requery the cursor returns to the row with
// the same key, else to the same position clamped to the new count, else to the first row.
// Example: old recNo 7 with 5 rows read gives m_current 4.
void Dataset::showRead(const QString& key, const QVariant& keyValue, int oldRecNo)
{
    m_state = State::Browse;
    compileFilterAndSort();
    rebuildView();
    m_current = m_view.empty() ? -1 : 0;
    if (keyValue.isValid() && !keyValue.isNull()) {
        const int c = fieldIndex(key);
        // When the key is not among the new fields (c < 0), the search ends at once and the first
        // row stays current.
        for (size_t i = 0; c >= 0 && i < m_view.size(); ++i) {
            if (valueAt(int(i), c) == keyValue) {
                m_current = int(i);
                break;
            }
        }
    } else if (oldRecNo > 0 && !m_view.empty()) {
        m_current = std::min(oldRecNo, recordCount()) - 1;
    }
    // bof is set at the first row and also when the view is empty (m_current -1); eof is set only
    // when the view is empty.
    m_bof = m_current <= 0;
    m_eof = m_view.empty();
    Q_EMIT reset();
    Q_EMIT afterOpen();
    Q_EMIT afterRefresh();
    // scrolled runs last, so details re-read and after-scroll handlers run after the open and
    // refresh signals.
    scrolled();
}

// The filter and sort stay in force when the rows are read again, even under another
// statement; a field the new rows lack drops that part rather than failing the open.
void Dataset::compileFilterAndSort()
{
    m_filter.reset();
    if (!m_filterText.isEmpty()) {
        try {
            m_filter = FilterExpression::compile(
                m_filterText, m_store, [this](const QString& n) { return fieldIndex(n); });
        } catch (const DbError&) {
            // A filter that no longer compiles is forgotten, so it is not tried again on the next
            // read.
            m_filterText.clear();
        }
    }
    m_sortKeys.clear();
    for (const ParsedSortKey& k : parseSort(m_sortText)) {
        const int c = fieldIndex(k.name);
        // A key naming a missing field is skipped, but m_sortText keeps it, so the key applies
        // again once a later statement brings the field back.
        if (c >= 0)
            m_sortKeys.push_back({c, k.descending, k.nullsFirst});
    }
}

void Dataset::close()
{
    if (!isOpen())
        return;
    Q_EMIT aboutToReset();
    m_store.clear();
    m_view.clear();
    // shrink_to_fit frees the index vectors' memory, which memoryUsed counts by capacity.
    m_view.shrink_to_fit();
    m_deleted.clear();
    m_deleted.shrink_to_fit();
    m_fieldIndex.clear();
    m_buffer.clear();
    m_state = State::Inactive;
    m_current = -1;
    m_bof = m_eof = true;
    Q_EMIT reset();
    Q_EMIT afterClose();
}

void Dataset::requery()
{
    if (!m_conn)
        throw DbError(QStringLiteral("数据集没有连接"), m_sql);
    // The key and record number are captured before closing, because close empties the rows they
    // are read from. A pending edit is cancelled here, not posted.
    const QString key = isOpen() ? keyField() : QString();
    QVariant keyValue;
    const int oldRecNo = recNo();
    if (!key.isEmpty() && hasField(key) && !isEmpty())
        keyValue = field(key);
    if (isOpen()) {
        if (m_state != State::Browse)
            cancel();
        // close runs with signals blocked, so views see one aboutToReset/reset pair (the one from
        // load) and afterClose does not fire for a re-read.
        const bool signalsWereBlocked = blockSignals(true);
        close();
        blockSignals(signalsWereBlocked);
    }
    load(key, keyValue, oldRecNo);
}

int Dataset::fieldIndex(const QString& name) const
{
    // Lookups lowercase the name, so field names ignore case; -1 means no such field.
    return m_fieldIndex.value(name.toLower(), -1);
}

int Dataset::requireField(const QString& name) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("字段 %1 不存在").arg(name), m_sql);
    return c;
}

// Rebuilds m_view from the whole store, dropping deleted rows and rows the filter rejects.
// Survivors stay in physical order unless sort keys exist. Entries remain physical indexes into
// m_store, which is what bookmarks hold.
void Dataset::rebuildView()
{
    std::vector<int> rows;
    rows.reserve(size_t(m_store.rowCount()));
    for (int r = 0; r < m_store.rowCount(); ++r) {
        if (m_deleted[size_t(r)])
            continue;
        if (m_filter && !m_filter->matches(m_store, r))
            continue;
        rows.push_back(r);
    }
    if (!m_sortKeys.empty())
        sortView(rows);
    m_view = std::move(rows);
}

void Dataset::sortView(std::vector<int>& rows) const
{
    // Text keys are compared through collation keys computed once per row, in the Chinese
    // (pinyin) order users expect; NULLs where the key places them.
    // The rule the database's collation zh follows, so that a page the database ordered and
    // the rows sorted here agree.
    const QCollator collator = pinyinCollator();
    // State for one key. Text keys hold one collation key per entry of rows, indexed by position
    // in rows, not by physical row.
    struct KeyData
    {
        int column;
        bool descending;
        bool nullsFirst;
        FieldKind kind;
        std::vector<QCollatorSortKey> text;
    };
    std::vector<KeyData> keys;
    for (const SortKey& k : m_sortKeys) {
        KeyData kd{k.column, k.descending, k.nullsFirst, m_store.kind(k.column), {}};
        if (kd.kind == FieldKind::Text) {
            kd.text.reserve(rows.size());
            for (int r : rows)
                kd.text.push_back(collator.sortKey(m_store.text(r, k.column)));
        }
        keys.push_back(std::move(kd));
    }
    // Sorting positions rather than physical rows lets the comparator index the precomputed
    // collation keys with the same number. stable_sort keeps physical order among rows that
    // compare equal on every key.
    std::vector<int> pos(rows.size());
    std::iota(pos.begin(), pos.end(), 0);
    std::stable_sort(pos.begin(), pos.end(), [&](int a, int b) {
        const int ra = rows[size_t(a)], rb = rows[size_t(b)];
        for (const KeyData& k : keys) {
            const bool na = m_store.isNull(ra, k.column), nb = m_store.isNull(rb, k.column);
            if (na || nb) {
                if (na == nb)
                    continue;
                // Exactly one side is NULL here. a goes first when it is the NULL and nulls go
                // first, or when b is the NULL and nulls go last. Example: with nullsFirst false
                // and only a NULL, na == false is false, so a sorts after b.
                return na == k.nullsFirst;
            }
            int cmp = 0;
            switch (k.kind) {
            case FieldKind::Text:
                cmp = k.text[size_t(a)].compare(k.text[size_t(b)]);
                break;
            case FieldKind::Double: {
                const double x = m_store.doubleAt(ra, k.column), y = m_store.doubleAt(rb, k.column);
                cmp = x < y ? -1 : (x > y ? 1 : 0);
                break;
            }
            // Blobs never order rows; the next key decides.
            case FieldKind::Blob:
                cmp = 0;
                break;
            // All remaining kinds compare through intAt.
            default: {
                const int64_t x = m_store.intAt(ra, k.column), y = m_store.intAt(rb, k.column);
                cmp = x < y ? -1 : (x > y ? 1 : 0);
            }
            }
            // Descending flips only non-NULL comparisons, so NULLs stay where nullsFirst put them.
            if (cmp != 0)
                return k.descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });
    std::vector<int> sorted(rows.size());
    for (size_t i = 0; i < pos.size(); ++i)
        sorted[i] = rows[size_t(pos[i])];
    rows = std::move(sorted);
}

// Compiling before storing means an invalid expression throws and leaves the old filter in force.
// On a closed dataset the text is only stored, and compileFilterAndSort compiles it at open. Empty
// text removes the filter.
void Dataset::setFilter(const QString& expression)
{
    std::shared_ptr<const FilterExpression> compiled;
    const QString text = expression.trimmed();
    if (!text.isEmpty() && isOpen())
        compiled = FilterExpression::compile(text, m_store,
                                             [this](const QString& n) { return fieldIndex(n); });
    m_filterText = text;
    m_filter = compiled;
    rebuildKeepingCurrent();
}

// A new filter or sort keeps the current row when it stays visible.
void Dataset::rebuildKeepingCurrent()
{
    if (!isOpen())
        return;
    if (m_state != State::Browse)
        cancel();
    const Bookmark keep = bookmark();
    Q_EMIT aboutToReset();
    rebuildView();
    const int at = rowOfBookmark(keep);
    m_current = at >= 0 ? at : (m_view.empty() ? -1 : 0);
    m_bof = m_current <= 0;
    m_eof = m_view.empty();
    Q_EMIT reset();
    // scrolled fires even when the same row stays current, because its position may have changed.
    scrolled();
}

// On an open dataset every key must name an existing field, or requireField throws before anything
// changes. On a closed dataset no keys are resolved here; compileFilterAndSort resolves them at
// open.
void Dataset::setSort(const QString& order)
{
    std::vector<SortKey> keys;
    for (const ParsedSortKey& k : parseSort(order))
        if (isOpen())
            keys.push_back({requireField(k.name), k.descending, k.nullsFirst});
    m_sortText = order.trimmed();
    m_sortKeys = std::move(keys);
    rebuildKeepingCurrent();
}

int Dataset::recNo() const
{
    // One-based; 0 means there is no current row.
    return m_current >= 0 ? m_current + 1 : 0;
}

// Observers hear only real moves. appendBufferAsRow and refreshRow force a notification by setting
// m_current to -1 first.
void Dataset::setCurrent(int row, bool notify)
{
    const bool moved = row != m_current;
    m_current = row;
    if (notify && moved)
        scrolled();
}

void Dataset::scrolled()
{
    // Details re-read before the after-scroll handlers run, so those see the new row's details.
    Q_EMIT currentChanged(m_current);
    // While controls are disabled the master signal is only remembered, so details re-read once in
    // enableControls instead of on every step.
    if (m_disabled == 0)
        Q_EMIT masterRowChanged();
    else
        m_masterMovedWhileDisabled = true;
    Q_EMIT afterScroll();
}

void Dataset::requireBrowse(const char* action) const
{
    // Throws unless in Browse, so a second append, edit or delete cannot overwrite a pending
    // buffer.
    if (m_state == State::Inactive)
        throw DbError(QStringLiteral("数据集没有打开,不能%1").arg(QString::fromUtf8(action)),
                      m_sql);
    if (m_state != State::Browse)
        throw DbError(QStringLiteral("数据集正在编辑,不能%1").arg(QString::fromUtf8(action)),
                      m_sql);
}

void Dataset::setRecNo(int n)
{
    if (m_view.empty())
        return;
    if (m_state != State::Browse)
        post();
    // Out-of-range numbers clamp: 0 goes to the first row, and 99 with 10 rows goes to the tenth.
    // Unlike first and last, both bof and eof are cleared even at an end.
    n = std::clamp(n, 1, recordCount());
    m_bof = m_eof = false;
    setCurrent(n - 1);
}

void Dataset::first()
{
    if (m_state != State::Browse && isOpen())
        post();
    m_bof = true;
    m_eof = m_view.empty();
    // setCurrent(0) notifies only if the cursor was elsewhere, but bof is set regardless.
    if (!m_view.empty())
        setCurrent(0);
}

void Dataset::last()
{
    if (m_state != State::Browse && isOpen())
        post();
    m_eof = true;
    m_bof = m_view.empty();
    if (!m_view.empty())
        setCurrent(recordCount() - 1);
}

void Dataset::next()
{
    if (m_state != State::Browse && isOpen())
        post();
    // At the last row, next only raises eof and leaves the current row and signals alone, so a
    // loop that runs until eof stops after the last row.
    if (m_view.empty() || m_current >= recordCount() - 1) {
        m_eof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    setCurrent(m_current + 1);
}

void Dataset::prior()
{
    if (m_state != State::Browse && isOpen())
        post();
    if (m_view.empty() || m_current <= 0) {
        m_bof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    setCurrent(m_current - 1);
}

Dataset::Bookmark Dataset::bookmark() const
{
    // A bookmark is a physical row index, or -1 with no current row. It survives filtering and
    // sorting because rebuilding m_view does not renumber physical rows.
    return m_current >= 0 && size_t(m_current) < m_view.size() ? m_view[size_t(m_current)] : -1;
}

Dataset::Bookmark Dataset::bookmarkAt(int row) const
{
    return row >= 0 && size_t(row) < m_view.size() ? m_view[size_t(row)] : -1;
}

int Dataset::rowOfBookmark(Bookmark b) const
{
    // Deleted rows are refused outright. The current row is checked before the linear search of
    // the view.
    if (b < 0 || b >= Bookmark(m_deleted.size()) || m_deleted[size_t(b)])
        return -1;
    if (m_current >= 0 && size_t(m_current) < m_view.size() && m_view[size_t(m_current)] == b)
        return m_current;
    const auto it = std::find(m_view.begin(), m_view.end(), int(b));
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

bool Dataset::gotoBookmark(Bookmark b)
{
    const int row = rowOfBookmark(b);
    if (row < 0)
        return false;
    if (m_state != State::Browse)
        post();
    m_bof = m_eof = false;
    setCurrent(row);
    return true;
}

bool Dataset::locate(const QString& fieldName, const QVariant& value, bool partialKey)
{
    return locate(QStringList{fieldName}, QVariantList{value}, partialKey);
}

// Searches the visible rows in view order and moves to the first one whose listed fields all
// match. Throws for an unknown field name; returns false without moving when nothing matches or
// the two lists differ in length.
bool Dataset::locate(const QStringList& fields, const QVariantList& values, bool partialKey)
{
    if (!isOpen() || fields.size() != values.size())
        return false;
    std::vector<int> cols;
    for (const QString& f : fields)
        cols.push_back(requireField(f));
    for (size_t i = 0; i < m_view.size(); ++i) {
        const int r = m_view[i];
        bool all = true;
        for (size_t k = 0; k < cols.size() && all; ++k) {
            const int c = cols[k];
            const QVariant& want = values[qsizetype(k)];
            // A null or invalid wanted value matches only NULL fields.
            if (want.isNull() || !want.isValid()) {
                all = m_store.isNull(r, c);
            } else if (m_store.isNull(r, c)) {
                all = false;
            } else if (m_store.kind(c) == FieldKind::Text) {
                const QString have = m_store.text(r, c);
                const QString w = want.toString();
                // Text compares without case. With partialKey the stored text only needs to start
                // with the value, so 'ab' matches 'Abc'.
                all = partialKey ? have.startsWith(w, Qt::CaseInsensitive)
                                 : have.compare(w, Qt::CaseInsensitive) == 0;
            } else if (m_store.kind(c) == FieldKind::Date ||
                       m_store.kind(c) == FieldKind::DateTime) {
                // The wanted value is converted by storing it in a one-cell RowStore of the
                // column's kind, so it is compared in the same integer form the column holds.
                RowStore probe;
                probe.addColumn(QString(), m_store.kind(c));
                probe.appendRow();
                probe.setValue(0, 0, want);
                // A value that is no date turns the probe into text: it matches nothing.
                all = probe.kind(0) == m_store.kind(c) && !probe.isNull(0, 0) &&
                      probe.intAt(0, 0) == m_store.intAt(r, c);
            } else {
                // Other kinds compare as doubles through numberAt.
                bool isNumber = false;
                const double w = want.toDouble(&isNumber);
                all = isNumber && m_store.numberAt(r, c) == w; // "abc" is no 0
            }
        }
        if (all) {
            if (m_state != State::Browse)
                post();
            m_bof = m_eof = false;
            setCurrent(int(i));
            return true;
        }
    }
    return false;
}

QVariant Dataset::field(const QString& name) const
{
    const int c = requireField(name);
    // In Edit or Insert the buffer is read, so a form sees its own unsaved values.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[size_t(c)];
    if (m_current < 0)
        return {};
    return m_store.value(m_view[size_t(m_current)], c);
}

QString Dataset::fieldText(const QString& name) const
{
    const int c = requireField(name);
    if (m_state == State::Edit || m_state == State::Insert)
        return bufferText(c);
    return m_current < 0 ? QString() : m_store.text(m_view[size_t(m_current)], c);
}

QVariant Dataset::valueAt(int row, int column) const
{
    // An appended row is not among the visible rows yet: its buffer never covers the current one.
    if (row == m_current && m_state == State::Edit)
        return m_buffer[size_t(column)];
    // row is a view position and is turned into a physical row through m_view.
    return m_store.value(m_view[size_t(row)], column);
}

// Rendered as the posted row will be, so forms and grids read one format in every state.
QString Dataset::bufferText(int column) const
{
    RowStore probe;
    probe.addColumn(QString(), m_store.kind(column));
    probe.appendRow();
    probe.setValue(0, 0, m_buffer[size_t(column)]);
    return probe.text(0, 0);
}

QString Dataset::textAt(int row, int column) const
{
    if (row == m_current && m_state == State::Edit)
        return bufferText(column);
    return m_store.text(m_view[size_t(row)], column);
}

bool Dataset::isNullAt(int row, int column) const
{
    if (row == m_current && m_state == State::Edit) {
        const QVariant& v = m_buffer[size_t(column)];
        return v.isNull() || !v.isValid();
    }
    return m_store.isNull(m_view[size_t(row)], column);
}

void Dataset::setField(const QString& name, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("数据集不在编辑状态,不能修改字段 %1").arg(name), m_sql);
    const int c = requireField(name);
    // The column is marked changed even when the value is equal, so post writes it in Edit, except
    // for a key column whose value is unchanged.
    m_buffer[size_t(c)] = value;
    m_bufferChanged[size_t(c)] = true;
}

void Dataset::append()
{
    requireBrowse("新增");
    // The buffer starts all null and unchanged. The store is not touched until post.
    m_buffer.assign(size_t(fieldCount()), QVariant());
    m_bufferChanged.assign(size_t(fieldCount()), false);
    // A new detail row belongs to the master's current row.
    if (m_master && m_master->isOpen() && !m_master->isEmpty()) {
        for (auto it = m_fieldIndex.cbegin(); it != m_fieldIndex.cend(); ++it) {
            // A field is copied from the master when the statement contains ':' followed by the
            // field name (compared without case) and the master has a field of that name.
            if (m_sql.contains(QLatin1Char(':') + it.key(), Qt::CaseInsensitive) &&
                m_master->hasField(it.key())) {
                m_buffer[size_t(it.value())] = m_master->field(it.key());
                m_bufferChanged[size_t(it.value())] = true;
            }
        }
    }
    m_state = State::Insert;
}

void Dataset::edit()
{
    requireBrowse("修改");
    if (m_current < 0)
        throw DbError(QStringLiteral("没有可修改的记录"), m_sql);
    // Copies every column of the current physical row, so field() reads from the buffer from now
    // on.
    const int r = m_view[size_t(m_current)];
    m_buffer.resize(size_t(fieldCount()));
    for (int c = 0; c < fieldCount(); ++c)
        m_buffer[size_t(c)] = m_store.value(r, c);
    m_bufferChanged.assign(size_t(fieldCount()), false);
    m_state = State::Edit;
}

void Dataset::cancel()
{
    // Outside Edit and Insert nothing happens. rowChanged lets views repaint the current row with
    // its stored values.
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_buffer.clear();
        m_bufferChanged.clear();
        if (m_current >= 0)
            Q_EMIT rowChanged(m_current);
    }
}

void Dataset::writeBufferToRow(int physical)
{
    for (int c = 0; c < fieldCount(); ++c)
        m_store.setValue(physical, c, m_buffer[size_t(c)]);
}

void Dataset::post()
{
    // Outside Edit and Insert it returns quietly, which lets every cursor move call it
    // unconditionally.
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const QString table = updateTable();
    if (table.isEmpty())
        throw DbError(QStringLiteral("无法确定要更新的表"), m_sql);
    const QString key = keyField();
    const QStringList tableColumns = m_conn->columns(table);
    // Maps a field to the table's own spelling of the column, or empty when the table has no such
    // column, so fields from joins or expressions are left out of inserts and updates.
    auto columnName = [&](const QString& fieldName) -> QString {
        for (const QString& col : tableColumns)
            if (col.compare(fieldName, Qt::CaseInsensitive) == 0)
                return col;
        return {};
    };

    if (m_state == State::Insert) {
        QStringList cols, values;
        for (int c = 0; c < fieldCount(); ++c) {
            const QString col = columnName(fieldName(c));
            const QVariant& v = m_buffer[size_t(c)];
            // NULL values are omitted, so column defaults apply to them.
            if (col.isEmpty() || v.isNull() || !v.isValid())
                continue;
            if (!key.isEmpty() && col.compare(key, Qt::CaseInsensitive) == 0)
                continue; // the database assigns identities
            // Blob columns and byte arrays go through the byte-array overload of literal.
            if (m_store.kind(c) == FieldKind::Blob || v.metaType().id() == QMetaType::QByteArray)
                values << m_conn->literal(v.toByteArray());
            else
                values << m_conn->literal(v);
            cols << quoteIdent(col);
        }
        // With no column to write, 'default values' still inserts one row.
        QString sql = cols.isEmpty() ? QStringLiteral("insert into %1 default values").arg(table)
                                     : QStringLiteral("insert into %1 (%2) values (%3)")
                                           .arg(table, cols.join(QLatin1Char(',')),
                                                values.join(QLatin1Char(',')));
        if (!key.isEmpty()) {
            // insert returns the new identity, which selects the stored row. Its values overwrite
            // the buffer by field name before the buffer becomes a row in memory.
            const qint64 id = m_conn->insert(sql, quoteIdent(columnName(key)));
            // Read the stored row back: identities and column defaults become visible.
            QSqlQuery q =
                m_conn->query(QStringLiteral("select * from %1 where %2=%3")
                                  .arg(table, quoteIdent(columnName(key)), QString::number(id)));
            // If the row cannot be read back, the buffer is appended as it was sent.
            if (q.next()) {
                const QSqlRecord rec = q.record();
                for (int i = 0; i < rec.count(); ++i) {
                    const int c = fieldIndex(rec.fieldName(i));
                    if (c >= 0)
                        m_buffer[size_t(c)] = q.value(i);
                }
            }
        } else {
            m_conn->exec(sql);
        }
        // Browse is set before the row joins the view, so handlers reached through setCurrent read
        // the stored row rather than the cleared buffer.
        m_state = State::Browse;
        appendBufferAsRow();
        Q_EMIT afterPost();
        return;
    }

    // Edit: only the changed columns of the base table are written.
    if (key.isEmpty() || fieldIndex(key) < 0)
        throw DbError(QStringLiteral("表 %1 没有可用的关键字段,不能修改").arg(table), m_sql);
    const int physical = m_view[size_t(m_current)];
    QStringList sets;
    for (int c = 0; c < fieldCount(); ++c) {
        if (!m_bufferChanged[size_t(c)])
            continue;
        const QString col = columnName(fieldName(c));
        if (col.isEmpty())
            continue;
        // A changed key is written too (the row is found by its old one), so memory and the
        // table keep naming the same row for later edits and deletes.
        const QVariant& v = m_buffer[size_t(c)];
        // An unchanged key is left out of the set list.
        if (col.compare(key, Qt::CaseInsensitive) == 0 && v == m_store.value(physical, c))
            continue;
        sets << quoteIdent(col) + QLatin1Char('=') +
                    (m_store.kind(c) == FieldKind::Blob ? m_conn->literal(v.toByteArray())
                                                        : m_conn->literal(v));
    }
    // With no changed column nothing is sent, but the buffer is still written back and the state
    // returns to Browse.
    if (!sets.isEmpty()) {
        const QVariant keyValue = m_store.value(physical, fieldIndex(key));
        const QString sql = QStringLiteral("update %1 set %2 where %3=%4")
                                .arg(table, sets.join(QLatin1Char(',')),
                                     quoteIdent(columnName(key)), m_conn->literal(keyValue));
        // No row updated means the row is gone (or its key is NULL): reporting success would
        // lose the edit the user believes saved.
        if (m_conn->query(sql).numRowsAffected() == 0)
            throw DbError(QStringLiteral("要修改的记录已不存在,不能保存"), sql);
    }
    // The store changes only after the database accepted the update. A throw above leaves the
    // buffer and Edit state in place for the caller to retry or cancel.
    writeBufferToRow(physical);
    m_state = State::Browse;
    m_buffer.clear();
    Q_EMIT rowChanged(m_current);
    Q_EMIT afterPost();
}

void Dataset::remove()
{
    requireBrowse("删除");
    if (m_current < 0)
        throw DbError(QStringLiteral("没有可删除的记录"), m_sql);
    const QString table = updateTable();
    const QString key = keyField();
    if (table.isEmpty() || key.isEmpty() || fieldIndex(key) < 0)
        throw DbError(QStringLiteral("表 %1 没有可用的关键字段,不能删除").arg(table), m_sql);
    // The delete is sent first. Only after it succeeds is the row flagged in m_deleted and dropped
    // from the view, so a failing statement leaves memory untouched. The physical row itself stays
    // in m_store.
    const int physical = m_view[size_t(m_current)];
    m_conn->exec(QStringLiteral("delete from %1 where %2=%3")
                     .arg(table, quoteIdent(m_conn->columns(table).isEmpty() ? key : [&] {
                              for (const QString& col : m_conn->columns(table))
                                  if (col.compare(key, Qt::CaseInsensitive) == 0)
                                      return col;
                              return key;
                          }()),
                          m_conn->literal(m_store.value(physical, fieldIndex(key)))));
    const int row = m_current;
    Q_EMIT rowAboutToBeRemoved(row);
    m_deleted[size_t(physical)] = true;
    m_view.erase(m_view.begin() + row);
    Q_EMIT rowRemoved(row);
    // The row that slid into the deleted position becomes current; deleting the last row moves
    // back one. Example: 5 rows, delete position 4, leaving 4 rows with m_current 3.
    m_current = m_view.empty() ? -1 : std::min(row, recordCount() - 1);
    m_eof = m_view.empty() || m_eof;
    m_bof = m_view.empty() || m_bof; // an empty dataset is at both ends
    Q_EMIT afterDelete();
    scrolled();
}

// Re-reads one row from the update table where field = value and merges it into memory. A visible
// row whose field has the same text as value is overwritten; otherwise the row is appended.
// Returns false only when the database has no such row.
bool Dataset::refreshRow(const QString& field, const QVariant& value)
{
    requireBrowse("刷新");
    const int c = requireField(field);
    QSqlQuery q = m_conn->query(QStringLiteral("select * from %1 where %2=%3")
                                    .arg(updateTable(), field, m_conn->literal(value)));
    if (!q.next())
        return false;
    const QString wanted = value.toString();
    int row = -1;
    // Matching by string form lets a value of another type, such as text holding a number, find
    // the stored one.
    for (int r = 0; r < recordCount() && row < 0; ++r)
        if (m_store.value(m_view[size_t(r)], c).toString() == wanted)
            row = r;
    m_buffer.assign(size_t(fieldCount()), QVariant());
    if (row >= 0)
        for (int i = 0; i < fieldCount(); ++i)
            m_buffer[size_t(i)] = m_store.value(m_view[size_t(row)], i);
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const int col = fieldIndex(rec.fieldName(i));
        if (col >= 0)
            m_buffer[size_t(col)] = q.value(i);
    }
    q = QSqlQuery();
    if (row >= 0) {
        writeBufferToRow(m_view[size_t(row)]);
        m_buffer.clear();
        Q_EMIT rowChanged(row);
        // m_current is reset so setCurrent notifies even when the refreshed row was already
        // current.
        m_current = -1;
        setCurrent(row);
        return true;
    }
    appendBufferAsRow();
    return true;
}

// Puts the buffer into a new physical row at the end of the store and the view, whatever the sort
// or filter, and makes it current. m_deleted grows in step, so its size keeps matching the store.
void Dataset::appendBufferAsRow()
{
    const int physical = m_store.appendRow();
    m_deleted.push_back(false);
    writeBufferToRow(physical);
    m_buffer.clear();
    const int row = recordCount();
    Q_EMIT rowAboutToBeInserted(row);
    m_view.push_back(physical);
    Q_EMIT rowInserted(row);
    m_bof = m_eof = false;
    m_current = -1;
    setCurrent(row);
}

void Dataset::disableControls()
{
    // Calls nest through a counter. Only the outermost pair signals, and master moves in between
    // collapse into one masterRowChanged on the final enable.
    if (m_disabled++ == 0) {
        m_masterMovedWhileDisabled = false;
        Q_EMIT controlsDisabledChanged(true);
    }
}

void Dataset::enableControls()
{
    // Extra enables are ignored, so the counter never goes below zero.
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0) {
        Q_EMIT controlsDisabledChanged(false);
        Q_EMIT currentChanged(m_current);
        if (m_masterMovedWhileDisabled)
            Q_EMIT masterRowChanged();
        m_masterMovedWhileDisabled = false;
    }
}

size_t Dataset::memoryUsed() const
{
    // An estimate in bytes: the store, plus the view's capacity, plus m_deleted counted at one bit
    // per entry.
    return m_store.memoryUsed() + m_view.capacity() * sizeof(int) + m_deleted.capacity() / 8;
}

} // namespace crm::db
