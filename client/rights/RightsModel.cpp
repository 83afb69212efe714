/*
 * Table model behind the rights editor, with one row per function: its name in the first column
 * and a checkbox in the second. Each row keeps authority, the current choice, and stored, the
 * value last saved. setData, setAll and invertAll change only authority, and changedRows returns
 * the rows where the two differ. After saving those rows, markStored makes the pair equal again,
 * so the next changedRows is empty.
 */
#include "client/rights/RightsModel.h"

namespace crm::client {

namespace {

constexpr int kFunctionColumn = 0;
constexpr int kRightColumn = 1;

} // namespace

RightsModel::RightsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RightsModel::setRows(std::vector<RightRow> rows)
{
    // A full reset, so views drop any index into the old rows.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void RightsModel::setAll(bool on)
{
    for (RightRow& r : m_rows)
        r.authority = on;
    // With no rows, index(0, …) would be invalid, so no dataChanged signal is sent.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, kRightColumn), index(rowCount() - 1, kRightColumn));
}

void RightsModel::invertAll()
{
    for (RightRow& r : m_rows)
        r.authority = !r.authority;
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, kRightColumn), index(rowCount() - 1, kRightColumn));
}

std::vector<RightRow> RightsModel::changedRows() const
{
    std::vector<RightRow> changed;
    for (const RightRow& r : m_rows)
        if (r.authority != r.stored)
            changed.push_back(r);
    return changed;
}

// Call only after the changed rows are saved; otherwise they are forgotten as unsaved edits.
void RightsModel::markStored()
{
    for (RightRow& r : m_rows)
        r.stored = r.authority;
}

int RightsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: children of any valid index have no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RightsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RightsModel::data(const QModelIndex& index, int role) const
{
    // Guards out-of-range rows before the vector is indexed.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RightRow& r = m_rows[size_t(index.row())];
    if (index.column() == kFunctionColumn && role == Qt::DisplayRole)
        return r.function;
    if (index.column() == kRightColumn && role == Qt::CheckStateRole)
        return r.authority ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant RightsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    return section == kFunctionColumn ? QStringLiteral("功能名称") : QStringLiteral("权限");
}

Qt::ItemFlags RightsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kRightColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RightsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != kRightColumn || role != Qt::CheckStateRole ||
        index.row() >= rowCount())
        return false;
    RightRow& r = m_rows[size_t(index.row())];
    // When a guard is set, it may veto the change; a refusal leaves the row untouched and reports
    // false.
    if (m_guard && !m_guard(r))
        return false;
    // Only Qt::Checked grants the right; PartiallyChecked or any other value clears it.
    r.authority = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

} // namespace crm::client
