/*
 * Adapts a Dataset to Qt's item-model protocol. The constructor connects each dataset signal to
 * the matching begin/end model call, and the reset handlers pair beginResetModel with
 * endResetModel through m_resetting. While the dataset's controls are disabled, a single reset
 * stays open across the whole batch, tracked by m_disabled and m_inDisabledReset, and row signals
 * are dropped meanwhile. data and headerData read straight from the dataset's visible rows, and
 * setCurrentRow moves the dataset's cursor in the other direction.
 */
#include "common/db/DatasetModel.h"

namespace crm::db {

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    // Made inside a disabled batch: stay quiet until it ends, then reset once.
    m_disabled = dataset && dataset->controlsDisabled();
    // A dataset destroyed first leaves no rows: views learn it, and an open reset is closed.
    connect(dataset, &QObject::destroyed, this, [this] {
        // A reset already open, either the disabled batch's or one between aboutToReset and reset,
        // is reused, so endResetModel below pairs with a single beginResetModel.
        if (!m_inDisabledReset && !m_resetting)
            beginResetModel();
        m_inDisabledReset = m_resetting = m_disabled = false;
        endResetModel();
    });
    connect(dataset, &Dataset::aboutToReset, this, &DatasetModel::onAboutToReset);
    connect(dataset, &Dataset::reset, this, &DatasetModel::onReset);
    connect(dataset, &Dataset::controlsDisabledChanged, this, &DatasetModel::onControlsDisabled);
    connect(dataset, &Dataset::rowAboutToBeInserted, this, [this](int row) {
        if (!m_disabled)
            beginInsertRows({}, row, row);
    });
    connect(dataset, &Dataset::rowInserted, this, [this](int) {
        if (!m_disabled)
            endInsertRows();
    });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) {
        if (!m_disabled)
            beginRemoveRows({}, row, row);
    });
    connect(dataset, &Dataset::rowRemoved, this, [this](int) {
        if (!m_disabled)
            endRemoveRows();
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // Rows outside the current count are ignored, so index() is never built past the end of
        // the model.
        if (!m_disabled && row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(dataset, &Dataset::currentChanged, this, [this](int row) {
        if (!m_disabled)
            Q_EMIT currentRowChanged(row);
    });
}

void DatasetModel::onAboutToReset()
{
    // A second aboutToReset before its reset begins nothing new; during a disabled batch the
    // batch's reset already covers it.
    if (!m_disabled && !m_resetting) {
        m_resetting = true;
        beginResetModel();
    }
}

void DatasetModel::onReset()
{
    // Ends only a reset this handler began; a reset without a prior aboutToReset, or one arriving
    // during a disabled batch, is ignored.
    if (!m_disabled && m_resetting) {
        m_resetting = false;
        endResetModel();
    }
}

// While controls are disabled the whole model is in one reset, so views never read a state
// half-way through a batch of changes.
void DatasetModel::onControlsDisabled(bool disabled)
{
    if (disabled) {
        // A reset begun by aboutToReset is taken over as the batch's reset; clearing m_resetting
        // keeps a later reset signal from ending it a second time.
        if (!m_resetting)
            beginResetModel();
        m_resetting = false;
        m_disabled = true;
        m_inDisabledReset = true;
    } else {
        m_disabled = false;
        // A model built inside a batch never began a reset, so one is begun here to pair with
        // endResetModel.
        if (!m_inDisabledReset)
            beginResetModel();
        m_inDisabledReset = false;
        endResetModel();
    }
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset || !m_dataset->isOpen() ? 0 : m_dataset->fieldCount();
}

QString DatasetModel::displayText(const Dataset& ds, int row, int column)
{
    if (ds.isNullAt(row, column))
        return {};
    QString text = ds.textAt(row, column);
    // Only DateTime text at exact midnight loses its time; a time of 00:00:01 is shown in full.
    if (ds.fieldKind(column) == FieldKind::DateTime && text.endsWith(QLatin1String(" 00:00:00")))
        text.chop(9); // midnight shows the date alone
    return text;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!m_dataset || !index.isValid() || index.row() >= m_dataset->recordCount() ||
        index.column() >= m_dataset->fieldCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*m_dataset, index.row(), index.column());
    case Qt::EditRole:
        return m_dataset->valueAt(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const FieldKind k = m_dataset->fieldKind(index.column());
        if (k == FieldKind::Integer || k == FieldKind::Double || k == FieldKind::Money)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole || !m_dataset)
        return {};
    if (o == Qt::Horizontal)
        return section < m_dataset->fieldCount() ? m_dataset->fieldName(section) : QString();
    // Vertical headers show 1-based row numbers, matching recNo.
    return section + 1;
}

void DatasetModel::setCurrentRow(int row)
{
    // row + 1 converts the 0-based view row to the 1-based recNo and skips calling setRecNo for
    // the row that is already current.
    if (m_dataset && row >= 0 && row < m_dataset->recordCount() && row + 1 != m_dataset->recNo())
        m_dataset->setRecNo(row + 1);
}

} // namespace crm::db
