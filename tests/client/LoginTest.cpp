/*
 * Drives the TFrm_Login dialog through its widgets, found by object name, on both database
 * engines. Each dialog shares the fixture's connection, an IniFile loaded from the config path, a
 * SessionContext and a RecordingHost, so one dialog's effects are visible to the next. Message
 * boxes are captured in ports.shown. The tests cover what a successful login writes into the
 * session and host, refusals that keep the dialog open, the list position saved under
 * login/username, replacing plain-text passwords with hashes, and a failed query leaving the
 * earlier session untouched.
 */
#include "client/core/TFrm_Login.h"
#include "common/IniFile.h"
#include "common/Passwords.h"
#include "common/SqlText.h"
#include "tests/client/support/ClientTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace crm;
using namespace crm::client;

namespace {

// Stores each panel text by index and counts ApplyRights calls, so the dialog's calls to its host
// can be checked without a main window.
class RecordingHost : public LoginHost
{
public:
    void setPanelText(int panel, const QString& text) override { panels[panel] = text; }
    QString panelText(int panel) const override { return panels.value(panel); }
    void ApplyRights() override { ++rightsApplied; }
    QMap<int, QString> panels;
    int rightsApplied = 0;
};

class Login : public test::ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // Reloading in every SetUp gives each test the file as it is on disk at that moment.
        config = IniFile(configPath());
        config.load();
    }

    // Each call builds a new dialog around the same config, session and host.
    std::unique_ptr<TFrm_Login> window()
    {
        return std::make_unique<TFrm_Login>(conn(), config, session, &host);
    }

    // Chooses the user by name (or none), types the password and presses OK.
    static void attempt(TFrm_Login& w, const QString& user, const QString& password)
    {
        auto* users = w.findChild<QComboBox*>("C_UserName");
        // The refusal case with user "" depends on findText returning -1, which leaves no user
        // chosen.
        users->setCurrentIndex(users->findText(user));
        w.findChild<QLineEdit*>("Edit_PassWord")->setText(password);
        w.findChild<QPushButton*>("Btn_OK")->click();
    }

    QString storedPassword(const QString& user)
    {
        return conn()
            .scalar("select Password from admin where UserName=" + sql::q(user))
            .toString();
    }

    int rememberedPosition()
    {
        IniFile fresh(configPath());
        fresh.load();
        // The default of -99 marks a missing key, distinct from the -1 the dialog writes when no
        // user is chosen.
        return fresh.readInteger("login", "username", -99);
    }

    IniFile config;
    SessionContext session;
    RecordingHost host;
};

TEST_P(Login, AdminWithEmptyPasswordLogsInAndFillsTheSession)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), "登录Veloran客户关系管理系统");
    EXPECT_EQ(w->findChild<QLineEdit*>("Edit_PassWord")->echoMode(), QLineEdit::Password);
    attempt(*w, "Admin", "");

    // Streaming lastText puts the unexpected message into the failure output.
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_TRUE(w->loginSucceeded());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(session.userName, "Admin");
    EXPECT_EQ(session.roleName, "超级管理员");
    EXPECT_EQ(session.project, "默认项目组");
    EXPECT_TRUE(session.mayCrossProjects);
    EXPECT_EQ(host.panels.value(0), " 当前操作员: Admin");
    EXPECT_EQ(host.rightsApplied, 1);
    // The super administrator gets every right from 1 to kRightCount.
    for (int n = 1; n <= kRightCount; ++n)
        ASSERT_TRUE(session.rights[size_t(n)]) << n;
    EXPECT_EQ(session.operableCategories, "01,0101,0102,02,0201");
    // Admin is the first list entry, so position 0 is saved.
    EXPECT_EQ(rememberedPosition(), 0);
    // The empty plain-text password is now kept as a hash, and still an empty one.
    EXPECT_TRUE(passwords::isHash(storedPassword("Admin")));
    EXPECT_TRUE(passwords::verify("", storedPassword("Admin")));
}

TEST_P(Login, RefusalsKeepTheWindowOpenAndRememberTheChoice)
{
    addUser("张三", "pw'1");
    // Each case gives the chosen user, the typed password, the expected warning, the password
    // field's text afterwards and the saved list position. Without a user, the typed text stays
    // and -1 is saved; otherwise the field is cleared and 1 is saved, the second entry after
    // Admin. The last two cases show that the comparison is exact: case differs in one and a
    // trailing space in the other.
    struct Case
    {
        const char* user;
        const char* typed;
        const char* message;
        const char* fieldAfter;
        int position;
    } cases[] = {
        {"", "pw'1", "请选择一个用户名！", "pw'1", -1},
        {"张三", "", "请输入密码！", "", 1},
        {"张三", "PW'1", "密码错误，请重新输入密码！", "", 1},
        {"张三", "pw'1 ", "密码错误，请重新输入密码！", "", 1},
    };
    for (const Case& c : cases) {
        ports.shown.clear();
        auto w = window();
        attempt(*w, c.user, c.typed);
        // A fresh dialog and a cleared ports list each round mean exactly one warning per attempt.
        ASSERT_EQ(ports.shown.size(), 1u) << c.typed;
        EXPECT_EQ(ports.shown[0].text, c.message);
        EXPECT_EQ(ports.shown[0].caption, "警告");
        EXPECT_EQ(ports.shown[0].icon, QMessageBox::Critical);
        EXPECT_FALSE(w->loginSucceeded());
        EXPECT_EQ(w->findChild<QLineEdit*>("Edit_PassWord")->text(), c.fieldAfter);
        EXPECT_EQ(rememberedPosition(), c.position) << c.typed;
    }
    EXPECT_TRUE(session.userName.isEmpty());
    EXPECT_EQ(host.rightsApplied, 0);
}

