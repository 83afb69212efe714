#include "client/app/Registration.h"
#include "client/centre/TFrm_Custom.h"
#include "client/core/BuildInfo.h"
#include "client/core/ChangeNotices.h"
#include "client/core/RecordKinds.h"
#include "client/core/TFrm_Data.h"
#include "client/core/TFrm_Login.h"
#include "client/core/Termination.h"
#include "client/main/TFrm_Main.h"
#include "client/rights/ApplyRights.h"
#include "common/OnlineSessions.h"
#include "common/SqlText.h"
#include "tests/client/support/ClientTest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <stdexcept>

using namespace crm;
using namespace crm::client;

namespace {

const QString kTable = sessions::serverTableName("BASEKIT", "v3");
const sessions::ProcessId kElsewhere{"other-host", 4242};

class MainWindow : public test::ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        data = connectedData();
        main = std::make_unique<TFrm_Main>(*data);
        main->session().userName = "Admin";
    }
    void TearDown() override
    {
        main.reset();
        data.reset();
        ClientTest::TearDown();
    }

    void startConsole()
    {
        console = std::make_unique<sessions::ConsoleSession>(conn(), "TServer_BASEKIT_A_V3");
        console->start();
    }
    // What a client on another machine would be told for the name: 1 when it was free.
    int checkFromElsewhere(const QString& user)
    {
        return sessions::checkServerUsers(conn(), kTable, user, {}, kElsewhere);
    }

    std::unique_ptr<TFrm_Data> data;
    std::unique_ptr<TFrm_Main> main;
    std::unique_ptr<sessions::ConsoleSession> console;
};

TEST_P(MainWindow, OpeningRegistersTheSessionAndShowsTheCount)
{
    conn().exec("update admin set F_ProjectFlag=0");
    startConsole();
    main->show();

    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_FALSE(terminationRequested());
    EXPECT_EQ(main->windowTitle(), "Veloran客户关系管理系统(v3.73.001)");
    EXPECT_EQ(main->panelText(4), "在线人数:1");
    EXPECT_TRUE(main->heartbeatTimer().isActive());
    EXPECT_EQ(main->heartbeatTimer().interval(), 5000);
    EXPECT_EQ(conn().scalar("select F_ProjectFlag from admin where UserName='Admin'").toInt(), 1);
    EXPECT_TRUE(QDir(folder()).exists("Export"));
    EXPECT_EQ(checkFromElsewhere("Admin"), 2);

    // Later beats are the user's own session, never a duplicate.
    main->runHeartbeat();
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_TRUE(main->heartbeatTimer().isActive());
}

TEST_P(MainWindow, WithoutConsoleTheProgramEnds)
{
    main->show();
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].text, "服务器没有运行，请稍后再打开软件！");
    EXPECT_EQ(ports.shown[0].caption, appTitle());
    EXPECT_TRUE(terminationRequested());
}

TEST_P(MainWindow, NameOnlineElsewhereIsRefusedAndThatSessionSurvives)
{
    startConsole();
    ASSERT_EQ(checkFromElsewhere("Admin"), 1);
    main->show();
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].text, "当前工号已经有用户登录在线，请确认后重试！");
    EXPECT_EQ(ports.shown[0].caption, appTitle());
    EXPECT_TRUE(terminationRequested());

    main->endSession(); // the refused program ends
    EXPECT_EQ(checkFromElsewhere("Admin"), 2);
}

