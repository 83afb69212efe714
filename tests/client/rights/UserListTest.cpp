/*
 * Tests the user-list window of the rights module against a live database through the shared
 * rights fixture. Each test seeds accounts, logs a session in, builds the window with open() and
 * drives it through child widgets found by object name. Message boxes and dialogs go through the
 * fixture's ports object, which records their texts, captions, icons and buttons and answers
 * questions queued with answerNext. A test therefore checks both what the user was told and which
 * rows remain. rowsOf totals an account's rows in four tables, and that total shows whether a
 * delete was complete or left the account untouched.
 */
#include "client/rights/TFrm_UserList.h"
#include "client/rights/TFrm_UserRight.h"
#include "common/SqlText.h"
#include "tests/client/rights/RightsFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace crm;
using namespace crm::client;

namespace {

class UserList : public test::RightsTest
{
protected:
    // Constructs the window on the fixture's connection and session, then calls prepare() before
    // returning. Every test calls loginAs first, so the window starts with that session.
    std::unique_ptr<TFrm_UserList> open()
    {
        auto w = std::make_unique<TFrm_UserList>(conn(), session);
        w->prepare();
        return w;
    }
    // Looks up a descendant by object name. A miss records a non-fatal failure that names the
    // widget but still returns null, so callers that dereference the result depend on the name
    // being right.
    template <class T> static T* child(const QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Reads column 1 of each top-level row in display order. Column 1 holds the user name, column
    // 0 the UserID and column 2 the state text, as the first test checks.
    static QStringList names(const QWidget& w)
    {
        QStringList out;
        auto* list = child<QTreeWidget>(w, "ListView_User");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(1);
        return out;
    }
    // Needs exactly one row whose column 1 equals the name. ASSERT_EQ in a void helper only
    // returns from the helper, so a missing or duplicated name fails the test while the caller
    // keeps running.
    static void select(const QWidget& w, const QString& name)
    {
        auto* list = child<QTreeWidget>(w, "ListView_User");
        const auto found = list->findItems(name, Qt::MatchExactly, 1);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->setCurrentItem(found.first());
    }
    static void click(const QWidget& w, const char* button)
    {
        child<QPushButton>(w, button)->click();
    }
    // Adds up the user's rows in admin, T_UserAuthority, limits and Alllimits, with the name
    // quoted by sql::q. An account from addAccount with no groups gives 1 + 100 = 101, and 0 means
    // every row of the account is gone.
    int rowsOf(const QString& user)
    {
        const QString u = sql::q(user);
        return count("select count(*) from admin where UserName=" + u) +
               count("select count(*) from T_UserAuthority where UserName=" + u) +
               count("select count(*) from limits where F_Code=" + u) +
               count("select count(*) from Alllimits where F_Code=" + u);
    }
};

// Disables the second account directly in SQL. The list keeps Admin first, shows Remark in column
// 2 and the UserID in column 0, and stores under Qt::UserRole + 1 a flag that is false for the
// disabled account and true for Admin.
TEST_P(UserList, ListsTheAccountsWithTheirState)
{
    addAccount("员工", "普通用户");
    conn().exec("update admin set IsUser=0, Remark='停用' where UserName='员工'");
    loginAs("Admin");
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "操作权限管理");
    auto* list = child<QTreeWidget>(*w, "ListView_User");
    EXPECT_EQ(list->headerItem()->text(0), "编号");
    EXPECT_EQ(names(*w), (QStringList{"Admin", "员工"}));
    QTreeWidgetItem* disabled = list->topLevelItem(1);
    EXPECT_EQ(disabled->text(2), "停用");
    EXPECT_EQ(disabled->text(0), text("select UserID from admin where UserName='员工'"));
    EXPECT_FALSE(disabled->data(0, Qt::UserRole + 1).toBool());
    EXPECT_TRUE(list->topLevelItem(0)->data(0, Qt::UserRole + 1).toBool());
}

// Admin gets the confirmation question first. Answering No stops there, and answering Yes leads to
// the refusal. ports.shown is cleared between the two attempts, so the second texts() list holds
// only the second attempt's messages. UserID 1 still counting 1 shows nothing was deleted.
TEST_P(UserList, TheAdministratorAccountIsRefusedAfterTheQuestion)
{
    loginAs("Admin");
    auto w = open();
    select(*w, "Admin");

    ports.answerNext(QMessageBox::No);
    click(*w, "Btn_Delete");
    EXPECT_EQ(ports.texts(), QStringList{"您确认要删除该用户吗？"});

    ports.shown.clear();
    ports.answerNext(QMessageBox::Yes);
    click(*w, "Btn_Delete");
    EXPECT_EQ(ports.texts(),
              (QStringList{"您确认要删除该用户吗？", "这是系统管理员帐号，不能删除"}));
    EXPECT_EQ(ports.shown[0].caption, "警告");
    EXPECT_EQ(ports.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(ports.shown[1].caption, "警告");
    EXPECT_EQ(names(*w), QStringList{"Admin"});
    EXPECT_EQ(count("select count(*) from admin where UserID=1"), 1);
}

// Both accounts get a row in limits and in Alllimits, so a delete that ignored F_Code would show
// up in the survivor: 同事 must keep 1 admin + 100 rights + 1 limits + 1 Alllimits = 103 rows.
TEST_P(UserList, DeletingAUserTakesItsRightsAndBothGroupLists)
{
    addAccount("员工", "普通用户");
    addAccount("同事", "普通用户");
    for (const char* table : {"limits", "Alllimits"})
        conn().exec(QStringLiteral("insert into %1 (F_Code, F_Name) values ('员工', "
                                   "'01-展商客户'), ('同事', '01-展商客户')")
                        .arg(QString::fromLatin1(table)));
    loginAs("Admin");
    auto w = open();
    select(*w, "员工");
    ports.answerNext(QMessageBox::Yes);
    click(*w, "Btn_Delete");

    EXPECT_EQ(ports.lastText(), "删除用户成功!");
    EXPECT_EQ(names(*w), (QStringList{"Admin", "同事"}));
    EXPECT_EQ(rowsOf("员工"), 0);
    EXPECT_EQ(rowsOf("同事"), 1 + 100 + 1 + 1);
}

// Dropping Alllimits after the window is open makes the delete fail. The test expects nothing
// removed: the admin row and all 100 right rows stay, and the entry is back in the list.
TEST_P(UserList, AFailedDeleteChangesNothingAndBringsTheEntryBack)
{
    addAccount("员工", "普通用户");
    loginAs("Admin");
    auto w = open();
    conn().exec("drop table Alllimits");
    select(*w, "员工");
    ports.answerNext(QMessageBox::Yes);
    click(*w, "Btn_Delete");

    EXPECT_EQ(ports.lastText(), "删除用户失败!");
    EXPECT_EQ(names(*w), (QStringList{"Admin", "员工"}));
    EXPECT_EQ(count("select count(*) from admin where UserName='员工'"), 1);
    EXPECT_EQ(count("select count(*) from T_UserAuthority where UserName='员工'"), 100);
}

// Each case pairs a session with a target account. An empty refusal means the editor opens. The
// cases check three rules: nobody edits Admin, an account may edit an equal or lower role
// including itself, and no account edits a higher role.
TEST_P(UserList, WhoMayEditWhom)
{
    addAccount("超管", "超级管理员");
    addAccount("经理", "普通管理员");
    addAccount("员工", "普通用户");
    addAccount("同事", "普通用户");
    struct Case
    {
        const char* session;
        const char* target;
        const char* refusal; // empty: the editor opens
    };
    const Case cases[] = {
        {"Admin", "Admin", "此用户为系统专用用户，不能被编辑！"},
        {"超管", "Admin", "此用户为系统专用用户，不能被编辑！"},
        {"经理", "超管", "你没有权限修改该用户！"},
        {"经理", "员工", ""},
        {"经理", "经理", ""},
        {"员工", "经理", "你没有权限修改该用户！"},
        {"员工", "超管", "你没有权限修改该用户！"},
        {"员工", "同事", ""},
        {"超管", "经理", ""},
    };
    // Both records are cleared and a fresh window is built for each case, so the checks see only
    // this case's messages and dialogs.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.session) + " -> " + c.target);
        loginAs(QString::fromUtf8(c.session));
        ports.shown.clear();
        ports.dialogsShown.clear();
        auto w = open();
        select(*w, QString::fromUtf8(c.target));
        click(*w, "Btn_Edit");
        // Tests only the first character, so "" takes the branch that expects no message and
        // exactly one TFrm_UserRight dialog.
        if (*c.refusal) {
            EXPECT_EQ(ports.texts(), QStringList{QString::fromUtf8(c.refusal)});
            EXPECT_TRUE(ports.dialogsShown.isEmpty());
        } else {
            EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
            EXPECT_EQ(ports.dialogsShown, QStringList{"crm::client::TFrm_UserRight"});
        }
    }
}

// The same role ladder, now for deleting. A delete lasts across the loop, so the case that deletes
// 经理 comes after the refused case on 经理, and 同事 is used once.
TEST_P(UserList, NobodyDeletesAnAccountAboveTheOwnRole)
{
    addAccount("超管", "超级管理员");
    addAccount("经理", "普通管理员");
    addAccount("员工", "普通用户");
    addAccount("同事", "普通用户");
    // A 普通用户 given right 1 reaches the user list.
    conn().exec("update T_UserAuthority set Authority=1 where UserAuthorityID=(select "
                "min(UserAuthorityID) from T_UserAuthority where UserName='员工')");
    struct Case
    {
        const char* session;
        const char* target;
        bool deleted;
    };
    const Case cases[] = {
        {"经理", "超管", false}, {"员工", "超管", false}, {"员工", "经理", false},
        {"经理", "同事", true},  {"超管", "经理", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.session) + " -> " + c.target);
        loginAs(QString::fromUtf8(c.session));
        ports.shown.clear();
        auto w = open();
        select(*w, QString::fromUtf8(c.target));
        ports.answerNext(QMessageBox::Yes);
        click(*w, "Btn_Delete");
        // Checks all three outcomes together: the message, whether all four tables were emptied
        // for the target, and whether the name is still listed.
        EXPECT_EQ(ports.lastText(), c.deleted ? "删除用户成功!" : "你没有权限删除该用户！");
        EXPECT_EQ(rowsOf(QString::fromUtf8(c.target)) == 0, c.deleted);
        EXPECT_EQ(names(*w).contains(QString::fromUtf8(c.target)), !c.deleted);
    }
}

