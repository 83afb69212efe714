#pragma once

#include "client/centre/CodeStore.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>
#include <vector>

namespace crm::client::centre {

// One name table as an editable one-column list. An edited cell is written at once by the
// row's key, trimmed; a name that cannot be stored is refused with a message and the cell
// keeps its stored text. A new row exists only on screen until a name is typed into it.
class BaseCodeModel : public QAbstractTableModel
{
public:
    BaseCodeModel(db::Connection& conn, BaseCodeTable table, QWidget* messageParent,
                  QObject* parent = nullptr);

    const BaseCodeTable& table() const { return m_table; }
    void reload(); // failures propagate
    bool loaded() const { return m_loaded; }
    const std::vector<BaseCodeRow>& rows() const { return m_rows; }
    qint64 idAt(int row) const; // 0 for the new row

    // 添加: the empty new row at the end (one at most); its row number.
    int appendNewRow();
    bool hasNewRow() const { return m_newRow; }
    void dropNewRow(); // when left empty
    // Deletes the row by its key (the new row only from the screen). A refusal (a project group
    // still in use) is shown and answers false; other failures propagate.
    bool deleteRow(int row);

    // Told after every write, so the window knows the table changed.
    void setChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool refuse(const QString& text);

    db::Connection& m_conn;
    BaseCodeTable m_table;
    QWidget* m_messageParent;
    std::vector<BaseCodeRow> m_rows;
    bool m_newRow = false;
    bool m_loaded = false;
    std::function<void()> m_changed;
};

// The page's grid: an open cell editor can be committed before the page or window changes.
class BaseCodeView : public QTableView
{
public:
    using QTableView::QTableView;
    void commitOpenEditor();
};

} // namespace crm::client::centre
