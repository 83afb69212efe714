/*
 * Presents a dataset through the grid's configured columns. setSource hooks the source's reset,
 * insert, remove and change signals and rebuilds the mapping from grid columns to dataset fields.
 * A source reset is passed on as rowsAboutToBeRefreshed, then row insertions or removals, a change
 * of every cell and rowsRefreshed. data() formats non-plain columns itself and passes other roles
 * to the source at the mapped field. setData writes an edit straight through to the dataset.
 */
#include "common/ui/DataGridModel.h"

#include "common/db/DbError.h"
#include "common/db/SqliteFunctions.h"
#include "common/ui/FieldBinding.h"
#include "common/ui/Ports.h"

namespace crm::ui {

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataGridModel::setSource(db::DatasetModel* source)
{
    // Calling onSourceAboutToReset and onSourceReset directly lets listeners of a new or removed
    // source see the same refresh pair as a source reset; with a null source onSourceReset finds 0
    // rows and removes all of them.
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    onSourceAboutToReset();
    m_source = source;
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                &DataGridModel::onSourceAboutToReset);
        connect(source, &QAbstractItemModel::modelReset, this, &DataGridModel::onSourceReset);
        connect(
            source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    // m_rows changes between begin and end so rowCount() already reports the new
                    // number when endInsertRows notifies the views.
                    m_rows += last - first + 1;
                    endInsertRows();
                });
        connect(
            source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    m_rows -= last - first + 1;
                    endRemoveRows();
                });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& tl, const QModelIndex& br) {
                    // Grid columns do not follow the source's field order, so the change is
                    // widened to every grid column of the affected rows; with no columns,
                    // columnCount() - 1 would be -1 and the index invalid.
                    if (!m_columns.empty() && tl.isValid() && br.isValid())
                        Q_EMIT dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                });
    }
    onSourceReset();
}

void DataGridModel::onSourceAboutToReset()
{
    // The direct call from setSource and the source's own modelAboutToBeReset may both arrive; the
    // flag makes rowsAboutToBeRefreshed go out once per reset, and while it is set rowValid
    // refuses every row.
    if (m_inReset)
        return;
    m_inReset = true;
    Q_EMIT rowsAboutToBeRefreshed();
}

// The rows are already replaced when this runs; rowCount() still reports the old number until
// the insertion or removal below, and data() refuses rows the dataset no longer has.
void DataGridModel::onSourceReset()
{
    m_inReset = false;
    resolveColumns();
    const int n = m_source ? m_source->rowCount() : 0;
    // Example: with 10 old rows and 4 new ones, rows 4 to 9 are removed; the remaining rows are
    // then all marked changed, because their contents may be entirely different.
    if (n < m_rows) {
        beginRemoveRows({}, n, m_rows - 1);
        m_rows = n;
        endRemoveRows();
    } else if (n > m_rows) {
        beginInsertRows({}, m_rows, n - 1);
        m_rows = n;
        endInsertRows();
    }
    if (m_rows > 0 && !m_columns.empty())
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
    Q_EMIT rowsRefreshed();
}

void DataGridModel::resolveColumns()
{
    const db::Dataset* ds = dataset();
    // The mapping always has one entry per configured column; every entry stays -1 while the
    // dataset is absent or closed, so data() returns nothing for any cell.
    m_sourceColumns.assign(m_columns.size(), -1);
    if (!ds || !ds->isOpen())
        return;
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_sourceColumns[i] = ds->fieldIndex(m_columns[i].field);
}

void DataGridModel::clearColumns()
{
    if (m_columns.empty())
        return;
    // Removing columns goes through a full model reset, unlike a dataset refresh; the early return
    // avoids a reset when nothing changes.
    beginResetModel();
    m_columns.clear();
    m_sourceColumns.clear();
    endResetModel();
}

int DataGridModel::appendColumn(const GridColumn& column)
{
    // The new column's logical number is the old count; its field is resolved at once if the
    // dataset is open, otherwise on the next source reset.
    const int at = columnCount();
    beginInsertColumns({}, at, at);
    m_columns.push_back(column);
    const db::Dataset* ds = dataset();
    m_sourceColumns.push_back(ds && ds->isOpen() ? ds->fieldIndex(column.field) : -1);
    endInsertColumns();
    return at;
}

int DataGridModel::sourceColumn(int column) const
{
    return column >= 0 && size_t(column) < m_sourceColumns.size() ? m_sourceColumns[size_t(column)]
                                                                  : -1;
}

