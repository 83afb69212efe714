/*
 * Edits one account or one role's rights, chosen by the mode passed to prepare(), which also shows
 * only that mode's tabs. In account mode a FormBinder loads and validates the fields listed in
 * accountBindings. The rights grid shows only the rows of the window's product line, and the group
 * trees show the account's Limits and AllLimits. Choosing a role loads its default rights into
 * m_roleRights; on 保存 these replace every right of the account, otherwise only the rows changed in
 * the grid are updated. m_loading counts nested loading steps, during which a role change does not
 * count as a user's choice. Saving goes through the rights:: functions and shows any error.
 */
#include "client/rights/TFrm_UserRight.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/Lookups.h"
#include "client/rights/CategoryTree.h"
#include "client/rights/RoleRules.h"
#include "common/Passwords.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace crm::client {

namespace {

void message(QWidget* parent, const QString& text)
{
    ui::messageBox(parent, appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

// A grid with the function name in a stretching column 0 and the check box in a fixed 60-pixel
// column 1, one selectable row at a time.
QTableView* rightsGrid(const QString& name, RightsModel* model, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    grid->setColumnWidth(1, 60);
    return grid;
}

QTreeWidget* categoryTree(const QString& name, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    return tree;
}

// The caption is taken as UTF-8, so Chinese literals can be passed.
QPushButton* rowButton(ui::ButtonRow& row, const char* name, const char* caption)
{
    return row.add(QString::fromLatin1(name), QString::fromUtf8(caption));
}

} // namespace

// collectAccount reads these entries by position, 0 to 5, so reordering or inserting entries
// changes which value lands in which account field. The table is built once, on first use.
const ui::BindingTable& TFrm_UserRight::accountBindings()
{
    using ui::BindKind;
    static const ui::BindingTable table{
        {QStringLiteral("Edit_UserName"), QStringLiteral("UserName"), BindKind::Text, 50,
         QStringLiteral("操作员姓名")},
        {QStringLiteral("Combo_Part"), QStringLiteral("PartName"), BindKind::Code, 50,
         QStringLiteral("角色")},
        {QStringLiteral("Combo_Project"), QStringLiteral("F_Project"), BindKind::Code, 50,
         QStringLiteral("项目组")},
        {QStringLiteral("Edit_Remark"), QStringLiteral("Remark"), BindKind::Text, 200,
         QStringLiteral("描述")},
        {QStringLiteral("chk_ProjectFlag"), QStringLiteral("F_ProjectFlag"), BindKind::Bool, 0,
         QStringLiteral("跨项目组")},
        {QStringLiteral("chk_OnlyManaExhibit"), QStringLiteral("F_OnlyManaExhibit"), BindKind::Bool,
         0, QStringLiteral("仅管理展会服务信息")},
    };
    return table;
}

// Several widgets are made without a parent; the layouts and tabs in buildLayout take them over.
TFrm_UserRight::TFrm_UserRight(db::Connection& conn, SessionContext& session, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_session(session), m_industry(industryCode()),
      m_tabs(ui::named(new QTabWidget(this), QStringLiteral("PageControl1"))),
      m_userPage(ui::named(new QWidget, QStringLiteral("Tab_User"))),
      m_userRightPage(ui::named(new QWidget, QStringLiteral("Tab_UserRight"))),
      m_limitsPage(ui::named(new QWidget, QStringLiteral("Tab_Limits"))),
      m_allLimitsPage(ui::named(new QWidget, QStringLiteral("Tab_AllLimits"))),
      m_partPage(ui::named(new QWidget, QStringLiteral("Tab_Part"))),
      m_partRightPage(ui::named(new QWidget, QStringLiteral("Tab_PartRight"))),
      m_name(ui::lineEdit(QStringLiteral("Edit_UserName"))),
      m_password(ui::lineEdit(QStringLiteral("Edit_PassWord"))),
      m_role(ui::comboBox(QStringLiteral("Combo_Part"))),
      m_project(ui::comboBox(QStringLiteral("Combo_Project"))),
      m_remark(ui::lineEdit(QStringLiteral("Edit_Remark"))),
      m_projectFlag(ui::checkBox(QStringLiteral("chk_ProjectFlag"), QStringLiteral("跨项目组"))),
      m_disabled(ui::checkBox(QStringLiteral("chk_IsUser"), QStringLiteral("操作员禁用"))),
      m_onlyExhibit(ui::checkBox(QStringLiteral("chk_OnlyManaExhibit"),
                                 QStringLiteral("仅管理展会服务信息"))),
      m_userGrid(nullptr), m_userRights(new RightsModel(this)),
      m_selectAll(ui::checkBox(QStringLiteral("chk_SelectAll"), QStringLiteral("全选"))),
      m_invert(ui::checkBox(QStringLiteral("chk_Invert"), QStringLiteral("反选"))),
      m_limits(categoryTree(QStringLiteral("CheckTree_Limits"), nullptr)),
      m_allLimits(categoryTree(QStringLiteral("CheckTree_AllLimits"), nullptr)),
      m_partName(ui::lineEdit(QStringLiteral("Edit_PartName"))),
      m_partRemark(ui::lineEdit(QStringLiteral("Edit_PartRemark"))), m_partGrid(nullptr),
      m_partRights(new RightsModel(this)), m_save(nullptr), m_exit(nullptr)
{
    setObjectName(QStringLiteral("Frm_UserRight"));
    setWindowTitle(QStringLiteral("操作员权限设置"));
    // The grids must exist before buildLayout places them on their pages.
    m_userGrid = rightsGrid(QStringLiteral("Grid_UserRight"), m_userRights, this);
    m_partGrid = rightsGrid(QStringLiteral("Grid_PartRight"), m_partRights, this);
    buildLayout();
    // Made once the named widgets belong to the dialog; the table's first entries are those
    // widgets' object names.
    m_binder = std::make_unique<ui::FormBinder>(*this, accountBindings());
    m_binder->setMessageCaption(appTitle());

    // A user grants only what the user holds; the built-in account may toggle everything.
    m_userRights->setGuard(
        [this](const RightRow& row) { return rights::mayGrantRight(m_session, row.number); });

    // The role combo reports each index change to roleChosen, and the event filter watches it for
    // losing focus.
    connect(m_role, &QComboBox::currentIndexChanged, this, &TFrm_UserRight::roleChosen);
    m_role->installEventFilter(this);
    connect(m_selectAll, &QCheckBox::toggled, this, &TFrm_UserRight::selectAllToggled);
    connect(m_invert, &QCheckBox::toggled, this, &TFrm_UserRight::invertToggled);
    connect(m_save, &QPushButton::clicked, this, &TFrm_UserRight::save);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_UserRight::~TFrm_UserRight() = default;

void TFrm_UserRight::buildLayout()
{
    resize(520, 460);
    m_password->setEchoMode(QLineEdit::Password);
    // Not editable, so the combo only holds the listed entries and those setRoleText or
    // setProjectText add.
    m_role->setEditable(false);
    m_project->setEditable(false);
    m_partName->setReadOnly(true);
    m_partRemark->setReadOnly(true); // role descriptions are not written here

    QFormLayout* form = ui::formRows({{QStringLiteral("操作员姓名："), m_name},
                                      {QStringLiteral("密　　码："), m_password},
                                      {QStringLiteral("角　　色："), m_role},
                                      {QStringLiteral("项 目 组："), m_project},
                                      {QStringLiteral("描　　述："), m_remark}});
    auto* userBox = new QVBoxLayout(m_userPage);
    userBox->addLayout(form);
    userBox->addWidget(m_projectFlag);
    userBox->addWidget(m_disabled);
    userBox->addWidget(m_onlyExhibit);
    userBox->addStretch();

    auto* marks = new QHBoxLayout;
    marks->addWidget(m_selectAll);
    marks->addWidget(m_invert);
    marks->addStretch();
    auto* userRightBox = new QVBoxLayout(m_userRightPage);
    userRightBox->addWidget(m_userGrid);
    userRightBox->addLayout(marks);

    (new QVBoxLayout(m_limitsPage))->addWidget(m_limits);
    (new QVBoxLayout(m_allLimitsPage))->addWidget(m_allLimits);

    ui::formRows(
        {{QStringLiteral("角色名称："), m_partName}, {QStringLiteral("角色描述："), m_partRemark}},
        m_partPage);
    (new QVBoxLayout(m_partRightPage))->addWidget(m_partGrid);

    m_tabs->addTab(m_userPage, QStringLiteral("操作员"));
    m_tabs->addTab(m_userRightPage, QStringLiteral("操作员权限"));
    m_tabs->addTab(m_limitsPage, QStringLiteral("可操作个人客户分组"));
    m_tabs->addTab(m_allLimitsPage, QStringLiteral("可看项目组中客户分组"));
    m_tabs->addTab(m_partPage, QStringLiteral("角色"));
    m_tabs->addTab(m_partRightPage, QStringLiteral("角色权限"));

    // Neither button is pressed by Enter: 保存 writes rights, 退出 drops the edits.
    ui::ButtonRow buttons;
    m_save = rowButton(buttons, "Btn_Save", "保存");
    m_exit = rowButton(buttons, "Btn_Exit", "退出");

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);
    outer->addLayout(buttons.layout());
}

int TFrm_UserRight::showModal(db::Connection& conn, SessionContext& session, const QString& mode,
                              bool adding, qint64 id, QWidget* parent,
                              std::function<void()> userListChanged)
{
    TFrm_UserRight window(conn, session, parent);
    window.setUserListChanged(std::move(userListChanged));
    try {
        window.prepare(mode, adding, id);
    } catch (const std::exception& e) {
        showError(e, parent);
        return QDialog::Rejected;
    }
    return ui::dialogs().exec(window);
}

void TFrm_UserRight::prepare(const QString& mode, bool adding, qint64 id)
{
    // Only "Part", in any case, selects role mode; any other text edits an account.
    m_roleMode = mode.compare(QLatin1String("Part"), Qt::CaseInsensitive) == 0;
    m_adding = adding;
    m_id = id;
    // Held for the whole preparation and lowered by the scope guard even when a step throws, so
    // that filling and loading the role combo never runs roleChosen.
    ++m_loading;
    const auto done = qScopeGuard([this] { --m_loading; });

    fillLists();
    // The exhibition option is only shown for the EXPOKIT product line, and 全选 and 反选 only for the
    // built-in account.
    m_onlyExhibit->setVisible(m_industry == QLatin1String("EXPOKIT"));
    const bool admin = m_session.isBuiltInAccount();
    m_selectAll->setVisible(admin);
    m_invert->setVisible(admin);

    for (QWidget* page : {m_userPage, m_userRightPage, m_limitsPage, m_allLimitsPage})
        m_tabs->setTabVisible(m_tabs->indexOf(page), !m_roleMode);
    for (QWidget* page : {m_partPage, m_partRightPage})
        m_tabs->setTabVisible(m_tabs->indexOf(page), m_roleMode);
    m_disabled->setVisible(!m_roleMode);

    if (m_roleMode)
        openRole(id);
    else if (adding)
        openNewUser();
    else
        openUser(id);
}

// Both combos end with no selection, so that nothing looks chosen until a record is loaded.
void TFrm_UserRight::fillLists()
{
    m_role->clear();
    m_project->clear();
    db::Dataset parts(&m_conn);
    OpenSql(QStringLiteral("Select * from T_Part order by PartID"), parts);
    for (parts.first(); !parts.eof(); parts.next())
        m_role->addItem(parts.fieldText(QStringLiteral("PartName")));
    m_project->addItems(lookups::projectGroups(m_conn));
    m_role->setCurrentIndex(-1);
    m_project->setCurrentIndex(-1);
}

// Lists the role rows whose product lines contain the window's line followed by a comma; for
// BASEKIT the pattern is '%BASEKIT,%'. These rows are numbered among themselves, and m_partRights
// has no guard, so every check in the role grid is taken.
void TFrm_UserRight::openRole(qint64 partId)
{
    setWindowTitle(QStringLiteral("角色权限设置"));
    m_tabs->setCurrentWidget(m_partPage);
    db::Dataset part(&m_conn);
    OpenSql(QStringLiteral("select * from T_Part where Partid=") + sql::num(partId), part);
    m_roleName = part.fieldText(QStringLiteral("PartName"));
    m_partName->setText(m_roleName);
    m_partRemark->setText(part.fieldText(QStringLiteral("Remark")));

    db::Dataset rights(&m_conn);
    OpenSql(
        QStringLiteral("select * from T_PartAuthority where F_XTProdKind like %1 and "
                       "PartName=%2 order by F_ID")
            .arg(sql::q(QLatin1Char('%') + m_industry + QStringLiteral(",%")), sql::q(m_roleName)),
        rights);
    std::vector<RightRow> rows;
    for (rights.first(); !rights.eof(); rights.next()) {
        RightRow r;
        r.id = rights.field(QStringLiteral("F_ID")).toLongLong();
        r.function = rights.fieldText(QStringLiteral("FunctionName"));
        r.authority = r.stored = rights.field(QStringLiteral("Authority")).toInt() != 0;
        r.number = int(rows.size()) + 1;
        rows.push_back(r);
    }
    m_partRights->setRows(std::move(rows));
}

// The rights grid stays empty until a role is chosen.
void TFrm_UserRight::openNewUser()
{
    setWindowTitle(QStringLiteral("新增操作员"));
    m_tabs->setCurrentWidget(m_userPage);
    m_binder->clear();
    m_password->clear();
    buildCategoryTree(*m_limits, m_conn);
    buildCategoryTree(*m_allLimits, m_conn);
    m_roleRights.reset();
    m_userRights->setRows({});
}

// The name becomes read-only, and the password field starts empty.
void TFrm_UserRight::openUser(qint64 userId)
{
    setWindowTitle(QStringLiteral("编辑操作员"));
    m_tabs->setCurrentWidget(m_userPage);
    db::Dataset account(&m_conn);
    OpenSql(QStringLiteral("Select * from Admin where Userid=") + sql::num(userId), account);
    m_accountName = account.fieldText(QStringLiteral("UserName")).trimmed();
    m_roleName = account.fieldText(QStringLiteral("PartName"));
    m_binder->load(account);
    m_name->setReadOnly(true);
    // The stored value is a hash: the field starts empty and a typed text replaces it.
    m_password->clear();
    m_password->setPlaceholderText(QStringLiteral("不修改请留空"));
    m_disabled->setChecked(account.field(QStringLiteral("IsUser")).toInt() != 1);

    // A failure here is ignored and loading goes on.
    try {
        rights::addMissingRoleFunctions(m_conn, m_accountName, m_roleName);
    } catch (const db::DbError&) {
        // Not needed to edit the account; the grid does not list these rows anyway.
    }

    // Reset before showUserRights, so that the grid shows the stored rows and not a role's
    // defaults.
    m_roleRights.reset();
    showUserRights();
    buildCategoryTree(*m_limits, m_conn);
    buildCategoryTree(*m_allLimits, m_conn);
    // The trees are built first and then checked from the account's stored rows.
    checkCategoryTree(*m_limits, m_conn, QStringLiteral("Limits"), m_accountName);
    checkCategoryTree(*m_allLimits, m_conn, QStringLiteral("ALLLimits"), m_accountName);
}

// Numbers every row of the account in identity order before filtering, so a listed row keeps its
// overall number. For example, with rows A (BASEKIT), B (EXPOKIT), and C (BASEKIT) and the line
// BASEKIT, the grid shows A as 1 and C as 3.
std::vector<RightRow> TFrm_UserRight::readUserRights()
{
    // Every row counts for the numbering; the grid lists those of this product line.
    db::Dataset all(&m_conn);
    OpenSql(QStringLiteral("select * from T_UserAuthority where UserName=%1 order by "
                           "UserAuthorityID")
                .arg(sql::q(m_accountName)),
            all);
    std::vector<RightRow> rows;
    for (all.first(); !all.eof(); all.next()) {
        RightRow r;
        r.id = all.field(QStringLiteral("UserAuthorityID")).toLongLong();
        r.function = all.fieldText(QStringLiteral("FunctionName"));
        r.authority = r.stored = all.field(QStringLiteral("Authority")).toInt() != 0;
        r.productLines = all.fieldText(QStringLiteral("F_XTProdKind"));
        r.number = int(rows.size()) + 1;
        rows.push_back(r);
    }
    return listedRows(rows);
}

std::vector<RightRow> TFrm_UserRight::listedRows(const std::vector<RightRow>& all) const
{
    // The comma keeps one line name from matching as the start of a longer one, and the match
    // ignores case.
    const QString line = m_industry + QLatin1Char(',');
    std::vector<RightRow> listed;
    for (const RightRow& r : all)
        if (r.productLines.contains(line, Qt::CaseInsensitive))
            listed.push_back(r);
    return listed;
}

void TFrm_UserRight::showUserRights()
{
    // After a role choice the grid lists that role's defaults; otherwise it lists the stored rows.
    m_userRights->setRows(m_roleRights ? listedRows(*m_roleRights) : readUserRights());
}

// The chosen role's rows with the grid's checks applied: the grid lists only some of them.
std::vector<RightRow> TFrm_UserRight::chosenRoleRights() const
{
    std::vector<RightRow> all = *m_roleRights;
    // A grid row's number is its position plus one in the full list; for example, row number 3
    // writes all[2]. Numbers outside the list are skipped.
    for (const RightRow& r : m_userRights->rows())
        if (r.number >= 1 && size_t(r.number) <= all.size())
            all[size_t(r.number) - 1].authority = r.authority;
    return all;
}

void TFrm_UserRight::setRoleText(const QString& role)
{
    // Raised so that this index change does not run roleChosen. A role missing from the list is
    // appended, and an empty role clears the selection with index -1.
    ++m_loading;
    int i = m_role->findText(role);
    if (i < 0 && !role.isEmpty()) {
        m_role->addItem(role);
        i = m_role->count() - 1;
    }
    m_role->setCurrentIndex(i);
    --m_loading;
}

void TFrm_UserRight::setProjectText(const QString& project)
{
    // The same as setRoleText, but without m_loading, because the project combo has no change
    // handler.
    int i = m_project->findText(project);
    if (i < 0 && !project.isEmpty()) {
        m_project->addItem(project);
        i = m_project->count() - 1;
    }
    m_project->setCurrentIndex(i);
}

QString TFrm_UserRight::typedName() const
{
    return m_name->text().trimmed();
}

bool TFrm_UserRight::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the role combo while the name is still empty clears the role again.
    if (watched == m_role && event->type() == QEvent::FocusOut && m_name->text().isEmpty())
        setRoleText(QString());
    return QDialog::eventFilter(watched, event);
}

void TFrm_UserRight::roleChosen()
{
    // Ignored while loading, and when the selection was cleared to -1.
    if (m_loading || m_role->currentIndex() < 0)
        return;
    const QString role = m_role->currentText();
    if (m_name->text().isEmpty()) {
        message(this, QStringLiteral("请先输操作员姓名，然后再改变操作员角色！"));
        setRoleText(QString());
        return;
    }
    if (!roles::mayAssignRole(m_session.roleName, role)) {
        message(this, QStringLiteral("你没有权限授权该权限！"));
        m_role->setFocus();
        // 保存 stays disabled until a role this session may assign is chosen.
        m_save->setEnabled(false);
        return;
    }
    m_save->setEnabled(true);
    // In role mode the combo only unlocks 保存; no defaults are loaded.
    if (m_roleMode)
        return;

    // The role's defaults replace the account's rights on 保存, each only if this session may
    // grant it; until then nothing is written.
    try {
        // Only the chosen role's rows are replaced here; a failing read keeps the previous rows
        // and role name.
        m_roleRights = rights::roleDefaultRights(m_conn, role, m_session);
        m_roleName = role;
        showUserRights();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_UserRight::selectAllToggled(bool on)
{
    // The two check boxes act as one-shot commands: only checking one acts, and unchecking the
    // other then returns at this early test instead of acting.
    if (!on)
        return;
    m_invert->setChecked(false);
    m_userRights->setAll(true);
}

void TFrm_UserRight::invertToggled(bool on)
{
    if (!on)
        return;
    m_selectAll->setChecked(false);
    m_userRights->invertAll();
}

// Shows the message, returns to the account tab (index 0), and puts the cursor into the field at
// fault.
void TFrm_UserRight::refuse(const QString& text, QWidget* field)
{
    ui::messageBox(this, QStringLiteral("警告"), text, QMessageBox::Information);
    m_tabs->setCurrentIndex(0);
    field->setFocus();
}

// The checks run in this order: name, role, project group (only for the PlainUser role), the
// binder's own rules, and last a database lookup that refuses a name already in Admin.
bool TFrm_UserRight::checkNewUser()
{
    const QString name = typedName();
    if (name.isEmpty()) {
        refuse(QStringLiteral("用户名不得为空!"), m_name);
        return false;
    }
    if (m_role->currentText().isEmpty() || m_role->currentIndex() < 0) {
        refuse(QStringLiteral("请给用户指定权限!"), m_role);
        return false;
    }
    if (m_project->currentText().isEmpty() &&
        roleFromName(m_role->currentText()) == Role::PlainUser) {
        refuse(QStringLiteral("请给用户指定项目组!"), m_project);
        return false;
    }
    if (!m_binder->validate(this))
        return false;
    const QVariant existing =
        m_conn.scalar(QStringLiteral("select UserID from Admin where UserName=") + sql::q(name));
    if (!existing.isNull()) {
        refuse(QStringLiteral("用户名重复,请换一个用户名!"), m_name);
        return false;
    }
    return true;
}

void TFrm_UserRight::save()
{
    try {
        // Exactly one of the three saves runs, and any exception from it is shown here.
        if (m_roleMode)
            saveRole();
        else if (m_adding)
            saveNewUser();
        else
            saveUser();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_UserRight::saveRole()
{
    if (m_adding)
        return; // roles are not created here
    // markStored runs only after the commit, so a failed write keeps the rows marked as changed
    // for another try.
    rights::saveRoleRights(m_conn, m_partRights->changedRows());
    m_partRights->markStored();
}

rights::AccountChange TFrm_UserRight::collectAccount() const
{
    rights::AccountChange change;
    rights::AccountValues& a = change.account;
    // A new account goes out with userId 0, which makes saveAccount insert it.
    a.userId = m_adding ? 0 : m_id;
    const auto value = [this](int i) { return m_binder->value(m_binder->table()[size_t(i)]); };
    a.name = value(0).toString();
    a.role = value(1).toString();
    a.project = value(2).toString();
    a.remark = value(3).toString();
    a.projectFlag = value(4).toInt() != 0;
    a.onlyManagesExhibition = value(5).toInt() != 0;
    a.disabled = m_disabled->isChecked();
    // A password is written when one was typed; an untouched field keeps the stored one.
    if (m_adding || m_password->isModified())
        a.passwordHash = passwords::hash(m_password->text());
    // A role choice replaces the full row list, checks applied; otherwise only the grid's changed
    // rows go out.
    if (m_roleRights)
        change.replacedRights = chosenRoleRights();
    else
        change.changedRights = m_userRights->changedRows();
    change.limits = checkedCategoryTexts(*m_limits);
    change.allLimits = checkedCategoryTexts(*m_allLimits);
    return change;
}

bool TFrm_UserRight::saveNewUser()
{
    if (!checkNewUser())
        return false;
    try {
        rights::saveAccount(m_conn, collectAccount());
    } catch (const std::exception&) {
        // The window stays open without a message of its own.
        return false; // rolled back; the window stays open for another try
    }
    m_userRights->markStored();
    // Told after the commit, so that no lock is held while the message waits.
    message(this, QStringLiteral("添加操作员成功"));
    // The window stays open with m_adding still set, so a second 保存 runs checkNewUser again, and
    // its duplicate lookup then refuses the same name.
    if (m_userListChanged)
        m_userListChanged();
    return true;
}

void TFrm_UserRight::saveUser()
{
    if (!m_binder->validate(this))
        return;
    // Exceptions pass up to save(), which shows them; the window only closes after a successful
    // write.
    rights::saveAccount(m_conn, collectAccount());
    m_userRights->markStored();
    message(this, QStringLiteral("保存成功"));
    if (m_userListChanged)
        m_userListChanged();
    accept();
}

} // namespace crm::client
