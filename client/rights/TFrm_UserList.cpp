/*
 * Shows the accounts and the roles on two tabs and starts the rights editor to add, edit, or
 * delete accounts and to edit role rights. prepare() must run before the window is shown: it opens
 * a connection of the window's own, copied from the main one's settings, on which both lists are
 * read. Deletes and the editor use the main connection. Each list item keeps its row's id in
 * column 0 under kIdRole. The role list is only read when its tab is shown, and the user list is
 * reread after the editor saves, through a callback.
 */
#include "client/rights/TFrm_UserList.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/rights/RightsStore.h"
#include "client/rights/RoleRules.h"
#include "client/rights/TFrm_UserRight.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// UserID for account items and PartID for role items, stored on column 0.
constexpr int kIdRole = Qt::UserRole;
// Whether the account's IsUser field is 1.
constexpr int kActiveRole = Qt::UserRole + 1;

void message(QWidget* parent, const QString& text)
{
    ui::messageBox(parent, appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

// A small figure: green for an active account, grey for a disabled one.
QIcon accountIcon(bool active)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = active ? QColor(0x2e, 0x9d, 0x3a) : QColor(0x99, 0x99, 0x99);
    p.setPen(c.darker(130));
    p.setBrush(c);
    // Head and body of the figure; a disabled account also gets a red slash across it.
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.drawRoundedRect(QRectF(2.5, 8, 11, 7), 3, 3);
    if (!active) {
        p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
    return QIcon(pm);
}

// A flat, single-selection list with three columns: number, name, and description.
QTreeWidget* listView(const char* name, const QStringList& titles, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(3);
    list->setHeaderLabels(titles);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    list->setColumnWidth(0, 60);
    list->setColumnWidth(1, 140);
    return list;
}

} // namespace

// The four buttons stay null until buildLayout creates them, so the connections below must follow
// that call.
TFrm_UserList::TFrm_UserList(db::Connection& conn, SessionContext& session, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_session(session), m_industry(industryCode()),
      m_tabs(new QTabWidget(this)),
      m_users(listView(
          "ListView_User",
          {QStringLiteral("编号"), QStringLiteral("用户姓名"), QStringLiteral("用户描述")}, this)),
      m_roles(listView(
          "ListView_Part",
          {QStringLiteral("编号"), QStringLiteral("角色名称"), QStringLiteral("角色描述")}, this)),
      m_delete(nullptr), m_new(nullptr), m_edit(nullptr), m_exit(nullptr),
      m_refresh(new QAction(QStringLiteral("刷新"), this))
{
    setObjectName(QStringLiteral("Frm_UserList"));
    setWindowTitle(QStringLiteral("操作权限管理"));
    buildLayout();

    connect(m_tabs, &QTabWidget::currentChanged, this, &TFrm_UserList::tabChanged);
    connect(m_delete, &QPushButton::clicked, this, &TFrm_UserList::deleteUser);
    connect(m_new, &QPushButton::clicked, this, &TFrm_UserList::newUser);
    connect(m_edit, &QPushButton::clicked, this, &TFrm_UserList::modify);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    // Errors from the refresh action are shown here, because a slot has no caller to pass them on
    // to.
    connect(m_refresh, &QAction::triggered, this, [this] {
        try {
            reloadUsers();
        } catch (const std::exception& e) {
            showError(e, this);
        }
    });
    // A double-click on either list goes to modify, which decides by the current tab which list it
    // reads.
    connect(m_users, &QTreeWidget::itemDoubleClicked, this, &TFrm_UserList::modify);
    connect(m_roles, &QTreeWidget::itemDoubleClicked, this, &TFrm_UserList::modify);
}

TFrm_UserList::~TFrm_UserList() = default;

void TFrm_UserList::buildLayout()
{
    setFixedSize(430, 340);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    auto* userPage = new QWidget;
    userPage->setObjectName(QStringLiteral("Tab_User"));
    (new QVBoxLayout(userPage))->addWidget(m_users);
    auto* rolePage = new QWidget;
    rolePage->setObjectName(QStringLiteral("Tab_Part"));
    (new QVBoxLayout(rolePage))->addWidget(m_roles);
    m_tabs->addTab(userPage, QStringLiteral("用户列表"));
    m_tabs->addTab(rolePage, QStringLiteral("角色列表"));

    // Enter opens the selected entry for editing; it never deletes.
    ui::ButtonRow buttons;
    m_delete = buttons.add(QStringLiteral("Btn_Delete"), QStringLiteral("删除&D"),
                           ui::ButtonRole::Destructive, this);
    m_new = buttons.add(QStringLiteral("Btn_New"), QStringLiteral("新建&A"), ui::ButtonRole::Normal,
                        this);
    m_edit = buttons.add(QStringLiteral("Btn_Edit"), QStringLiteral("修改&E"),
                         ui::ButtonRole::Default, this);
    m_exit = buttons.add(QStringLiteral("Btn_Exit"), QStringLiteral("退出&Q"),
                         ui::ButtonRole::Normal, this);
    m_refresh->setObjectName(QStringLiteral("Act_Refresh"));
    // Only the user list has a context menu, and its only entry is 刷新.
    m_users->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_users->addAction(m_refresh);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);
    outer->addLayout(buttons.layout());
}

// A failing prepare shows its error and returns Rejected without opening the window.
int TFrm_UserList::showModal(db::Connection& conn, SessionContext& session, QWidget* parent)
{
    TFrm_UserList window(conn, session, parent);
    try {
        window.prepare();
    } catch (const std::exception& e) {
        showError(e, parent);
        return QDialog::Rejected;
    }
    return ui::dialogs().exec(window);
}

void TFrm_UserList::prepare()
{
    // The own connection is opened once; a later prepare reuses it and only refills the list.
    if (!m_own.isOpen()) {
        QString error;
        if (!m_own.open(m_conn.settings(), &error))
            throw db::DbError(error);
        m_accounts.setConnection(&m_own);
        m_parts.setConnection(&m_own);
    }
    // Selects the user tab before the user list is read again.
    m_tabs->setCurrentIndex(0);
    reloadUsers();
}

bool TFrm_UserList::onUserTab() const
{
    return m_tabs->currentIndex() == 0;
}

void TFrm_UserList::reloadUsers()
{
    // The selected account's id is kept so that the same account is selected again after the
    // refill; -1 stands for no selection.
    const QTreeWidgetItem* current = m_users->currentItem();
    const qint64 keep = current ? current->data(0, kIdRole).toLongLong() : -1;
    m_users->clear();
    OpenSql(QStringLiteral("select * from Admin order by UserID"), m_accounts);
    for (m_accounts.first(); !m_accounts.eof(); m_accounts.next()) {
        // recNo() counts from 1 and the row index from 0. Columns 0 and 1 are taken by position,
        // so the list shows the first two columns of Admin as they come from "select *".
        const int row = m_accounts.recNo() - 1;
        const qint64 id = m_accounts.valueAt(row, 0).toLongLong();
        const bool active = m_accounts.field(QStringLiteral("IsUser")).toInt() == 1;
        auto* item = new QTreeWidgetItem(
            m_users, QStringList{m_accounts.textAt(row, 0), m_accounts.textAt(row, 1),
                                 m_accounts.fieldText(QStringLiteral("Remark"))});
        item->setIcon(0, accountIcon(active));
        item->setData(0, kIdRole, id);
        item->setData(0, kActiveRole, active);
        if (id == keep)
            m_users->setCurrentItem(item);
    }
}

void TFrm_UserList::fillRoles()
{
    m_roles->clear();
    // Role items get an empty description column.
    OpenSql(QStringLiteral("select * from T_Part order by PartID"), m_parts);
    for (m_parts.first(); !m_parts.eof(); m_parts.next()) {
        auto* item = new QTreeWidgetItem(
            m_roles, QStringList{m_parts.fieldText(QStringLiteral("PartID")),
                                 m_parts.fieldText(QStringLiteral("PartName")), QString()});
        item->setData(0, kIdRole, m_parts.field(QStringLiteral("PartID")).toLongLong());
    }
}

void TFrm_UserList::tabChanged()
{
    // 新建 and 删除 only apply to accounts. The roles are not read before prepare has opened the own
    // connection, which also covers tab changes while the tabs are being added.
    const bool users = onUserTab();
    m_new->setVisible(users);
    m_delete->setVisible(users);
    if (!users && m_own.isOpen()) {
        try {
            fillRoles();
        } catch (const std::exception& e) {
            showError(e, this);
        }
    }
}

// The editor works on the main connection. Its callback rereads the user list after each save, and
// a failing prepare shows the error instead of opening the editor.
void TFrm_UserList::openEditor(const QString& mode, bool adding, qint64 id)
{
    TFrm_UserRight editor(m_conn, m_session, this);
    editor.setIndustryCode(m_industry);
    editor.setUserListChanged([this] { reloadUsers(); });
    try {
        editor.prepare(mode, adding, id);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    ui::dialogs().exec(editor);
}

void TFrm_UserList::newUser()
{
    if (onUserTab())
        openEditor(QStringLiteral("User"), true, 0);
}

// Read on the own connection; an unknown name gives an empty role.
QString TFrm_UserList::accountRole(const QString& userName)
{
    db::Dataset account(&m_own);
    OpenSql(QStringLiteral("select * from Admin where UserName=") + sql::q(userName), account);
    return account.isEmpty() ? QString() : account.fieldText(QStringLiteral("PartName"));
}

// On the user tab the checks run in this order: the built-in account is refused, then the role
// rule, then the editor opens. On the role tab only a super administrator may open the role's
// rights.
void TFrm_UserList::modify()
{
    try {
        if (onUserTab()) {
            const QTreeWidgetItem* item = m_users->currentItem();
            if (!item)
                return;
            const QString name = item->text(1).trimmed();
            if (isBuiltInAccount(name)) {
                message(this, QStringLiteral("此用户为系统专用用户，不能被编辑！"));
                return;
            }
            if (!roles::mayEditUserOfRole(m_session.roleName, accountRole(name))) {
                message(this, QStringLiteral("你没有权限修改该用户！"));
                return;
            }
            openEditor(QStringLiteral("User"), false, item->data(0, kIdRole).toLongLong());
        } else {
            const QTreeWidgetItem* item = m_roles->currentItem();
            if (!item)
                return;
            if (!m_session.isSuperAdmin()) {
                message(this, QStringLiteral("你没有权限修改角色的权限！"));
                return;
            }
            openEditor(QStringLiteral("Part"), false, item->data(0, kIdRole).toLongLong());
        }
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_UserList::deleteUser()
{
    // Deleting only applies on the user tab, and only with a selected entry.
    QTreeWidgetItem* item = onUserTab() ? m_users->currentItem() : nullptr;
    if (!item)
        return;
    if (!ui::confirmDestructive(this, QStringLiteral("警告"),
                                QStringLiteral("您确认要删除该用户吗？"), QMessageBox::Information))
        return;
    const qint64 id = item->data(0, kIdRole).toLongLong();
    const QString name = item->text(1).trimmed();
    // The account with UserID 1 is refused as well as the built-in name, and both checks come
    // after the confirmation.
    if (id == 1 || isBuiltInAccount(name)) {
        ui::messageBox(this, QStringLiteral("警告"), QStringLiteral("这是系统管理员帐号，不能删除"),
                       QMessageBox::Information);
        return;
    }
    try {
        // Deleting is editing too: nobody removes an account above the own role.
        if (!roles::mayEditUserOfRole(m_session.roleName, accountRole(name))) {
            message(this, QStringLiteral("你没有权限删除该用户！"));
            return;
        }
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    // The item leaves the list before the database delete; if the delete fails, the list is
    // reread.
    delete item;
    try {
        rights::deleteAccount(m_conn, id);
    } catch (const std::exception&) {
        message(this, QStringLiteral("删除用户失败!"));
        try {
            reloadUsers(); // the removed entry comes back
        } catch (const std::exception& e) {
            showError(e, this);
        }
        return;
    }
    // Told after the commit, so that no lock is held while the message waits.
    message(this, QStringLiteral("删除用户成功!"));
}

} // namespace crm::client
