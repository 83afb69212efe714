#include "client/core/BuildInfo.h"
#include "client/core/TFrm_Data.h"
#include "client/core/TFrm_Login.h"
#include "client/core/Termination.h"
#include "client/main/TFrm_Main.h"
#include "common/OnlineSessions.h"
#include "common/SqlText.h"
#include "tests/client/support/ClientTest.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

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
    EXPECT_EQ(checkFromElsewhere("李四"), 2);
    EXPECT_EQ(checkFromElsewhere("Admin"), 1); // free again
    EXPECT_TRUE(main->heartbeatTimer().isActive());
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

CRM_ON_BOTH_ENGINES(MainWindow);

} // namespace
