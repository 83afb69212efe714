#include "client/main/TFrm_Main.h"

#include "client/core/ChangeNotices.h"
#include "client/core/Helpers.h"
#include "client/core/Lookups.h"
#include "client/core/Names.h"
#include "client/core/PasswordStore.h"
#include "client/core/TFrm_Data.h"
#include "client/core/TFrm_Login.h"
#include "client/core/TFrm_Softinfo.h"
#include "client/core/Termination.h"
#include "client/main/NavigationBar.h"
#include "client/main/TFrm_Help.h"
#include "client/rights/ApplyRights.h"
#include "common/Clock.h"
#include "common/OnlineSessions.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

namespace crm::client {

namespace {

TFrm_Main* g_instance = nullptr;

void message(QWidget* parent, const QString& text)
{
    ui::messageBox(parent, appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

} // namespace

TFrm_Main::TFrm_Main(TFrm_Data& data, const QString& industry, QWidget* parent)
    : QMainWindow(parent), m_data(data), m_industry(industry), m_mdi(new QMdiArea),
      m_records(*this), m_qryDays(std::make_unique<db::Dataset>(&data.connection()))
{
    setObjectName(QStringLiteral("Frm_Main"));
    setWindowTitle(appTitle());
    m_mdi->setObjectName(QStringLiteral("MDIArea"));

    createActions();
    createMenus();
    createToolBar();
    createNavigationBar();
    createStatusBar();

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_nav);
    layout->addWidget(m_mdi, 1);
    setCentralWidget(central);

    // A group picked from the list, or typed and confirmed: not every keystroke, which would
    // close the user's windows while the name is still being typed. Typing offers the groups
    // that exist; a confirmed name never becomes a new entry.
    m_project->setInsertPolicy(QComboBox::NoInsert);
    const auto projectPicked = guarded([this] { projectConfirmed(); });
    connect(m_project, &QComboBox::textActivated, this, projectPicked);
    connect(m_project->lineEdit(), &QLineEdit::returnPressed, this, projectPicked);
    // A project group added, renamed or deleted in the code tables is offered at once; the
    // group in use stays selected.
    connect(&ChangeNotices::instance(), &ChangeNotices::lookupChanged, this,
            [this](LookupList list) {
                if (list != LookupList::ProjectGroups)
                    return;
                try {
                    projectGroupsChanged();
                } catch (const db::DbError& e) {
                    ui::ShowMsg(e.message(), ui::MsgError);
                }
            });
    connect(m_chkShow, &QCheckBox::clicked, this, [this] { custKindClicked(m_chkShow); });
    connect(m_chkVisit, &QCheckBox::clicked, this, [this] { custKindClicked(m_chkVisit); });

    m_heartbeat = new OnlineHeartbeat(m_data.connection(), m_session, serverTable(), this);
    connect(m_heartbeat, &OnlineHeartbeat::onlineText, this,
            [this](const QString& text) { setPanelText(4, text); });
    // Nothing else may show a message over the one that ends the program.
    connect(m_heartbeat, &OnlineHeartbeat::ending, this, [this] { m_reminderPoll->stop(); });
    connect(m_heartbeat, &OnlineHeartbeat::connectionLost, this, &TFrm_Main::connectionLost);
    m_reminderPoll = new ReminderPoll(m_data.connection(), m_data.config(), m_session, m_awokePanel,
                                      m_awokeLabel, this);
    m_reminderPoll->setListOpener([this] { showModal(QString::fromLatin1(names::TFrm_Awoke)); });
    connect(m_reminderPoll, &ReminderPoll::connectionLost, this, &TFrm_Main::connectionLost);

    // The program registers every folder's windows afterwards; each registration enables
    // the commands that can run from then on.
    m_windows.setChangeListener([this] { updateAvailability(); });
    updateAvailability();
    m_data.setStatusPanels(this);
    g_instance = this;
}

TFrm_Main::~TFrm_Main()
{
    // The frame hides as it goes; the project box losing the focus then must not run the group
    // change on members already destroyed.
    QObject::disconnect(m_project->lineEdit(), nullptr, this, nullptr);
    m_data.setStatusPanels(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

TFrm_Main* TFrm_Main::instance()
{
    return g_instance;
}

void TFrm_Main::setPanelText(int panel, const QString& text)
{
    if (panel >= 0 && panel < kPanelCount)
        m_panels[panel]->setText(text);
}

QString TFrm_Main::panelText(int panel) const
{
    return panel >= 0 && panel < kPanelCount ? m_panels[panel]->text() : QString();
}

void TFrm_Main::ApplyRights()
{
    // Every login and re-login: the user's right flags, then the commands by right and role.
    client::ApplyRights(
        m_data.connection(), m_session, [this](const QString& name) { return action(name); },
        m_industry);
}

void TFrm_Main::applyModuleSwitches()
{
    db::Dataset info(&m_data.connection());
    OpenSql(QStringLiteral("select * from info"), info);
    for (int i = 0; i < kModuleCount; ++i)
        m_session.modules[size_t(i)] =
            !info.isEmpty() &&
            info.field(QString::fromLatin1(TFrm_Softinfo::moduleColumns()[size_t(i)])).toInt() != 0;
    // The generic line has no exhibition services, whatever Info says.
    for (const SummaryInfo& s : summaries())
        action(QString::fromLatin1(s.name))->setVisible(!isBaseKit() && m_session.module(s.module));
}

// ---- opening and closing -------------------------------------------------------------------

void TFrm_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    try {
        opening();
    } catch (const std::exception& e) {
        showError(e, this); // the opening stops at the failing step
    }
}

void TFrm_Main::opening()
{
    db::Connection& conn = m_data.connection();
    m_session.setCustomerKinds(CustomerKindFilter::Exhibitors);
    // A failure here only delays the built-in account's right until a later start.
    try {
        accounts::letBuiltInAccountCrossProjects(conn);
    } catch (const std::exception&) {
    }

    {
        const QSignalBlocker block(m_project);
        m_project->clear();
        m_project->addItems(lookups::projectGroups(conn));
    }
    resetProjectBox();
    projectGroupChanged();

    m_reminderPoll->prepare();
    const QDir folder(m_data.programFolder());
    for (const QString& sub : {QStringLiteral("Export"), QStringLiteral("Backup")})
        folder.mkpath(sub);
    setWindowTitle(appTitle() + QLatin1Char('(') + versionText() + QLatin1Char(')'));

    if (isBaseKit()) {
        m_nav->group(QStringLiteral("G_Summaries"))->setVisible(false);
        findChild<QMenu*>(QStringLiteral("N_Exhibition"))->menuAction()->setVisible(false);
        m_daysPanel->setVisible(false);
        m_chkShow->setText(QStringLiteral("客户"));
        m_chkVisit->setText(QStringLiteral("合作"));
    }

    applyModuleSwitches();
    m_categoryRoot = QStringLiteral("客户分组");
    setPanelText(2, QCoreApplication::applicationFilePath());

    // A first start (no key yet) shows the bar; afterwards it opens as it was left.
    setNavigationVisible(
        m_data.config().readInteger(QStringLiteral("Config"), QStringLiteral("Open"), 1) == 1);
    showCentre();

    m_heartbeat->start();
    if (!terminationRequested())
        m_reminderPoll->start();
}

void TFrm_Main::closeEvent(QCloseEvent* event)
{
    // A requested termination ("退出程序", no console) ends without the question and without
    // remembering the navigation bar.
    if (terminationRequested()) {
        event->accept();
        return;
    }
    if (ui::messageBox(this, QStringLiteral("系统提示"), QStringLiteral("真的要退出本系统吗？"),
                       QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        event->ignore();
        return;
    }
    m_data.config().writeInteger(QStringLiteral("Config"), QStringLiteral("Open"),
                                 navigationVisible() ? 1 : 0);
    event->accept();
}

void TFrm_Main::quitNow()
{
    requestTermination();
}

void TFrm_Main::exitCommand()
{
    if (QMdiSubWindow* sub = m_mdi->currentSubWindow())
        sub->close();
    else
        close();
}

bool TFrm_Main::navigationVisible() const
{
    return !m_nav->isHidden();
}

void TFrm_Main::setNavigationVisible(bool visible)
{
    m_nav->setVisible(visible);
}

// ---- child and modal windows ---------------------------------------------------------------

int TFrm_Main::showModal(const QString& windowClass, const QVariant& argument,
                         const std::function<void(QDialog&)>& prepare)
{
    const ClientWindows::ModalFactory make = m_windows.modal(windowClass);
    return make ? runModal(make(*this, argument), prepare) : -1;
}

QWidget* TFrm_Main::showChild(const QString& windowClass)
{
    const ClientWindows::ChildFactory make = m_windows.child(windowClass);
    return ShowChildOnce(*m_mdi, windowClass, m_children[windowClass],
                         [&]() -> QWidget* { return make ? make(*this) : nullptr; });
}

QAction* TFrm_Main::action(const QString& name) const
{
    QAction* a = m_actions.value(name);
    if (!a)
        throw std::out_of_range("no command named " + name.toStdString());
    return a;
}

void TFrm_Main::gate(QAction* action, const QStringList& needs)
{
    if (needs.isEmpty())
        return;
    // An action in a disabled group stays disabled whatever setEnabled it is given, and
    // returns to that state when the group is enabled: the rights keep deciding underneath.
    auto* group = new QActionGroup(action);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    group->addAction(action);
    m_gates.emplace_back(group, needs);
    updateAvailability();
}

void TFrm_Main::updateAvailability()
{
    std::erase_if(m_gates, [](const auto& g) { return g.first.isNull(); });
    for (const auto& [group, needs] : m_gates)
        group->setEnabled(
            std::ranges::all_of(needs, [this](const QString& n) { return m_windows.has(n); }));
}

std::function<void()> TFrm_Main::guarded(std::function<void()> handler)
{
    return [this, handler = std::move(handler)] {
        try {
            handler();
        } catch (const std::exception& e) {
            showError(e, this);
        }
    };
}

void TFrm_Main::runRoutine(const QString& command)
{
    if (const ClientWindows::Routine run = m_windows.routine(command))
        run(*this);
}

QWidget* TFrm_Main::activeChild() const
{
    // The current child even while another application has the focus.
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

void TFrm_Main::showCentre()
{
    showChild(names::TFrm_Custom);
}

void TFrm_Main::closeChildWindows()
{
    const QList<QMdiSubWindow*> children = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty())
        return;
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        children[i]->close();
    m_toolBar->show();
    setNavigationVisible(true);
}

void TFrm_Main::retargetToolBar(RecordKind kind)
{
    const RecordKindInfo& info = recordKindInfo(kind);
    const char* const commands[3] = {info.add.name, info.edit.name, info.del.name};
    for (int i = 0; i < 3; ++i) {
        QObject::disconnect(m_recordLinks[i]);
        QAction* target = action(QString::fromLatin1(commands[i]));
        m_recordTargets[i] = target;
        m_recordButtons[i]->setEnabled(target->isEnabled());
        m_recordLinks[i] =
            connect(target, &QAction::enabledChanged, m_recordButtons[i], &QToolButton::setEnabled);
    }
}

// ---- project group and customer kind -------------------------------------------------------

void TFrm_Main::resetProjectBox()
{
    // The session's own project group; the change itself is run by the caller.
    const QSignalBlocker block(m_project);
    const int own = m_project->findText(m_session.project);
    if (own >= 0)
        m_project->setCurrentIndex(own);
    else
        m_project->setEditText(m_session.project);
    m_project->setEnabled(m_session.mayCrossProjects);
}

QString TFrm_Main::projectGroup() const
{
    return m_project->currentText();
}

void TFrm_Main::projectConfirmed()
{
    // Only a group of the list: an unknown name goes back to the group in use.
    const int index = m_project->findText(m_project->currentText().trimmed(), Qt::MatchFixedString);
    if (index < 0) {
        const QSignalBlocker block(m_project);
        m_project->setEditText(m_appliedProject);
        return;
    }
    if (m_project->currentIndex() != index) {
        const QSignalBlocker block(m_project);
        m_project->setCurrentIndex(index);
    }
    if (m_project->currentText() != m_appliedProject)
        projectGroupChanged();
}

void TFrm_Main::projectGroupsChanged()
{
    db::Connection& conn = m_data.connection();
    {
        const QSignalBlocker block(m_project);
        lookups::fill(*m_project, lookups::projectGroups(conn));
    }
    // The user's own group renamed: the session follows its new name.
    if (!m_session.project.isEmpty() && m_project->findText(m_session.project) < 0) {
        const QString stored = conn.scalar(QStringLiteral("select F_Project from admin where "
                                                          "UserName=") +
                                           sql::q(m_session.userName))
                                   .toString()
                                   .trimmed();
        if (!stored.isEmpty())
            m_session.project = stored;
    }
    // The group in use renamed or deleted: the windows showing it close, the own group applies.
    if (!m_appliedProject.isEmpty() && m_project->findText(m_appliedProject) < 0) {
        resetProjectBox();
        projectGroupChanged();
    }
}

void TFrm_Main::projectGroupChanged()
{
    m_appliedProject = m_project->currentText();
    closeChildWindows();
    showDaysToNextExhibition();
}

void TFrm_Main::showDaysToNextExhibition()
{
    const QDateTime now = Clock::instance().now();
    OpenSql(QStringLiteral("select *,datediff('day', %1, StartDate) as NDays from T_Exhibition "
                           "where ProjectName like %2 and StartDate>=%3 order by StartDate")
                .arg(sql::dateTime(now), sql::likeContains(projectGroup()), sql::date(now.date())),
            *m_qryDays);
    if (m_qryDays->isEmpty()) {
        m_days->clear();
        m_daysLabel->setToolTip(QStringLiteral("(最近没有展会)"));
    } else {
        m_days->setText(m_qryDays->fieldText(QStringLiteral("NDays")));
        m_daysLabel->setToolTip(m_qryDays->fieldText(QStringLiteral("ExhibitionName")));
    }
}

void TFrm_Main::custKindClicked(QCheckBox* clicked)
{
    // One kind is always chosen.
    if (!m_chkShow->isChecked() && !m_chkVisit->isChecked())
        (clicked == m_chkShow ? m_chkVisit : m_chkShow)->setChecked(true);
    if (m_chkShow->isChecked() && m_chkVisit->isChecked())
        m_session.setCustomerKinds(CustomerKindFilter::All);
    else if (m_chkShow->isChecked())
        m_session.setCustomerKinds(CustomerKindFilter::Exhibitors);
    else
        m_session.setCustomerKinds(CustomerKindFilter::Visitors);
    // The lists pick up the new filter when they are opened again.
    closeChildWindows();
}

// ---- reminders -----------------------------------------------------------------------------

QString TFrm_Main::dueReminderSql(const QString& userName, const QDateTime& now)
{
    return ReminderPoll::dueReminderSql(userName, now);
}

db::Dataset& TFrm_Main::reminders()
{
    return m_reminderPoll->reminders();
}

void TFrm_Main::pollReminders()
{
    m_reminderPoll->poll();
}

void TFrm_Main::showReminderDetail()
{
    if (m_reminderPoll->hasDue())
        showChild(QString::fromLatin1(names::Tfrm_AwokeDtl));
}

bool TFrm_Main::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_awokeLabel && event->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { showReminderDetail(); })();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- commands with handlers of their own ---------------------------------------------------

void TFrm_Main::companyInformation()
{
    QAction* company = action(QStringLiteral("M_Company"));
    if (company->isEnabled())
        company->trigger();
    else
        ui::ShowMsg(QStringLiteral("对不起，您的权限不够!"), ui::MsgWarning);
}

void TFrm_Main::changePassword()
{
    // Only one password window at a time, even when its shortcut is pressed while it is open.
    if (m_changingPassword)
        return;
    m_changingPassword = true;
    try {
        showModal(names::TFrm_ChangePass);
    } catch (...) {
        m_changingPassword = false;
        throw;
    }
    m_changingPassword = false;
}

void TFrm_Main::searchCustomers()
{
    showCentre();
    if (!m_search) {
        const ClientWindows::ModalFactory make = m_windows.modal(names::TFrm_S_Cust);
        if (!make)
            return;
        m_search = make(*this, {});
        if (!m_search)
            return;
        if (!m_search->parentWidget())
            m_search->setParent(this, m_search->windowFlags() | Qt::Dialog);
    }
    m_search->show();
    m_search->raise();
    m_search->activateWindow();
}

void TFrm_Main::saveGridLayout(bool customers)
{
    CustomerCentreView* centre = m_data.centre();
    ui::DataGrid* grid =
        centre ? (customers ? centre->customerGrid() : centre->contactGrid()) : nullptr;
    if (grid)
        ui::SaveGridLayout(*grid, customers ? QStringLiteral("custom") : QStringLiteral("contact"),
                           m_data.connection());
}

void TFrm_Main::startTool(const QStringList& candidates)
{
    for (const QString& name : candidates) {
        const QString program = ui::desktop().findProgram(name);
        if (!program.isEmpty()) {
            ui::desktop().startProgram(program, {});
            return;
        }
    }
}

void TFrm_Main::openHelp()
{
    const QString guide =
        QDir(m_data.programFolder()).absoluteFilePath(QStringLiteral("Help.html"));
    if (!m_help) {
        auto* help = new TFrm_Help(this);
        if (!help->load(guide)) {
            delete help;
            ui::messageBox(this, QStringLiteral("系统帮助"),
                           QStringLiteral("找不到帮助文件 %1，请重新安装本程序。").arg(guide),
                           QMessageBox::Warning);
            return;
        }
        m_help = help;
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

// ---- online session ------------------------------------------------------------------------

QString TFrm_Main::serverTable() const
{
    return sessions::serverTableName(m_industry, versionText());
}

void TFrm_Main::runHeartbeat()
{
    m_heartbeat->beat();
}

void TFrm_Main::connectionLost()
{
    if (m_connectionLost)
        return;
    m_connectionLost = true;
    m_heartbeat->stop();
    m_reminderPoll->stop();
    message(this, QStringLiteral("与数据库的连接已断开，请稍后再打开软件！"));
    requestTermination();
}

void TFrm_Main::reLogin()
{
    const QString previous = m_session.userName;
    TFrm_Login login(m_data.connection(), m_data.config(), m_session, this, this);
    if (ui::dialogs().exec(login) != QDialog::Accepted || !login.loginSucceeded())
        return;

    resetProjectBox();
    try {
        projectGroupChanged();
    } catch (const std::exception& e) {
        showError(e, this); // the new user's session is registered all the same
    }
    closeChildWindows();
    // The combined search holds the previous user's criteria: the next user gets a new one.
    if (m_search) {
        m_search->close();
        m_search->deleteLater();
        m_search = nullptr;
    }
    // Directly, as a first beat: a new user who is online elsewhere is refused.
    m_heartbeat->switchUser(previous);
}

void TFrm_Main::endSession()
{
    m_reminderPoll->stop();
    m_heartbeat->logout();
}

} // namespace crm::client
