/*
 * A dialog over the customer group tree that edits groups or, after setPicking(true), returns one
 * as a PickedGroup. prepare fills the project list and calls buildTree, which loads the nodes
 * through loadGroupTree, limited by the project filter and the session's super-admin flag and
 * categories. groupNodeInfo reports each node's kind, such as Root or Group, together with its
 * values. In Browse mode nodeSelected copies those values into the side panel. addGroup,
 * editGroup, save and deleteGroup write through the groups store functions, which report rule
 * failures as text. m_changed records that at least one write succeeded.
 */
#include "client/customers/TFrm_Tree.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/Lookups.h"
#include "client/customers/GroupStore.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace crm::client {

namespace {

using Kind = GroupNodeInfo::Kind;

// Each level adds two digits to a group code, so the code field's limit is twice kGroupLevels.
// With the six levels the panel hint names, that is 12 characters.
constexpr int kCodeDigits = 2 * kGroupLevels;

} // namespace

TFrm_Tree::TFrm_Tree(db::Connection& conn, const SessionContext& session,
                     const QString& projectFilter, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_session(session), m_projectFilter(projectFilter),
      m_tree(ui::named(new QTreeWidget(this), QStringLiteral("TreeView1"))),
      m_code(ui::lineEdit(QStringLiteral("E_Code"), this)),
      m_name(ui::lineEdit(QStringLiteral("E_Name"), this)),
      m_project(ui::comboBox(QStringLiteral("C_Project"), false, this)),
      m_limit(ui::lineEdit(QStringLiteral("E_Limitday"), this))
{
    setObjectName(QStringLiteral("Frm_Tree"));
    setWindowTitle(QStringLiteral("客户分组管理"));
    buildLayout();
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { nodeSelected(node); });
    // The clicked node is made current first, so pick or editGroup works on it rather than on an
    // older selection.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) {
        if (node)
            m_tree->setCurrentItem(node);
        if (m_picking)
            pick();
        else
            editGroup();
    });
    connect(m_add, &QPushButton::clicked, this, &TFrm_Tree::addGroup);
    connect(m_edit, &QPushButton::clicked, this, &TFrm_Tree::editGroup);
    connect(m_delete, &QPushButton::clicked, this, &TFrm_Tree::deleteGroup);
    connect(m_refresh, &QPushButton::clicked, this, &TFrm_Tree::refresh);
    connect(m_select, &QPushButton::clicked, this, &TFrm_Tree::pick);
    connect(m_save, &QPushButton::clicked, this, &TFrm_Tree::save);
    connect(m_cancel, &QPushButton::clicked, this, &TFrm_Tree::cancelEdit);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Tree::buildLayout()
{
    setFixedSize(620, 440);
    m_tree->setHeaderHidden(true);
    m_code->setMaxLength(kCodeDigits);
    m_limit->setToolTip(QStringLiteral("=0：默认联系周期，>0：特殊联系周期，-1：无周期限制"));
    m_limit->setText(QStringLiteral("0"));

    ui::ButtonRow tools;
    m_add = tools.add(QStringLiteral("Btn_Add"), QStringLiteral("  添加  "), ui::ButtonRole::Normal,
                      this);
    m_edit =
        tools.add(QStringLiteral("Btn_Edit"), QStringLiteral("编辑"), ui::ButtonRole::Normal, this);
    m_delete = tools.add(QStringLiteral("Btn_Delete"), QStringLiteral("删除"),
                         ui::ButtonRole::Destructive, this);
    m_refresh = tools.add(QStringLiteral("Btn_Refresh"), QStringLiteral("刷新"),
                          ui::ButtonRole::Normal, this);
    m_select = tools.add(QStringLiteral("Btn_Select"), QStringLiteral("选定"),
                         ui::ButtonRole::Normal, this);
    m_exit =
        tools.add(QStringLiteral("Btn_Exit"), QStringLiteral("退出"), ui::ButtonRole::Normal, this);
    m_select->setVisible(false);

    ui::ButtonRow editing;
    m_save = editing.add(QStringLiteral("Btn_Save"), QStringLiteral("保存(&S)"),
                         ui::ButtonRole::Default, this);
    m_cancel = editing.add(QStringLiteral("Btn_Cancel"), QStringLiteral("取消(&C)"),
                           ui::ButtonRole::Normal, this);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel_Edit"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(ui::formRows({{QStringLiteral("编码:"), m_code},
                                         {QStringLiteral("名称:"), m_name},
                                         {QStringLiteral("项目名称:"), m_project},
                                         {QStringLiteral("联系周期:"), m_limit}}));
    auto* hint = new QLabel(QStringLiteral("编码每级两位数字，最多六级；联系周期：0 按系统默认，"
                                           "大于 0 为天数，-1 不限。"),
                            panel);
    hint->setWordWrap(true);
    panelLayout->addWidget(hint);
    panelLayout->addStretch();
    panelLayout->addLayout(editing.layout());
    panel->setFixedWidth(280);

    auto* body = new QHBoxLayout;
    body->addWidget(m_tree, 1);
    body->addWidget(panel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(tools.layout());
    outer->addLayout(body, 1);
    setEditing(Mode::Browse);
}