TEST_P(MainWindow, ReLoginEndsThePreviousSessionAndRegistersTheNewUser)
{
    addUser("李四", "pw");
    startConsole();
    main->show();
    auto* child = main->mdiArea().addSubWindow(new QWidget);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->show();
    ASSERT_EQ(checkFromElsewhere("Admin"), 2);
    // The combined search, with the previous user's criteria in it.
    main->windows().setChild("TFrm_Custom", [](WindowHost&) { return new QWidget; });
    main->windows().setModal("TFrm_S_Cust", [](WindowHost&, const QVariant&) {
        auto* search = new QDialog;
        search->setObjectName("search");
        return search;
    });
    main->action("SearchCust")->trigger();
    QPointer<QDialog> search = main->findChild<QDialog*>("search");
    ASSERT_TRUE(search);

    ports.onNextDialog([](QDialog& d) {
        auto* users = d.findChild<QComboBox*>("C_UserName");
        users->setCurrentIndex(users->findText("李四"));
        d.findChild<QLineEdit*>("Edit_PassWord")->setText("pw");
        d.findChild<QPushButton*>("Btn_OK")->click();
        return d.result();
    });
    main->action("A_ReLogin")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(ports.dialogsShown, QStringList{"crm::client::TFrm_Login"});
    EXPECT_EQ(main->session().userName, "李四");
    EXPECT_EQ(main->panelText(0), " 当前操作员: 李四");
    // The project-group box shows the new user's group, fixed for a user who may not cross.
    auto* project = main->findChild<QComboBox*>("C_Project");
    EXPECT_EQ(project->currentText(), "默认项目组");
    EXPECT_FALSE(project->isEnabled());
    EXPECT_TRUE(main->mdiArea().subWindowList().isEmpty());
    EXPECT_FALSE(search); // the next user's search starts empty
    EXPECT_EQ(checkFromElsewhere("李四"), 2);
    EXPECT_EQ(checkFromElsewhere("Admin"), 1); // free again
    EXPECT_TRUE(main->heartbeatTimer().isActive());
}

TEST_P(MainWindow, AProjectGroupAddedElsewhereIsOfferedAtOnce)
{
    main->session().project = "默认项目组";
    main->show();
    auto* project = main->findChild<QComboBox*>("C_Project");
    const QString inUse = project->currentText();
    ASSERT_EQ(inUse, "默认项目组");
    conn().exec("insert into T_Project (F_Name) values ('新项目组')");
    announceLookup(conn(), LookupList::ProjectGroups);
    EXPECT_GE(project->findText("新项目组"), 0);
    EXPECT_EQ(project->currentText(), inUse);

    // The group in use is renamed in the code tables: the session and the box follow it.
    conn().exec("update T_Project set F_Name='改名项目组' where F_Name=" + sql::q(inUse));
    conn().exec("update admin set F_Project='改名项目组' where F_Project=" + sql::q(inUse));
    announceLookup(conn(), LookupList::ProjectGroups);
    EXPECT_EQ(main->session().project, "改名项目组");
    EXPECT_EQ(project->currentText(), "改名项目组");
    EXPECT_EQ(main->projectGroup(), "改名项目组");
}

TEST_P(MainWindow, CancelledReLoginChangesNothing)
{
    startConsole();
    main->show();
    main->action("A_ReLogin")->trigger(); // no script: the login is cancelled
    EXPECT_EQ(ports.dialogsShown.size(), 1);
    EXPECT_EQ(main->session().userName, "Admin");
    EXPECT_EQ(checkFromElsewhere("Admin"), 2);
}

TEST_P(MainWindow, NormalEndLogsTheUserOut)
{
    startConsole();
    main->show();
    main->endSession();
    EXPECT_EQ(checkFromElsewhere("Admin"), 1);
}

// The main window as the program builds it: every folder's windows registered, the console
// running, logged in as Admin with every right.
class RealMainWindow : public MainWindow
{
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        registerClientWindows(main->windows());
        startConsole();
        main->session().roleName = "超级管理员";
        main->show();
        main->ApplyRights();
    }
    bool enabled(const QString& name) const { return main->findChild<QAction*>(name)->isEnabled(); }
    // Modeless windows (the combined search) are shown, not run through the dialog port.
    static int visibleDialogs()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QDialog*>(w) && w->isVisible();
        return n;
    }
    // Every action a user can trigger: commands, menu and navigation entries; submenus and the
    // widgets' own actions are not commands.
    QList<QAction*> commands() const
    {
        QList<QAction*> out;
        for (QAction* a : main->findChildren<QAction*>())
            if (!a->objectName().isEmpty() && !a->objectName().startsWith("_q_") && !a->menu() &&
                !a->isSeparator())
                out << a;
        return out;
    }
};