QString formatAmount(int64_t scaled, ColumnFormat format)
{
    switch (format) {
    case ColumnFormat::Money:
        return moneyText(scaled);
    case ColumnFormat::Integer: {
        // Amounts carry four decimals, and C++ division truncates toward zero, so adding half away
        // from zero rounds: 25000 (2.5) gives 30000 / 10000 = 3, and -25000 gives -3.
        const int64_t half = scaled < 0 ? -5000 : 5000;
        return QString::number((scaled + half) / 10000);
    }
    default:
        return db::formatMoney(scaled);
    }
}

QString formatCell(const db::Dataset& ds, int row, int field, ColumnFormat format)
{
    if (ds.isNullAt(row, field))
        return {};
    const QString text = ds.textAt(row, field);
    switch (format) {
    case ColumnFormat::Money:
    case ColumnFormat::Integer: {
        // The dataset renders amounts exactly; parse that text, never a double.
        bool ok = false;
        const int64_t scaled = db::RowStore::moneyFromText(text, &ok);
        return ok ? formatAmount(scaled, format) : text;
    }
    case ColumnFormat::Date:
    case ColumnFormat::DateTime: {
        const QVariant v = ds.valueAt(row, field);
        // A date without time becomes midnight; other values are parsed from the dataset's text,
        // and a value that gives no valid date is shown as that text.
        QDateTime dt = v.typeId() == QMetaType::QDate       ? QDateTime(v.toDate(), QTime(0, 0))
                       : v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                                                            : db::parseSqlDateTime(text);
        if (!dt.isValid())
            return text;
        return dt.toString(format == ColumnFormat::Date ? QStringLiteral("yyyy-MM-dd")
                                                        : QStringLiteral("yyyy-MM-dd hh:mm"));
    }
    case ColumnFormat::Plain:
        break;
    }
    return db::DatasetModel::displayText(ds, row, field);
}

bool DataGridModel::rowValid(int row) const
{
    const db::Dataset* ds = dataset();
    // This checks the dataset's record count rather than m_rows, because after a refresh m_rows
    // may still hold the old, larger count.
    return ds && !m_inReset && row >= 0 && row < ds->recordCount();
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !rowValid(index.row()))
        return {};
    switch (role) {
    case Qt::ForegroundRole:
        // The colour function decides per row; an invalid colour leaves the view's default.
        if (m_textColor) {
            const QColor c = m_textColor(*dataset(), index.row());
            if (c.isValid())
                return c;
        }
        return {};
    case Qt::BackgroundRole:
        if (m_background) {
            const QColor c = m_background(*dataset(), index.row());
            if (c.isValid())
                return c;
        }
        return {};
    default: {
        const int sc = sourceColumn(index.column());
        if (sc < 0)
            return {};
        const ColumnFormat format = m_columns[size_t(index.column())].format;
        // Formatted columns supply only display text and alignment themselves; every other role,
        // including edit, comes from the source at the mapped field.
        if (format != ColumnFormat::Plain) {
            if (role == Qt::DisplayRole)
                return formatCell(*dataset(), index.row(), sc, format);
            if (role == Qt::TextAlignmentRole)
                return format == ColumnFormat::Money || format == ColumnFormat::Integer
                           ? int(Qt::AlignRight | Qt::AlignVCenter)
                           : int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return m_source->data(m_source->index(index.row(), sc), role);
    }
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].title;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when the whole model and its column are both writable and the
    // column's field exists in the dataset; the model starts read-only.
    if (index.isValid() && !m_readOnly && !m_columns[size_t(index.column())].readOnly &&
        sourceColumn(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// A cell edit is written through at once: the dataset moves to the row, edits and posts.
bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !rowValid(index.row()))
        return false;
    db::Dataset* ds = dataset();
    try {
        // Record numbers are one-based, so view row 0 is record 1.
        ds->setRecNo(index.row() + 1);
        if (ds->state() == db::Dataset::State::Browse)
            ds->edit();
        ds->setField(m_columns[size_t(index.column())].field, value);
        ds->post();
    } catch (const db::DbError& e) {
        // A failed edit or post leaves a pending edit, which is cancelled so the dataset returns
        // to browsing; false tells the view the value was not taken.
        if (ds->state() != db::Dataset::State::Browse)
            ds->cancel();
        ShowMsg(e.message(), MsgError);
        return false;
    }
    return true;
}

} // namespace crm::ui
