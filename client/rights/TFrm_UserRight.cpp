#include "client/rights/TFrm_UserRight.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/rights/CategoryTree.h"
#include "client/rights/RoleRules.h"
#include "common/Gbk.h"
#include "common/Passwords.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"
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

constexpr int kNameBytes = 50;
constexpr int kRemarkBytes = 200;

void message(QWidget* parent, const QString& text)
{
    ui::messageBox(parent, appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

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

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TFrm_UserRight::TFrm_UserRight(db::Connection& conn, SessionContext& session, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_session(session), m_industry(industryCode()),
      m_tabs(named(new QTabWidget(this), "PageControl1")),
      m_userPage(named(new QWidget, "Tab_User")),
      m_userRightPage(named(new QWidget, "Tab_UserRight")),
      m_limitsPage(named(new QWidget, "Tab_Limits")),
      m_allLimitsPage(named(new QWidget, "Tab_AllLimits")),
      m_partPage(named(new QWidget, "Tab_Part")),
      m_partRightPage(named(new QWidget, "Tab_PartRight")),
      m_name(named(new QLineEdit, "Edit_UserName")),
      m_password(named(new QLineEdit, "Edit_PassWord")), m_role(named(new QComboBox, "Combo_Part")),
      m_project(named(new QComboBox, "Combo_Project")),
      m_remark(named(new QLineEdit, "Edit_Remark")),
      m_projectFlag(named(new QCheckBox(QStringLiteral("跨项目组")), "chk_ProjectFlag")),
      m_disabled(named(new QCheckBox(QStringLiteral("操作员禁用")), "chk_IsUser")),
      m_onlyExhibit(
          named(new QCheckBox(QStringLiteral("仅管理展会服务信息")), "chk_OnlyManaExhibit")),
      m_userGrid(nullptr), m_userRights(new RightsModel(this)),
      m_selectAll(named(new QCheckBox(QStringLiteral("全选")), "chk_SelectAll")),
      m_invert(named(new QCheckBox(QStringLiteral("反选")), "chk_Invert")),
      m_limits(categoryTree(QStringLiteral("CheckTree_Limits"), nullptr)),
      m_allLimits(categoryTree(QStringLiteral("CheckTree_AllLimits"), nullptr)),
      m_partName(named(new QLineEdit, "Edit_PartName")),
      m_partRemark(named(new QLineEdit, "Edit_PartRemark")), m_partGrid(nullptr),
      m_partRights(new RightsModel(this)),
      m_save(named(new QPushButton(QStringLiteral("保存")), "Btn_Save")),
      m_exit(named(new QPushButton(QStringLiteral("退出")), "Btn_Exit"))
{
    setObjectName(QStringLiteral("Frm_UserRight"));
    setWindowTitle(QStringLiteral("操作员权限设置"));
    m_userGrid = rightsGrid(QStringLiteral("Grid_UserRight"), m_userRights, this);
    m_partGrid = rightsGrid(QStringLiteral("Grid_PartRight"), m_partRights, this);
    buildLayout();

    // A user grants only what the user holds; "Admin" may toggle everything.
    m_userRights->setGuard([this](const RightRow& row) {
        return roles::isAdminUser(m_session.userName) || m_session.right(row.number);
    });

    connect(m_role, &QComboBox::currentIndexChanged, this, &TFrm_UserRight::roleChosen);
    m_role->installEventFilter(this);
    connect(m_selectAll, &QCheckBox::toggled, this, &TFrm_UserRight::selectAllToggled);
    connect(m_invert, &QCheckBox::toggled, this, &TFrm_UserRight::invertToggled);
    connect(m_save, &QPushButton::clicked, this, &TFrm_UserRight::save);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_UserRight::~TFrm_UserRight()
{
    // Also when a caller destroys the window without closing it.
    removeUnsavedRights();
}

void TFrm_UserRight::buildLayout()
{
    resize(520, 460);
    m_password->setEchoMode(QLineEdit::Password);
    m_role->setEditable(false);
    m_project->setEditable(false);
    m_partName->setReadOnly(true);
    m_partRemark->setReadOnly(true); // role descriptions are not written here

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员姓名："), m_name);
    form->addRow(QStringLiteral("密　　码："), m_password);
    form->addRow(QStringLiteral("角　　色："), m_role);
    form->addRow(QStringLiteral("项 目 组："), m_project);
    form->addRow(QStringLiteral("描　　述："), m_remark);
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

    auto* partForm = new QFormLayout(m_partPage);
    partForm->addRow(QStringLiteral("角色名称："), m_partName);
    partForm->addRow(QStringLiteral("角色描述："), m_partRemark);
    (new QVBoxLayout(m_partRightPage))->addWidget(m_partGrid);

    m_tabs->addTab(m_userPage, QStringLiteral("操作员"));
    m_tabs->addTab(m_userRightPage, QStringLiteral("操作员权限"));
    m_tabs->addTab(m_limitsPage, QStringLiteral("可操作个人客户分组"));
    m_tabs->addTab(m_allLimitsPage, QStringLiteral("可看项目组中客户分组"));
    m_tabs->addTab(m_partPage, QStringLiteral("角色"));
    m_tabs->addTab(m_partRightPage, QStringLiteral("角色权限"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_exit);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);
    outer->addLayout(buttons);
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
    m_roleMode = mode.compare(QLatin1String("Part"), Qt::CaseInsensitive) == 0;
    m_adding = adding;
    m_id = id;
    ++m_loading;
    const auto done = qScopeGuard([this] { --m_loading; });

    fillLists();
    m_onlyExhibit->setVisible(m_industry == QLatin1String("EXPOKIT"));
    const bool admin = roles::isAdminUser(m_session.userName);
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

void TFrm_UserRight::fillLists()
{
    m_role->clear();
    m_project->clear();
    db::Dataset parts(&m_conn);
    OpenSql(QStringLiteral("Select * from T_Part order by PartID"), parts);
    for (parts.first(); !parts.eof(); parts.next())
        m_role->addItem(parts.fieldText(QStringLiteral("PartName")));
    db::Dataset projects(&m_conn);
    OpenSql(QStringLiteral("Select F_Name from T_Project order by F_ID"), projects);
    for (projects.first(); !projects.eof(); projects.next())
        m_project->addItem(projects.fieldText(QStringLiteral("F_Name")));
    m_role->setCurrentIndex(-1);
    m_project->setCurrentIndex(-1);
}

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

void TFrm_UserRight::openNewUser()
{
    setWindowTitle(QStringLiteral("新增操作员"));
    m_tabs->setCurrentWidget(m_userPage);
    m_name->clear();
    m_password->clear();
    m_remark->clear();
    m_projectFlag->setChecked(false);
    buildCategoryTree(*m_limits, m_conn);
    buildCategoryTree(*m_allLimits, m_conn);
    m_userRights->setRows({});
}

void TFrm_UserRight::openUser(qint64 userId)
{
    setWindowTitle(QStringLiteral("编辑操作员"));
    m_tabs->setCurrentWidget(m_userPage);
    db::Dataset account(&m_conn);
    OpenSql(QStringLiteral("Select * from Admin where Userid=") + sql::num(userId), account);
    m_accountName = account.fieldText(QStringLiteral("UserName")).trimmed();
    m_name->setText(m_accountName);
    m_name->setReadOnly(true);
    // The stored value is a hash: the field starts empty and a typed text replaces it.
    m_password->clear();
    m_password->setPlaceholderText(QStringLiteral("不修改请留空"));
    m_roleName = account.fieldText(QStringLiteral("PartName"));
    setRoleText(m_roleName);
    setProjectText(account.fieldText(QStringLiteral("F_Project")));
    m_projectFlag->setChecked(account.field(QStringLiteral("F_ProjectFlag")).toInt() != 0);
    m_remark->setText(account.fieldText(QStringLiteral("Remark")));
    m_disabled->setChecked(account.field(QStringLiteral("IsUser")).toInt() != 1);
    m_onlyExhibit->setChecked(account.field(QStringLiteral("F_OnlyManaExhibit")).toInt() != 0);

    // Functions added to the role since the account was made; they carry no product line,
    // so the grid does not list them.
    try {
        db::Transaction t(m_conn);
        db::Dataset missing(&m_conn);
        OpenSql(QStringLiteral("select FunctionName, Authority from T_PartAuthority where "
                               "PartName=%1 and FunctionName not in (select FunctionName from "
                               "T_UserAuthority where UserName=%2) order by F_ID")
                    .arg(sql::q(m_roleName), sql::q(m_accountName)),
                missing);
        for (missing.first(); !missing.eof(); missing.next())
            m_conn.exec(
                QStringLiteral("insert into T_UserAuthority (UserName,FunctionName,"
                               "Authority) values (%1,%2,%3)")
                    .arg(sql::q(m_accountName),
                         sql::q(missing.fieldText(QStringLiteral("FunctionName"))),
                         sql::num(qint64(missing.field(QStringLiteral("Authority")).toInt()))));
        t.commit();
    } catch (const db::DbError&) {
    }

    showUserRights();
    buildCategoryTree(*m_limits, m_conn);
    buildCategoryTree(*m_allLimits, m_conn);
    checkCategoryTree(*m_limits, m_conn, QStringLiteral("Limits"), m_accountName);
    checkCategoryTree(*m_allLimits, m_conn, QStringLiteral("ALLLimits"), m_accountName);
}

QString TFrm_UserRight::rightsOwner() const
{
    return m_adding ? QString() : m_accountName;
}

std::vector<RightRow> TFrm_UserRight::readUserRights()
{
    // Every row counts for the numbering; the grid lists those of this product line.
    if (m_adding && m_prepared.empty())
        return {};
    db::Dataset all(&m_conn);
    OpenSql(QStringLiteral("select * from T_UserAuthority where UserName=%1%2 order by "
                           "UserAuthorityID")
                .arg(sql::q(rightsOwner()), m_adding ? preparedRows() : QString()),
            all);
    const QString line = m_industry + QLatin1Char(',');
    std::vector<RightRow> rows;
    int number = 0;
    for (all.first(); !all.eof(); all.next()) {
        ++number;
        if (!all.fieldText(QStringLiteral("F_XTProdKind")).contains(line, Qt::CaseInsensitive))
            continue;
        RightRow r;
        r.id = all.field(QStringLiteral("UserAuthorityID")).toLongLong();
        r.function = all.fieldText(QStringLiteral("FunctionName"));
        r.authority = r.stored = all.field(QStringLiteral("Authority")).toInt() != 0;
        r.number = number;
        rows.push_back(r);
    }
    return rows;
}

void TFrm_UserRight::showUserRights()
{
    m_userRights->setRows(readUserRights());
}

QString TFrm_UserRight::preparedRows() const
{
    QStringList ids;
    for (qint64 id : m_prepared)
        ids << sql::num(id);
    return QStringLiteral(" and UserAuthorityID in (%1)").arg(ids.join(QLatin1Char(',')));
}

void TFrm_UserRight::setRoleText(const QString& role)
{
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
    int i = m_project->findText(project);
    if (i < 0 && !project.isEmpty()) {
        m_project->addItem(project);
        i = m_project->count() - 1;
    }
    m_project->setCurrentIndex(i);
}

QString TFrm_UserRight::typedName() const
{
    return gbk::leftBytes(m_name->text().trimmed(), kNameBytes);
}

bool TFrm_UserRight::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_role && event->type() == QEvent::FocusOut && m_name->text().isEmpty())
        setRoleText(QString());
    return QDialog::eventFilter(watched, event);
}

void TFrm_UserRight::roleChosen()
{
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
        m_save->setEnabled(false);
        return;
    }
    m_save->setEnabled(true);
    if (m_roleMode)
        return;

    try {
        db::Transaction t(m_conn);
        // The previous role's rows go. All of the account's rows, not only the listed ones:
        // rows left behind would come first in identity order and shift every right number.
        // A new account's rows are those this window prepared; other windows may be
        // preparing theirs under the same empty name.
        if (!m_adding || !m_prepared.empty())
            m_conn.exec(QStringLiteral("delete from T_UserAuthority where UserName=%1%2")
                            .arg(sql::q(rightsOwner()), m_adding ? preparedRows() : QString()));
        db::Dataset partRights(&m_conn);
        OpenSql(QStringLiteral("select * from T_PartAuthority where PartName=%1 order by F_ID")
                    .arg(sql::q(role)),
                partRights);
        std::vector<qint64> prepared;
        for (partRights.first(); !partRights.eof(); partRights.next())
            prepared.push_back(m_conn.insert(
                QStringLiteral("insert into T_UserAuthority (UserName,FunctionName,Authority,"
                               "F_XTProdKind) values (%1,%2,%3,%4)")
                    .arg(sql::q(rightsOwner()),
                         sql::q(partRights.fieldText(QStringLiteral("FunctionName"))),
                         sql::num(qint64(partRights.field(QStringLiteral("Authority")).toInt())),
                         sql::q(partRights.fieldText(QStringLiteral("F_XTProdKind")))),
                QStringLiteral("UserAuthorityID")));
        t.commit();
        if (m_adding)
            m_prepared = std::move(prepared);
        m_roleName = role;
        showUserRights();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_UserRight::selectAllToggled(bool on)
{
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

void TFrm_UserRight::refuse(const QString& text, QWidget* field)
{
    ui::messageBox(this, QStringLiteral("警告"), text, QMessageBox::Information);
    m_tabs->setCurrentIndex(0);
    field->setFocus();
}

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
    if (m_project->currentText().isEmpty() && m_role->currentText() == roles::plainUser()) {
        refuse(QStringLiteral("请给用户指定项目组!"), m_project);
        return false;
    }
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
    db::Transaction t(m_conn);
    storeRightChanges(QStringLiteral("T_PartAuthority"), QStringLiteral("F_ID"), *m_partRights);
    t.commit();
    m_partRights->markStored();
}

bool TFrm_UserRight::saveNewUser()
{
    if (!checkNewUser())
        return false;
    const QString name = typedName();
    try {
        db::Transaction t(m_conn);
        writeAccount(true);
        storeRightChanges(QStringLiteral("T_UserAuthority"), QStringLiteral("UserAuthorityID"),
                          *m_userRights);
        // The rows prepared by the role choice now belong to the new account.
        if (!m_prepared.empty())
            m_conn.exec(QStringLiteral("update T_UserAuthority set UserName=%1 where UserName=''%2")
                            .arg(sql::q(name), preparedRows()));
        storeCategories(QStringLiteral("Limits"), *m_limits, name);
        storeCategories(QStringLiteral("AllLimits"), *m_allLimits, name);
        t.commit();
    } catch (const std::exception&) {
        return false; // rolled back; the window stays open for another try
    }
    m_prepared.clear();
    m_userRights->markStored();
    // Told after the commit, so that no lock is held while the message waits.
    message(this, QStringLiteral("添加操作员成功"));
    if (m_userListChanged)
        m_userListChanged();
    return true;
}

void TFrm_UserRight::saveUser()
{
    {
        db::Transaction t(m_conn);
        writeAccount(false);
        storeRightChanges(QStringLiteral("T_UserAuthority"), QStringLiteral("UserAuthorityID"),
                          *m_userRights);
        storeCategories(QStringLiteral("Limits"), *m_limits, m_accountName);
        storeCategories(QStringLiteral("AllLimits"), *m_allLimits, m_accountName);
        t.commit();
    }
    m_userRights->markStored();
    message(this, QStringLiteral("保存成功"));
    if (m_userListChanged)
        m_userListChanged();
    accept();
}

void TFrm_UserRight::writeAccount(bool adding)
{
    const QString role = m_role->currentIndex() >= 0 ? m_role->currentText() : QString();
    const QString project = m_project->currentIndex() >= 0 ? m_project->currentText() : QString();
    const QString permit = sql::num(qint64(role == roles::plainUser() ? 1 : 0));
    const QString isUser = sql::num(qint64(m_disabled->isChecked() ? 0 : 1));
    const QString remark = gbk::leftBytes(m_remark->text(), kRemarkBytes);
    if (adding) {
        m_conn.exec(QStringLiteral("insert into Admin (UserName,Password,F_ProjectFlag,Permit,"
                                   "IsUser,F_OnlyManaExhibit,F_Project,PartName,Remark) values "
                                   "(%1,%2,%3,%4,%5,%6,%7,%8,%9)")
                        .arg(sql::q(typedName()), sql::q(passwords::hash(m_password->text())),
                             sql::boolean(m_projectFlag->isChecked()), permit, isUser,
                             sql::boolean(m_onlyExhibit->isChecked()), sql::q(project),
                             sql::q(role), sql::q(remark)));
        return;
    }
    // A password is written only when one was typed; an untouched field keeps the stored one.
    const QString password =
        m_password->isModified()
            ? QStringLiteral("Password=%1,").arg(sql::q(passwords::hash(m_password->text())))
            : QString();
    // One arg() call: a second one would also replace a "%1" typed into a field.
    m_conn.exec(QStringLiteral("update Admin set UserName=%2,%3PartName=%4,F_Project=%5,"
                               "Remark=%6,F_ProjectFlag=%7,IsUser=%8,F_OnlyManaExhibit=%9,"
                               "Permit=%1 where UserID=")
                    .arg(permit, sql::q(typedName()), password, sql::q(role), sql::q(project),
                         sql::q(remark), sql::boolean(m_projectFlag->isChecked()), isUser,
                         sql::boolean(m_onlyExhibit->isChecked())) +
                sql::num(m_id));
}

void TFrm_UserRight::storeRightChanges(const QString& table, const QString& key, RightsModel& model)
{
    for (const RightRow& r : model.changedRows())
        m_conn.exec(QStringLiteral("update %1 set Authority=%2 where %3=%4")
                        .arg(table, sql::boolean(r.authority), key, sql::num(r.id)));
}

void TFrm_UserRight::storeCategories(const QString& table, const QTreeWidget& tree,
                                     const QString& name)
{
    m_conn.exec(QStringLiteral("delete from %1 where F_Code=%2").arg(table, sql::q(name)));
    for (const QString& text : checkedCategoryTexts(tree))
        m_conn.exec(QStringLiteral("insert into %1 (F_Code,F_Name) values (%2,%3)")
                        .arg(table, sql::q(name), sql::q(text)));
}

void TFrm_UserRight::removeUnsavedRights()
{
    if (m_prepared.empty())
        return;
    ExecSqlQuiet(QStringLiteral("delete from T_UserAuthority where UserName=''") + preparedRows(),
                 m_conn);
    m_prepared.clear();
}

void TFrm_UserRight::done(int result)
{
    removeUnsavedRights();
    QDialog::done(result);
}

} // namespace crm::client