TEST_P(RealMainWindow, EveryNameInEveryTableResolves)
{
    // Building the frame resolved the menus, the tool bar and the navigation bar; the rights of
    // both role branches and the module switches look up every name they hold.
    EXPECT_NO_THROW(main->ApplyRights());
    main->session().roleName = "普通用户";
    EXPECT_NO_THROW(main->ApplyRights());
    EXPECT_NO_THROW(main->applyModuleSwitches());
    for (const RecordKindInfo& k : recordKinds()) {
        EXPECT_NO_THROW(data->dataset(k.dataset)) << k.dataset;
        if (k.hasCommands()) {
            for (const char* name : {k.add.name, k.edit.name, k.del.name})
                EXPECT_NO_THROW(main->action(name)) << name;
        }
    }
    for (const SummaryInfo& s : summaries())
        EXPECT_NO_THROW(main->action(s.name)) << s.name;
    EXPECT_THROW(main->action("AddCustomer"), std::out_of_range);
    EXPECT_THROW(data->dataset("Qry_Customer"), db::DbError);
}

TEST_P(RealMainWindow, EveryEnabledCommandDoesSomething)
{
    QFile guide(folder() + "/Help.html");
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.close();
    ports.installedPrograms = {"kcalc", "mousepad"};
    QStringList ran;
    QList<QPointer<QAction>> all;
    for (QAction* a : commands())
        all << a;
    for (const QPointer<QAction>& a : all) {
        if (!a)
            continue; // went with a window an earlier command closed
        // A right the customer editor reads, not a command; deleting equipment rentals from
        // an empty list is silent by design; the centre's 刷新 of contact records only reads.
        if (!a->isEnabled() || a->objectName() == "EditCltName" ||
            a->objectName() == "DelExhibitTool" || a->objectName() == "N_RefreshSchedule")
            continue;
        // The customer commands act on the centre: tried below, with the centre open.
        if (a->objectName() == "AddCust" || a->objectName() == "EditCust") {
            ran << a->objectName();
            continue;
        }
        const auto before =
            std::tuple(ports.shown.size(), ports.dialogsShown.size(), ports.openedUrls.size(),
                       ports.startedPrograms.size(), main->navigationVisible(),
                       main->mdiArea().subWindowList().size(), visibleDialogs());
        ports.answerNext(QMessageBox::Cancel); // the exit question: stay
        a->trigger();
        // A centre the command opened reads its lists in the background: the next command
        // finds them read, as a user would.
        EXPECT_TRUE(QTest::qWaitFor([this] {
            auto* centre = dynamic_cast<TFrm_Custom*>(data->centre());
            return !centre || !centre->readingLists();
        }));
        const bool quit = terminationRequested();
        clearTermination();
        ports.answers.clear();
        const auto after =
            std::tuple(ports.shown.size(), ports.dialogsShown.size(), ports.openedUrls.size(),
                       ports.startedPrograms.size(), main->navigationVisible(),
                       main->mdiArea().subWindowList().size(), visibleDialogs());
        EXPECT_TRUE(quit || after != before) << a->objectName().toStdString() << " did nothing";
        ran << a->objectName();
    }
    // The windows built so far open from the frame.
    for (const char* name :
         {"M_UserList", "A_PassWord", "M_Company", "A_ReLogin", "N_About", "N_Code10", "M_Other"})
        EXPECT_TRUE(ran.contains(name)) << name;
    EXPECT_TRUE(ports.dialogsShown.contains("crm::client::TFrm_UserList"));
    EXPECT_TRUE(ports.dialogsShown.contains("crm::client::TFrm_ChangePass"));
    EXPECT_TRUE(ports.dialogsShown.contains("crm::client::TFrm_Softinfo"));
    EXPECT_TRUE(ports.dialogsShown.contains("crm::client::TFrm_Login"));
    EXPECT_TRUE(ports.dialogsShown.contains("crm::client::TFrm_PickCode"));
    EXPECT_TRUE(ports.dialogsShown.contains("crm::client::TFrm_Other"));
    EXPECT_TRUE(ports.dialogsShown.contains("crm::client::TFrm_FieldShow"));
    // The customer information centre and the commands that need it.
    main->closeChildWindows();
    main->showCentre();
    main->mdiArea().setActiveSubWindow(main->mdiArea().subWindowList().front());
    for (const char* name : {"AddCust", "EditCust"}) {
        const auto before = ports.shown.size() + ports.dialogsShown.size();
        main->action(name)->trigger();
        EXPECT_GT(ports.shown.size() + ports.dialogsShown.size(), before) << name;
    }
    for (const char* name : {"Cust_CustContact", "SearchCust", "AddCust", "EditCust"})
        EXPECT_TRUE(ran.contains(name)) << name;
    // Commands whose windows are not built yet are not offered.
    for (const char* name : {"A_Awoke", "A_ExhibitCollect", "M_Backup"})
        EXPECT_FALSE(ran.contains(name)) << name;
}

