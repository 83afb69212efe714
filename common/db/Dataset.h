#pragma once

#include "common/db/Connection.h"
#include "common/db/RowStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <vector>

namespace crm::db {

class FilterExpression;

// A query whose rows are read into memory: SQL text with :Name parameters, a cursor,
// bookmarks, locate, a client-side filter and sort, master-detail, and editing that writes
// through INSERT/UPDATE/DELETE on the base table by its key.
//
// Cursor rules follow the classic dataset: first() sets bof, last() sets eof, next() past the
// last row sets eof and stays on it, so "while (!eof()) { ...; next(); }" visits every row.
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = qint64; // a row's identity for as long as the dataset stays open

    explicit Dataset(Connection* conn = nullptr, QObject* parent = nullptr);
    ~Dataset() override;

    void setConnection(Connection* conn) { m_conn = conn; }
    Connection* connection() const { return m_conn; }
    void setSql(const QString& sql); // closes an open dataset
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    // Parameters named after a field of the master take its current value, and the detail
    // re-reads itself when the master moves to another row (if it is open), posting a pending
    // edit first.
    void setMaster(Dataset* master);
    Dataset* master() const { return m_master; }
    // The table that edits write to and its key; by default the table after the first "from".
    void setUpdateTable(const QString& table, const QString& keyField = {});
    QString updateTable() const;

    void open(); // no-op when open; throws DbError and stays closed on failure
    void close();
    void requery(); // re-reads the rows, keeping the current row by its key when it can
    // Rows of the statement read elsewhere (another connection, another thread), shown as if
    // open() had read them; the statement becomes the dataset's.
    void adoptRows(const QString& sql, RowStore rows);
    // The rows read, handed over; the dataset is closed.
    RowStore takeRows();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    int fieldCount() const { return m_store.columnCount(); }
    QString fieldName(int column) const { return m_store.column(column).name; }
    int fieldIndex(const QString& name) const; // case-insensitive, -1 when absent
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    FieldKind fieldKind(int column) const { return m_store.kind(column); }

    int recordCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    int recNo() const; // 1-based; 0 when empty or closed
    void setRecNo(int recNo);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    Bookmark bookmark() const; // -1 when there is no current row
    bool gotoBookmark(Bookmark b);
    bool bookmarkValid(Bookmark b) const { return rowOfBookmark(b) >= 0; }
    int rowOfBookmark(Bookmark b) const; // position in the visible rows, -1 when not visible
    Bookmark bookmarkAt(int row) const;

    // Moves to the first visible row whose fields equal the values (texts ignoring case);
    // with partialKey a text matches when it starts with the value.
    bool locate(const QStringList& fields, const QVariantList& values, bool partialKey = false);
    bool locate(const QString& field, const QVariant& value, bool partialKey = false);

    // The current row (or the edit buffer while editing). Unknown names throw DbError.
    QVariant field(const QString& name) const;
    QString fieldText(const QString& name) const;              // NULL gives ""
    void setField(const QString& name, const QVariant& value); // needs Edit or Insert
    QVariant valueAt(int row, int column) const;
    QString textAt(int row, int column) const;
    bool isNullAt(int row, int column) const;
    const RowStore& store() const { return m_store; }
    int physicalRow(int row) const { return m_view[size_t(row)]; }

    void setFilter(const QString& expression); // empty switches filtering off; throws DbError
    const QString& filter() const { return m_filterText; }
    // "Company DESC , CustCode"; a key may end in "nulls first" or "nulls last" (by default
    // NULLs come first ascending, last descending). Empty restores the read order.
    void setSort(const QString& order);
    const QString& sort() const { return m_sortText; }

    void append();
    void edit();
    // Throws DbError and keeps the edit state when the statement fails or the row is gone.
    void post();
    void cancel();
    void remove();
    // Reads the base table's row whose field has the value into the dataset without reading
    // the others again: the listed row in place, else a new row at the end; either becomes
    // current. False when the table has no such row (a listed one then stays as it was).
    bool refreshRow(const QString& field, const QVariant& value);

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    size_t memoryUsed() const;

Q_SIGNALS:
    void afterOpen();
    void afterClose();
    void afterRefresh();
    void afterScroll();
    void afterPost();
    void afterDelete();
    // For views: reset around changes of rows or columns; single-row notifications.
    void aboutToReset();
    void reset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged(int row);
    void controlsDisabledChanged(bool disabled);
    // The current row changed while controls are enabled: details re-read themselves.
    void masterRowChanged();

private:
    void load(const QString& key, const QVariant& keyValue, int oldRecNo);
    void compileFilterAndSort();
    void showRead(const QString& key, const QVariant& keyValue, int oldRecNo);
    void indexColumns(); // field names and deletion flags of the rows in m_store
    void readRows(const QString& sql);
    void readRowsSqlite(const QString& sql);
    void readRowsPostgres(const QString& sql);
    QString expandedSql() const;
    void rebuildView();
    void rebuildKeepingCurrent();
    void sortView(std::vector<int>& rows) const;
    void setCurrent(int row, bool notify = true);
    void scrolled();
    void masterMoved();
    void requireBrowse(const char* action) const;
    QString keyField() const;
    int requireField(const QString& name) const;
    void writeBufferToRow(int physical);
    // The buffer becomes a new last row of the view and the current row.
    void appendBufferAsRow();
    QString bufferText(int column) const;

    Connection* m_conn = nullptr;
    QString m_sql;
    QHash<QString, QVariant> m_params; // lower-case names
    QPointer<Dataset> m_master;
    QString m_updateTable;
    QString m_updateKey;

    RowStore m_store;
    QHash<QString, int> m_fieldIndex; // lower-case names
    std::vector<bool> m_deleted;      // per physical row
    std::vector<int> m_view;          // visible rows in order, physical indices
    int m_current = -1;               // index into m_view
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    int m_disabled = 0;
    bool m_masterMovedWhileDisabled = false;

    QString m_filterText;
    std::shared_ptr<const FilterExpression> m_filter;
    QString m_sortText;
    struct SortKey
    {
        int column;
        bool descending;
        bool nullsFirst;
    };
    std::vector<SortKey> m_sortKeys;

    std::vector<QVariant> m_buffer; // edit buffer, one value per field
    std::vector<bool> m_bufferChanged;
};

} // namespace crm::db