// The window is shown and the list focused so Return arrives as a real key event. Return opens the
// editor with no message and leaves 1 admin + 100 right rows.
TEST_P(UserList, EnterOpensTheSelectedAccountAndNeverDeletesIt)
{
    addAccount("员工", "普通用户");
    loginAs("Admin");
    auto w = open();
    w->show();
    select(*w, "员工");
    auto* list = child<QTreeWidget>(*w, "ListView_User");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(ports.dialogsShown, QStringList{"crm::client::TFrm_UserRight"});
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(rowsOf("员工"), 1 + 100);

    // The delete question itself answers No to Enter.
    click(*w, "Btn_Delete");
    // Exactly one question is recorded, its default button is No, and the rows stay at 101.
    // Btn_Delete is neither default nor autoDefault, so Return in the window is not routed to it.
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].text, "您确认要删除该用户吗？");
    EXPECT_EQ(ports.shown[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(rowsOf("员工"), 1 + 100);
    EXPECT_FALSE(child<QPushButton>(*w, "Btn_Delete")->isDefault());
    EXPECT_FALSE(child<QPushButton>(*w, "Btn_Delete")->autoDefault());
}

// Tab index 1 is the role tab. There Btn_New and Btn_Delete are hidden, and a 普通管理员 editing a
// role's rights is refused. After loginAs("Admin"), the same window opens TFrm_UserRight in role
// mode for the selected role. Returning to tab 0 shows both buttons again.
TEST_P(UserList, TheRoleTabListsRolesForTheSuperAdministratorOnly)
{
    addAccount("经理", "普通管理员");
    loginAs("经理");
    auto w = open();
    w->show();
    auto* tabs = child<QTabWidget>(*w, "PageControl1");
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(child<QPushButton>(*w, "Btn_New")->isVisible());
    EXPECT_FALSE(child<QPushButton>(*w, "Btn_Delete")->isVisible());
    auto* roles = child<QTreeWidget>(*w, "ListView_Part");
    ASSERT_EQ(roles->topLevelItemCount(), 3);
    EXPECT_EQ(roles->topLevelItem(2)->text(1), "普通用户");
    roles->setCurrentItem(roles->topLevelItem(2));
    click(*w, "Btn_Edit");
    EXPECT_EQ(ports.texts(), QStringList{"你没有权限修改角色的权限！"});

    loginAs("Admin");
    // The reference dynamic_cast throws std::bad_cast if the dialog is not a TFrm_UserRight, which
    // fails the test. The lambda returns a QDialog result code.
    ports.onNextDialog([](QDialog& d) {
        auto& editor = dynamic_cast<TFrm_UserRight&>(d);
        EXPECT_TRUE(editor.isRoleMode());
        EXPECT_EQ(editor.findChild<QLineEdit*>("Edit_PartName")->text(), "普通用户");
        return int(QDialog::Rejected);
    });
    click(*w, "Btn_Edit");
    EXPECT_EQ(ports.dialogsShown.size(), 1);

    tabs->setCurrentIndex(0);
    EXPECT_TRUE(child<QPushButton>(*w, "Btn_New")->isVisible());
    EXPECT_TRUE(child<QPushButton>(*w, "Btn_Delete")->isVisible());
}

// The handler fills the editor, saves and exits, and the list then holds the new name and shows
// only the success message. A row added later in SQL appears after Act_Refresh is triggered, so
// the refresh action reads admin again.
TEST_P(UserList, AUserAddedInTheEditorAppearsInTheList)
{
    loginAs("Admin");
    auto w = open();
    ports.onNextDialog([](QDialog& d) {
        d.findChild<QLineEdit*>("Edit_UserName")->setText("新人");
        auto* roles = d.findChild<QComboBox*>("Combo_Part");
        roles->setCurrentIndex(roles->findText("普通管理员"));
        d.findChild<QPushButton*>("Btn_Save")->click();
        d.findChild<QPushButton*>("Btn_Exit")->click();
        return d.result();
    });
    click(*w, "Btn_New");
    EXPECT_EQ(ports.texts(), QStringList{"添加操作员成功"});
    EXPECT_EQ(names(*w), (QStringList{"Admin", "新人"}));

    // "刷新" reads what another client stored meanwhile.
    addAccount("别处", "普通用户");
    child<QAction>(*w, "Act_Refresh")->trigger();
    EXPECT_EQ(names(*w), (QStringList{"Admin", "新人", "别处"}));
}

CRM_ON_BOTH_ENGINES(UserList);

} // namespace