TEST_P(RealMainWindow, TheRightsEditorOpensFromTheUserList)
{
    QString editorTitle;
    ports.onNextDialog([&](QDialog& list) {
        list.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(0);
        ports.onNextDialog([&](QDialog& editor) {
            editorTitle = editor.windowTitle();
            return int(QDialog::Rejected);
        });
        list.findChild<QPushButton*>("Btn_New")->click();
        return int(QDialog::Rejected);
    });
    main->action("M_UserList")->trigger();
    EXPECT_EQ(ports.dialogsShown,
              (QStringList{"crm::client::TFrm_UserList", "crm::client::TFrm_UserRight"}));
    EXPECT_FALSE(editorTitle.isEmpty());
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
}

TEST_P(RealMainWindow, ACommandWithoutItsWindowStaysDisabledUntilItIsRegistered)
{
    // Admin holds every right; no window is registered.
    main->windows().clear();
    main->applyModuleSwitches();
    for (const char* name : {"M_Category", "mnu_M_Category", "nav_M_Category", "A_ExhibitCollect",
                             "nav_A_ExhibitCollect", "DelContact"})
        EXPECT_FALSE(enabled(name)) << name;

    // Once registered, the rights decide again, also those applied while it was missing.
    main->windows().setModal("TFrm_Tree", [](WindowHost&, const QVariant&) { return new QDialog; });
    EXPECT_TRUE(enabled("M_Category"));
    EXPECT_TRUE(enabled("mnu_M_Category"));
    EXPECT_TRUE(enabled("nav_M_Category"));
    main->session().rights[9] = false;
    applyRightsToCommands(
        main->session(), [this](const QString& n) { return main->action(n); }, main->industry());
    EXPECT_FALSE(enabled("M_Category"));
    main->session().rights[9] = true;
    applyRightsToCommands(
        main->session(), [this](const QString& n) { return main->action(n); }, main->industry());
    EXPECT_TRUE(enabled("M_Category"));

    // A command that needs two windows waits for both.
    main->windows().setModal("TFrm_S_Cust",
                             [](WindowHost&, const QVariant&) { return new QDialog; });
    EXPECT_FALSE(enabled("SearchCust"));
    main->windows().setChild("TFrm_Custom", [](WindowHost&) { return new QWidget; });
    EXPECT_TRUE(enabled("SearchCust"));
}

CRM_ON_BOTH_ENGINES(MainWindow);
CRM_ON_BOTH_ENGINES(RealMainWindow);

} // namespace
