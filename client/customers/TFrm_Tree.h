#pragma once

#include "client/core/Pickers.h"
#include "client/core/SessionContext.h"
#include "client/customers/GroupStore.h"
#include "client/customers/GroupTree.h"
#include "common/db/Connection.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace crm::client {

// "客户分组管理": the customer groups under their project groups. Managing adds, edits and
// deletes groups; picking (选定 shown, the editing buttons hidden) returns the chosen group,
// which the caller writes into its own fields.
class TFrm_Tree : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Browse, Adding, Editing };

    // projectFilter: the main window's project-group selection (empty: every project group).
    TFrm_Tree(db::Connection& conn, const SessionContext& session, const QString& projectFilter,
              QWidget* parent = nullptr);

    void setPicking(bool picking);
    // Fills the project list and builds the tree; failures propagate.
    void prepare();

    Mode mode() const { return m_mode; }
    bool changed() const { return m_changed; } // a group was saved or deleted
    PickedGroup picked() const { return m_picked; }

public Q_SLOTS:
    void addGroup();    // "  添加  "
    void editGroup();   // "编辑"
    void deleteGroup(); // "删除"
    void refresh();     // "刷新"
    void pick();        // "选定"
    void save();        // "保存(&S)"
    void cancelEdit();  // "取消(&C)"

private:
    void buildLayout();
    void buildTree();
    void nodeSelected(QTreeWidgetItem* node);
    void setEditing(Mode mode);
    void message(const QString& text);
    // A group that changes its project group takes its child groups and their customers along:
    // says how many and asks. False when it may not move or the user declined.
    bool confirmMove(const groups::GroupValues& values, const GroupNodeInfo& selected);
    QTreeWidgetItem* placeNewGroup(const GroupEntry& group, const QString& project);

    db::Connection& m_conn;
    const SessionContext& m_session;
    QString m_projectFilter;
    bool m_picking = false;
    bool m_changed = false;
    Mode m_mode = Mode::Browse;
    PickedGroup m_picked;

    QTreeWidget* m_tree;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QComboBox* m_project;
    QLineEdit* m_limit;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_refresh;
    QPushButton* m_select;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_exit;
};

} // namespace crm::client
