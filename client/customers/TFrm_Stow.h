#pragma once

#include "client/core/Pickers.h"
#include "client/core/SessionContext.h"
#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace crm::ui {
class DataGrid;
}

namespace crm::client {

// "收藏夹管理": the favourite folders. Managing adds, renames and deletes them (a super
// administrator sees every user's); picking (选定 shown) lists the user's own folders and
// returns the chosen one.
class TFrm_Stow : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Browse, Adding = 1, Editing = 2 };

    TFrm_Stow(db::Connection& conn, const SessionContext& session, QWidget* parent = nullptr);
    ~TFrm_Stow() override;

    void setPicking(bool picking);
    // Lists the folders and fills the user list; failures propagate.
    void prepare();

    Mode mode() const { return m_mode; }
    PickedFolder picked() const { return m_picked; }
    ui::DataGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void addFolder();    // "   增加  "
    void editFolder();   // "编辑"
    void deleteFolder(); // "删除"
    void save();         // "保存"
    void cancelEdit();   // "取消"
    void pick();         // "选定", double click while picking

private:
    void buildLayout();
    void reload(qint64 keepId);
    void rowChanged();
    void setEditing(Mode mode);
    void message(const QString& text);
    bool superAdmin() const;
    qint64 currentId() const;

    db::Connection& m_conn;
    const SessionContext& m_session;
    db::Dataset m_folders;
    bool m_picking = false;
    Mode m_mode = Mode::Browse;
    PickedFolder m_picked;

    QLineEdit* m_name;
    QComboBox* m_user;
    QLineEdit* m_remark;
    ui::DataGrid* m_grid;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_select;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_exit;
};

} // namespace crm::client