TEST_P(Login, CancelAfterAWrongPasswordKeepsTheRememberedUser)
{
    addUser("张三", "pw");
    {
        auto w = window();
        attempt(*w, "张三", "wrong");
        w->findChild<QPushButton*>("Btn_Cancel")->click();
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_FALSE(w->loginSucceeded());
    }
    // The choice was saved when OK was pressed, even though the password was wrong, and Cancel
    // does not undo it.
    EXPECT_EQ(rememberedPosition(), 1);
    // The shared config is reloaded so the next dialog reads what the first one wrote to disk.
    config.load();
    auto again = window();
    EXPECT_EQ(again->findChild<QComboBox*>("C_UserName")->currentText(), "张三");
}

TEST_P(Login, ListOffersEnabledUsersInCreationOrder)
{
    // A new installation's only user is chosen already.
    EXPECT_EQ(window()->findChild<QComboBox*>("C_UserName")->currentText(), "Admin");
    // A user added with 0 as the third argument is left out of the list.
    addUser("停用", "", 0);
    addUser("乙", "");
    auto w = window();
    auto* users = w->findChild<QComboBox*>("C_UserName");
    QStringList names;
    for (int i = 0; i < users->count(); ++i)
        names << users->itemText(i);
    EXPECT_EQ(names, (QStringList{"Admin", "乙"}));
    // With two users and no saved position, no user is preselected, unlike the single-user case
    // above.
    EXPECT_EQ(users->currentIndex(), -1); // nothing remembered yet
}

TEST_P(Login, CategoriesAndRightsComeFromTheUsersRows)
{
    addUser("甲", "pw");
    // Each category code is the part of F_Name before the dash, so the two rows give "01,0102".
    // Rights are numbered after the f in FunctionName; numbers without a row, such as 4 or 100,
    // stay false.
    conn().exec("insert into limits (F_Code, F_Name) values ('甲', '01-甲'), ('甲', '0102-乙')");
    conn().exec("insert into T_UserAuthority (UserName, FunctionName, Authority) values "
                "('甲', 'f1', 1), ('甲', 'f2', 0), ('甲', 'f3', 1)");
    auto w = window();
    attempt(*w, "甲", "pw");
    ASSERT_TRUE(w->loginSucceeded()) << ports.lastText().toStdString();
    EXPECT_EQ(session.operableCategories, "01,0102");
    EXPECT_EQ(session.visibleCategories, "00");
    EXPECT_EQ(session.permit, 1);
    EXPECT_TRUE(session.rights[1]);
    EXPECT_FALSE(session.rights[2]);
    EXPECT_TRUE(session.rights[3]);
    EXPECT_FALSE(session.rights[4]);
    EXPECT_FALSE(session.rights[100]);
}

TEST_P(Login, LegacyPlainTextPasswordIsReplacedByItsHash)
{
    addUser("老用户", "Secret");
    {
        auto w = window();
        // A wrong-case attempt is refused and leaves the stored text unchanged; the same dialog
        // then accepts the exact password.
        attempt(*w, "老用户", "secret");
        EXPECT_FALSE(w->loginSucceeded());
        EXPECT_EQ(storedPassword("老用户"), "Secret"); // a failed try changes nothing
        attempt(*w, "老用户", "Secret");
        EXPECT_TRUE(w->loginSucceeded());
    }
    const QString stored = storedPassword("老用户");
    // After a successful login the stored value is an Argon2id encoded hash, and the third login
    // verifies against it.
    EXPECT_TRUE(stored.startsWith("$argon2id$")) << stored.toStdString();
    EXPECT_TRUE(passwords::verify("Secret", stored));

    ports.shown.clear();
    auto again = window();
    attempt(*again, "老用户", "Secret");
    EXPECT_TRUE(again->loginSucceeded()) << ports.lastText().toStdString();
}

TEST_P(Login, AFailingStatementKeepsThePreviousSessionWhole)
{
    session.userName = "旧用户";
    session.roleName = "普通用户";
    session.operableCategories = "09";
    session.rights[5] = true;
    // The failure comes after rights and categories are read, so this test only passes if nothing
    // reaches the session before the last read succeeds.
    conn().exec("drop table Alllimits"); // read last, after the rights and the categories
    auto w = window();
    attempt(*w, "Admin", "");

    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_TRUE(ports.shown[0].text.contains("Alllimits")) << ports.lastText().toStdString();
    EXPECT_FALSE(w->loginSucceeded());
    EXPECT_EQ(session.userName, "旧用户");
    EXPECT_EQ(session.roleName, "普通用户");
    EXPECT_EQ(session.operableCategories, "09");
    EXPECT_TRUE(session.rights[5]);
    // Had the admin's rights been written in part, right 1 would now be set.
    EXPECT_FALSE(session.rights[1]);
    EXPECT_TRUE(host.panels.isEmpty());
    EXPECT_EQ(host.rightsApplied, 0);
}

TEST_P(Login, FocusStartsWhereTheTypingIs)
{
    addUser("张三", "pw");
    // A saved position of 1 must put focus on the password field; -1 must put it on the user box.
    for (const int remembered : {1, -1}) {
        config.writeInteger("login", "username", remembered);
        auto w = window();
        w->show();
        // The focus widget is only meaningful once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        const char* expected = remembered >= 0 ? "Edit_PassWord" : "C_UserName";
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), expected) << remembered;
    }
}

CRM_ON_BOTH_ENGINES(Login);

} // namespace