// Picking hides every editing button and shows only 选定.
void TFrm_Tree::setPicking(bool picking)
{
    m_picking = picking;
    m_select->setVisible(picking);
    m_add->setVisible(!picking);
    m_edit->setVisible(!picking);
    m_delete->setVisible(!picking);
    m_save->setVisible(!picking);
    m_cancel->setVisible(!picking);
}

// The project index is set to -1 so that no project is shown until a node is selected.
void TFrm_Tree::prepare()
{
    m_code->clear();
    m_name->clear();
    m_limit->setText(QStringLiteral("0"));
    m_project->clear();
    m_project->addItems(lookups::projectGroups(m_conn));
    m_project->setCurrentIndex(-1);
    buildTree();
}

void TFrm_Tree::buildTree()
{
    // The scope sets which nodes are loaded: the project filter from the constructor, plus the
    // session's super-admin flag and operable categories.
    const GroupTreeScope scope{m_projectFilter, m_session.isSuperAdmin(),
                               m_session.operableCategories};
    fillGroupTree(*m_tree, loadGroupTree(m_conn, scope));
    // A double click on the root runs 编辑 or 选定 (which refuse it); it must not fold the tree.
    holdRootsOpen(*m_tree);
}

void TFrm_Tree::message(const QString& text)
{
    ui::messageBox(this, appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

void TFrm_Tree::nodeSelected(QTreeWidgetItem* node)
{
    // While adding or editing, the panel holds the user's input and must not follow the tree.
    if (m_mode != Mode::Browse)
        return;
    const GroupNodeInfo info = groupNodeInfo(node);
    m_code->setText(info.code);
    m_name->setText(info.name);
    // Only group nodes have a contact period of their own; other kinds show 0.
    m_limit->setText(QString::number(info.kind == Kind::Group ? info.limitDay : 0));
    // The root shows no project. Other nodes show their project, or -1 if the list lacks that
    // project.
    m_project->setCurrentIndex(info.kind == Kind::Root ? -1 : m_project->findText(info.project));
    if (m_project->currentIndex() < 0 && !info.project.isEmpty() && info.kind != Kind::Root) {
        m_project->addItem(info.project); // a project group renamed since the list was read
        m_project->setCurrentIndex(m_project->count() - 1);
    }
}

void TFrm_Tree::setEditing(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browse;
    m_add->setEnabled(!editing);
    m_edit->setEnabled(!editing);
    m_delete->setEnabled(!editing);
    m_refresh->setEnabled(!editing);
    m_select->setEnabled(!editing);
    m_tree->setEnabled(!editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    // The code can be typed only while adding. An edit keeps the code, which save uses to find the
    // group.
    m_code->setEnabled(mode == Mode::Adding);
    m_name->setEnabled(editing);
    m_limit->setEnabled(editing);
    m_project->setEnabled(editing);
}

// The project shown in the panel comes from the selected node, so an empty one (for example with
// the root selected) refuses to add. The code keeps the selected node's code with the cursor at
// its end. Selecting group 01 therefore leaves "01", ready to be extended to "0102".
void TFrm_Tree::addGroup()
{
    if (m_project->currentText().trimmed().isEmpty()) {
        message(QStringLiteral("请先在分类树别选中上级节点！"));
        return;
    }
    setEditing(Mode::Adding);
    m_name->clear();
    m_limit->setText(QStringLiteral("0"));
    m_code->setFocus();
    m_code->end(false);
}

void TFrm_Tree::editGroup()
{
    if (groupNodeInfo(m_tree->currentItem()).kind != Kind::Group) {
        message(QStringLiteral("请选定一个客户分组节点！"));
        return;
    }
    setEditing(Mode::Editing);
    m_name->setFocus();
}

void TFrm_Tree::deleteGroup()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    const GroupNodeInfo info = groupNodeInfo(node);
    if (info.kind != Kind::Group) {
        message(QStringLiteral("请选定一个客户分组节点！"));
        return;
    }
    // A node with children is refused here, before the question is asked, using the store's own
    // refusal text.
    if (node->childCount() > 0) {
        message(groups::deleteRefusal(groups::DeleteOutcome::HasChildren));
        return;
    }
    // Only an Ok answer continues to the delete.
    if (ui::ShowMsg(QStringLiteral("你真的要删除所选择的目录吗？"), ui::MsgQuestion, this,
                    QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    groups::DeleteOutcome outcome;
    try {
        outcome = groups::deleteGroup(m_conn, info.code);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    if (outcome != groups::DeleteOutcome::Deleted) {
        message(groups::deleteRefusal(outcome));
        return;
    }
    // Records that a write succeeded, for callers that read m_changed.
    m_changed = true;
    delete node; // the tree selects a neighbour, which fills the panel
    message(QStringLiteral("客户分组") + info.code + info.name + QStringLiteral("删除成功！"));
}

void TFrm_Tree::refresh()
{
    try {
        buildTree();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Tree::pick()
{
    const GroupNodeInfo info = groupNodeInfo(m_tree->currentItem());
    if (info.kind != Kind::Group) {
        message(QStringLiteral("请选定一个客户分组节点！"));
        return;
    }
    m_picked = PickedGroup{info.code, info.name, info.project};
    accept();
}

// A level-1 group goes under its project node. A deeper group goes under the group whose code is
// its own without the last two digits, so 010203 goes under 0102. If no such node is found, the
// current item is used; with neither, nothing is added and null is returned.
QTreeWidgetItem* TFrm_Tree::placeNewGroup(const GroupEntry& group, const QString& project)
{
    QTreeWidgetItem* parent = group.level == 1
                                  ? findProjectNode(*m_tree, project)
                                  : findGroupNode(*m_tree, project, group.code.chopped(2));
    if (!parent)
        parent = m_tree->currentItem();
    if (!parent)
        return nullptr;
    QTreeWidgetItem* node = addGroupNode(parent, group, project);
    parent->setExpanded(true);
    return node;
}

void TFrm_Tree::save()
{
    const groups::GroupValues values{m_code->text(), m_name->text(), m_project->currentText(),
                                     m_limit->text()};
    // The selection is read before the write. An add passes its code to addGroup, and an edit
    // compares its project in confirmMove.
    const GroupNodeInfo selected = groupNodeInfo(m_tree->currentItem());
    // Only an edit can change a group's project, so only an edit asks for confirmation of a move.
    if (m_mode == Mode::Editing && !confirmMove(values, selected))
        return;
    QString refused;
    try {
        refused = m_mode == Mode::Adding ? groups::addGroup(m_conn, values, selected.code)
                                         : groups::updateGroup(m_conn, values);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    if (!refused.isEmpty()) {
        message(refused);
        return;
    }
    // The tree entry is rebuilt from the trimmed input. A limit that is not a number becomes 0
    // through toInt.
    GroupEntry group;
    group.code = values.code.trimmed();
    group.name = values.name.trimmed();
    group.limitDay = values.limitDay.trimmed().toInt();
    group.level = groupLevel(group.code);
    const QString project = values.project.trimmed();
    // The mode is kept here because setEditing resets it to Browse just below.
    const Mode was = m_mode;
    m_changed = true;
    // Browse is set before the tree changes. Then nodeSelected, which runs on a current-item
    // change and ignores other modes, fills the panel.
    setEditing(Mode::Browse);
    QTreeWidgetItem* node = nullptr;
    if (was == Mode::Adding) {
        node = placeNewGroup(group, project);
    } else {
        refresh(); // a move to another project takes the child groups along
        // After the rebuild, the edited group is found again by project and code.
        node = findGroupNode(*m_tree, project, group.code);
    }
    // Every ancestor is expanded so the saved node is visible.
    for (QTreeWidgetItem* up = node ? node->parent() : nullptr; up; up = up->parent())
        up->setExpanded(true);
    if (node)
        m_tree->setCurrentItem(node);
    // Called directly because the current item may not have changed, in which case no signal
    // refills the panel.
    nodeSelected(m_tree->currentItem());
}

// Returns true without asking when the new project is empty or the same as the selected node's.
// Otherwise the store may refuse the move. If it does not, the child groups and customers that
// would move are counted and the user must answer Ok.
bool TFrm_Tree::confirmMove(const groups::GroupValues& values, const GroupNodeInfo& selected)
{
    const QString project = values.project.trimmed();
    if (project.isEmpty() || project == selected.project)
        return true;
    QString refused;
    groups::GroupMove move;
    try {
        refused = groups::moveRefusal(m_conn, values);
        if (refused.isEmpty())
            move = groups::groupMove(m_conn, values.code);
    } catch (const std::exception& e) {
        showError(e, this);
        return false;
    }
    if (!refused.isEmpty()) {
        message(refused);
        return false;
    }
    QString what = QStringLiteral("客户分组“%1-%2”").arg(selected.code, selected.name);
    // The child-group phrase is added only when at least one child group moves along.
    if (move.childGroups > 0)
        what += QStringLiteral("和它的 %1 个下级分组").arg(move.childGroups);
    const QString text =
        QStringLiteral("%1将移到项目组“%2”，其中的 %3 个客户（含回收站中的）也一起移过去。"
                       "确定要移动吗？")
            .arg(what, project, QString::number(move.customers));
    return ui::ShowMsg(text, ui::MsgQuestion, this, QMessageBox::Cancel) == QMessageBox::Ok;
}

// The panel is restored from the current node, discarding the user's input.
void TFrm_Tree::cancelEdit()
{
    setEditing(Mode::Browse);
    nodeSelected(m_tree->currentItem());
}

} // namespace crm::client
