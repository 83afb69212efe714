/*
 * A one-column table model over the rows of one base-code table, plus an optional trailing
 * placeholder row where a new name is typed. reload replaces every row and drops the placeholder,
 * appendNewRow and dropNewRow add and remove it, setData stores a new or changed name, and
 * deleteRow removes a row from the database before removing it from the model. A CodeRefusal is
 * shown in a message box and ends the edit as refused; each change that succeeds calls m_changed
 * when one is set.
 */
#include "client/centre/BaseCodeModel.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "common/ui/Ports.h"

namespace crm::client::centre {

BaseCodeModel::BaseCodeModel(db::Connection& conn, BaseCodeTable table, QWidget* messageParent,
                             QObject* parent)
    : QAbstractTableModel(parent), m_conn(conn), m_table(std::move(table)),
      m_messageParent(messageParent)
{
}

void BaseCodeModel::reload()
{
    // The read comes before beginResetModel, so a read that throws leaves the model and its views
    // as they were.
    std::vector<BaseCodeRow> rows = readBaseCodes(m_conn, m_table);
    beginResetModel();
    m_rows = std::move(rows);
    m_newRow = false;
    m_loaded = true;
    endResetModel();
}

qint64 BaseCodeModel::idAt(int row) const
{
    // The placeholder row and any row out of range give 0.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].id : 0;
}

int BaseCodeModel::appendNewRow()
{
    // There is at most one placeholder, always at index m_rows.size(): with 3 stored rows, every
    // call returns 3.
    if (!m_newRow) {
        const int row = int(m_rows.size());
        beginInsertRows({}, row, row);
        m_newRow = true;
        endInsertRows();
    }
    return int(m_rows.size());
}

void BaseCodeModel::dropNewRow()
{
    if (!m_newRow)
        return;
    const int row = int(m_rows.size());
    beginRemoveRows({}, row, row);
    m_newRow = false;
    endRemoveRows();
}

bool BaseCodeModel::deleteRow(int row)
{
    // Deleting the placeholder touches no database row.
    if (m_newRow && row == int(m_rows.size())) {
        dropNewRow();
        return true;
    }
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    // The database delete runs first, so a refused delete leaves the row listed.
    try {
        deleteBaseCode(m_conn, m_table, m_rows[size_t(row)].id);
    } catch (const CodeRefusal& e) {
        return refuse(e.message());
    }
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    if (m_changed)
        m_changed();
    return true;
}

int BaseCodeModel::rowCount(const QModelIndex& parent) const
{
    // With 3 stored rows and a placeholder this gives 4.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_newRow ? 1 : 0);
}

int BaseCodeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant BaseCodeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // The placeholder row shows an empty name.
    return index.row() < int(m_rows.size()) ? m_rows[size_t(index.row())].name : QString();
}

QVariant BaseCodeModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return o == Qt::Horizontal ? QVariant(m_table.title) : QVariant(section + 1);
}

Qt::ItemFlags BaseCodeModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) |
           (index.isValid() ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

// Always returns false, so callers can return its result directly.
bool BaseCodeModel::refuse(const QString& text)
{
    ui::messageBox(m_messageParent, appTitle(), text, QMessageBox::NoIcon);
    return false;
}

bool BaseCodeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // rowCount() counts the placeholder, so an edit of that row gets through.
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    const QString name = value.toString().trimmed();
    const bool adding = index.row() == int(m_rows.size());
    if (name.isEmpty())
        // A new row left empty stays unsaved; a stored name is never blanked.
        return adding ? false : refuse(m_table.title + QStringLiteral("不能为空"));
    const QString refusal = textRefusal(name, m_table.title, m_table.maxBytes);
    if (!refusal.isEmpty())
        return refuse(refusal);
    try {
        if (adding) {
            const qint64 id = addBaseCode(m_conn, m_table, name);
            // The stored row takes over the placeholder's index, so the row count stays the same
            // and dataChanged is the only signal needed.
            m_rows.push_back({id, name});
            m_newRow = false;
        } else {
            BaseCodeRow& r = m_rows[size_t(index.row())];
            // An unchanged name ends here without a database call, dataChanged or m_changed.
            if (r.name == name)
                return true;
            renameBaseCode(m_conn, m_table, r.id, name);
            r.name = name;
        }
    } catch (const CodeRefusal& e) {
        return refuse(e.message());
    } catch (const std::exception& e) {
        showError(e, m_messageParent);
        return false;
    }
    Q_EMIT dataChanged(index, index);
    if (m_changed)
        m_changed();
    return true;
}

void BaseCodeView::commitOpenEditor()
{
    // Pushes the open editor's text into the model through setData, then closes the editor.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

} // namespace crm::client::centre
