/*
 * Tests the account and role editor TFrm_UserRight against the database. open() sets the industry
 * code, hooks the list-changed callback to a counter, then calls prepare with a mode ("User" or
 * "Part"), an adding flag and an account or role ID. Tests fill fields found by name, pick a role
 * and a project group, toggle rights through the grid model as a view would, check category tree
 * nodes, and press Btn_Save or Btn_Exit. Results are read back from admin, T_UserAuthority,
 * T_PartAuthority, limits and Alllimits, and messages come from the fixture's ports record. Stored
 * right rows are compared in UserAuthorityID or F_ID order, because a row's position stands for
 * its right number.
 */
#include "client/rights/CategoryTree.h"
#include "client/rights/TFrm_UserRight.h"
#include "common/Gbk.h"
#include "common/Passwords.h"
#include "common/SqlText.h"
#include "tests/client/rights/RightsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <memory>

using namespace crm;
using namespace crm::client;
using test::findNode;

namespace {

class UserRight : public test::RightsTest
{
protected:
    // The industry code and the list-changed callback are set before prepare, so both are in place
    // when prepare runs. With the default BASEKIT the grid lists only rows whose F_XTProdKind
    // matches '%BASEKIT,%', while EXPOKIT lists all 100 rights.
    std::unique_ptr<TFrm_UserRight> open(const QString& mode, bool adding, qint64 id,
                                         const QString& industry = QStringLiteral("BASEKIT"))
    {
        auto w = std::make_unique<TFrm_UserRight>(conn(), session);
        w->setIndustryCode(industry);
        w->setUserListChanged([this] { ++listReloads; });
        w->prepare(mode, adding, id);
        return w;
    }
    // Same lookup as in the list tests: a miss is reported with the widget name but still returns
    // null.
    template <class T> static T* child(const QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // findText gives -1 for an unknown or empty text, which clears the selection. setCurrentIndex
    // emits currentIndexChanged only when the index actually changes, which the role-change tests
    // rely on.
    static void chooseRole(const QWidget& w, const QString& role)
    {
        auto* roles = child<QComboBox>(w, "Combo_Part");
        roles->setCurrentIndex(roles->findText(role));
    }
    static void chooseProject(const QWidget& w, const QString& project)
    {
        auto* projects = child<QComboBox>(w, "Combo_Project");
        projects->setCurrentIndex(projects->findText(project));
    }
    static void click(const QWidget& w, const char* button)
    {
        child<QPushButton>(w, button)->click();
    }
    // Returns the grid's model: Grid_UserRight in user mode, Grid_PartRight in role mode.
    static QAbstractItemModel& rights(const QWidget& w, const char* grid = "Grid_UserRight")
    {
        return *child<QTableView>(w, grid)->model();
    }
    // Column 1 carries the check box. Only Qt::Checked counts, so a partially checked cell reads
    // as unchecked.
    static bool checked(const QAbstractItemModel& m, int row)
    {
        return m.index(row, 1).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // A click on the check box of a grid row, as the view delivers it.
    static bool toggle(QAbstractItemModel& m, int row)
    {
        return m.setData(m.index(row, 1), checked(m, row) ? Qt::Unchecked : Qt::Checked,
                         Qt::CheckStateRole);
    }
    // Linear search of column 0 for the function name; returns -1 when the grid does not list it.
    static int rowOf(const QAbstractItemModel& m, const QString& function)
    {
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.index(r, 0).data().toString() == function)
                return r;
        return -1;
    }
    // The function name of right n in the role's order.
    QString functionOfRight(int n)
    {
        return text(QStringLiteral("select FunctionName from T_System order by F_ID limit 1 "
                                   "offset %1")
                        .arg(n - 1));
    }
    // Right rows with an empty UserName; the tests expect none at any point, whether before
    // saving, after saving or after cancelling.
    int unsavedRows() { return count("select count(*) from T_UserAuthority where UserName=''"); }
    // Returns the first column of every result row as text, in the query's own order.
    QStringList authoritiesOf(const QString& select)
    {
        QStringList out;
        QSqlQuery q = conn().query(select);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Sorted, so comparisons do not depend on the order rows were stored in.
    QStringList groupsOf(const QString& table, const QString& user)
    {
        QStringList names = authoritiesOf(
            QStringLiteral("select F_Name from %1 where F_Code=%2").arg(table, sql::q(user)));
        names.sort();
        return names;
    }

    // Counts calls of the callback installed in open(); each successful save is expected to raise
    // it once.
    int listReloads = 0;
    // Accounts created so far in the hostile-text loop, so the admin total can be checked after
    // every input.
    int addedSoFar = 0;
};

TEST_P(UserRight, NewUserIsStoredWithTheRoleRightsAndItsGroups)
{
    loginAs("Admin");
    auto w = open("User", true, 0);
    EXPECT_EQ(w->windowTitle(), "新增操作员");
    // The name has spaces around it, yet the account is later found as '张三', so saving trims it.
    // The password contains a quote and must still verify against the stored hash.
    child<QLineEdit>(*w, "Edit_UserName")->setText(" 张三 ");
    child<QLineEdit>(*w, "Edit_PassWord")->setText("pw'1");
    chooseRole(*w, "普通用户");
    chooseProject(*w, "默认项目组");
    child<QLineEdit>(*w, "Edit_Remark")->setText("销售 'A'");
    EXPECT_EQ(unsavedRows(), 0); // the role's rights wait in the window until 保存
    EXPECT_GT(rights(*w).rowCount(), 0);

    auto* limits = child<QTreeWidget>(*w, "CheckTree_Limits");
    // The expected lists show how groups are stored. Checking 0101-重点展商 also stores its parent
    // 01-展商客户, and checking 02-观众客户 also stores its child 0201-专业观众.
    findNode(*limits, "0101-重点展商")->setCheckState(0, Qt::Checked);
    findNode(*child<QTreeWidget>(*w, "CheckTree_AllLimits"), "02-观众客户")
        ->setCheckState(0, Qt::Checked);
    click(*w, "Btn_Save");

    EXPECT_EQ(ports.texts(), QStringList{"添加操作员成功"});
    EXPECT_EQ(listReloads, 1);
    {
        QSqlQuery account = conn().query("select Password, PartName, Permit, IsUser, "
                                         "F_Project, Remark from admin where UserName='张三'");
        ASSERT_TRUE(account.next());
        EXPECT_TRUE(passwords::isHash(account.value(0).toString()));
        EXPECT_TRUE(passwords::verify("pw'1", account.value(0).toString()));
        EXPECT_EQ(account.value(1).toString(), "普通用户");
        // A new account is stored with Permit 1 and IsUser 1.
        EXPECT_EQ(account.value(2).toInt(), 1);
        EXPECT_EQ(account.value(3).toInt(), 1);
        EXPECT_EQ(account.value(4).toString(), "默认项目组");
        EXPECT_EQ(account.value(5).toString(), "销售 'A'");
    }
    EXPECT_EQ(unsavedRows(), 0);
    // The role's rows in the role's order, so the numbers mean what they mean for the role.
    EXPECT_EQ(authoritiesOf("select Authority from T_UserAuthority where UserName='张三' "
                            "order by UserAuthorityID"),
              authoritiesOf("select Authority from T_PartAuthority where PartName='普通用户' "
                            "order by F_ID"));
    // A checked group stores its partly checked parent too, never the project node.
    EXPECT_EQ(groupsOf("limits", "张三"), (QStringList{"01-展商客户", "0101-重点展商"}));
    EXPECT_EQ(groupsOf("Alllimits", "张三"), (QStringList{"02-观众客户", "0201-专业观众"}));
}

// Two ways to abandon a new account: Btn_Exit, which leaves the dialog Rejected, and destroying
// the window without closing it. Either way no unsaved right rows and no admin row remain.
TEST_P(UserRight, CancellingANewUserLeavesNoPreparedRows)
{
    loginAs("Admin");
    {
        auto w = open("User", true, 0);
        child<QLineEdit>(*w, "Edit_UserName")->setText("王五");
        chooseRole(*w, "普通管理员");
        click(*w, "Btn_Exit");
        EXPECT_EQ(unsavedRows(), 0);
        EXPECT_EQ(w->result(), QDialog::Rejected);
    }
    {
        auto w = open("User", true, 0);
        child<QLineEdit>(*w, "Edit_UserName")->setText("王五");
        chooseRole(*w, "普通用户");
    } // destroyed without being closed
    EXPECT_EQ(unsavedRows(), 0);
    EXPECT_EQ(count("select count(*) from admin where UserName='王五'"), 0);
}

// Three windows hold prepared rights at once. The third is exited first and then the other two are
// saved. Each saved account must match its own role row for row, so the windows cannot share rows
// kept under one empty name.
TEST_P(UserRight, AccountsPreparedAtOnceKeepTheirOwnRights)
{
    // Three administrators add accounts at the same time; each keeps the rows it prepared.
    loginAs("Admin");
    const char* const roles[] = {"普通用户", "普通管理员", "超级管理员"};
    std::vector<std::unique_ptr<TFrm_UserRight>> windows;
    for (const char* role : roles) {
        auto w = open("User", true, 0);
        child<QLineEdit>(*w, "Edit_UserName")->setText(QString::fromUtf8(role) + "账号");
        chooseRole(*w, QString::fromUtf8(role));
        chooseProject(*w, "默认项目组");
        windows.push_back(std::move(w));
    }
    click(*windows[2], "Btn_Exit");
    for (int i = 0; i < 2; ++i) {
        const QString role = QString::fromUtf8(roles[i]);
        SCOPED_TRACE(role.toStdString());
        click(*windows[size_t(i)], "Btn_Save");
        EXPECT_EQ(authoritiesOf("select Authority from T_UserAuthority where UserName=" +
                                sql::q(role + "账号") + " order by UserAuthorityID"),
                  authoritiesOf("select Authority from T_PartAuthority where PartName=" +
                                sql::q(role) + " order by F_ID"));
    }
    EXPECT_EQ(unsavedRows(), 0);
}

// Picking a role before typing a name is refused and the combo returns to -1. A 普通管理员 picking
// 超级管理员 is refused and Btn_Save is disabled. A permitted role enables Btn_Save again and fills the
// grid with that role's BASEKIT rows. No step writes unsaved rows.
TEST_P(UserRight, ChoosingARoleNeedsANameAndTheRightToGrantIt)
{
    addAccount("经理", "普通管理员");
    loginAs("经理");
    auto w = open("User", true, 0);
    auto* roles = child<QComboBox>(*w, "Combo_Part");

    chooseRole(*w, "普通用户");
    EXPECT_EQ(ports.lastText(), "请先输操作员姓名，然后再改变操作员角色！");
    EXPECT_EQ(roles->currentIndex(), -1);
    EXPECT_EQ(unsavedRows(), 0);

    child<QLineEdit>(*w, "Edit_UserName")->setText("赵六");
    chooseRole(*w, "超级管理员");
    EXPECT_EQ(ports.lastText(), "你没有权限授权该权限！");
    EXPECT_FALSE(child<QPushButton>(*w, "Btn_Save")->isEnabled());
    EXPECT_EQ(unsavedRows(), 0);

    chooseRole(*w, "普通用户");
    EXPECT_TRUE(child<QPushButton>(*w, "Btn_Save")->isEnabled());
    EXPECT_EQ(rights(*w).rowCount(),
              count("select count(*) from T_PartAuthority where PartName='普通用户' and "
                    "F_XTProdKind like '%BASEKIT,%'"));
    EXPECT_EQ(unsavedRows(), 0);
}

// Save checks one field at a time, in this order: a blank name (two spaces count as blank), no
// role, no project, then a duplicate name. 'admin' is refused as a duplicate of the existing
// Admin, so letter case does not make a name unique.
TEST_P(UserRight, AddingChecksEachFieldInTurn)
{
    loginAs("Admin");
    struct Case
    {
        const char* name;
        const char* role;
        const char* project;
        const char* message;
        const char* focused;
    };
    const Case cases[] = {
        {"  ", "", "", "用户名不得为空!", "Edit_UserName"},
        {"孙七", "", "", "请给用户指定权限!", "Combo_Part"},
        {"孙七", "普通用户", "", "请给用户指定项目组!", "Combo_Project"},
        {"admin", "普通管理员", "", "用户名重复,请换一个用户名!", "Edit_UserName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ports.shown.clear();
        auto w = open("User", true, 0);
        // The window is shown so focusWidget reports real focus. Tab 2 is chosen before saving so
        // the test can see the editor switch back to tab 0 and focus the offending field.
        w->show();
        child<QLineEdit>(*w, "Edit_UserName")->setText(QString::fromUtf8(c.name));
        if (*c.role)
            chooseRole(*w, QString::fromUtf8(c.role));
        if (*c.project)
            chooseProject(*w, QString::fromUtf8(c.project));
        child<QTabWidget>(*w, "PageControl1")->setCurrentIndex(2);
        click(*w, "Btn_Save");
        ASSERT_EQ(ports.shown.size(), 1u);
        EXPECT_EQ(ports.shown[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(ports.shown[0].caption, "警告");
        EXPECT_EQ(ports.shown[0].icon, QMessageBox::Information);
        EXPECT_EQ(child<QTabWidget>(*w, "PageControl1")->currentIndex(), 0);
        EXPECT_EQ(w->focusWidget(), child<QWidget>(*w, c.focused));
    }
    // Every case was refused, so only Admin is left.
    EXPECT_EQ(count("select count(*) from admin"), 1);
}

// Opening an account shows its name read-only, its role, a stored group checked and that group's
// parent partly checked. Saving without typing a password keeps '旧' as it was. Checking chk_IsUser
// stores IsUser 0. The limits total of 4 is 01-展商客户, 0101-重点展商, 02-观众客户 and 0201-专业观众.
TEST_P(UserRight, EditingShowsTheAccountWithItsGroupsAndKeepsAnUntypedPassword)
{
    const qint64 id = addAccount("员工", "普通用户");
    conn().exec("update admin set Password='旧', Remark='老员工' where UserName='员工'");
    conn().exec("insert into limits (F_Code, F_Name) values ('员工', '0101-重点展商')");
    loginAs("Admin");
    auto w = open("User", false, id);

    EXPECT_EQ(w->windowTitle(), "编辑操作员");
    EXPECT_TRUE(child<QLineEdit>(*w, "Edit_UserName")->isReadOnly());
    EXPECT_EQ(child<QComboBox>(*w, "Combo_Part")->currentText(), "普通用户");
    auto* limits = child<QTreeWidget>(*w, "CheckTree_Limits");
    EXPECT_EQ(findNode(*limits, "0101-重点展商")->checkState(0), Qt::Checked);
    EXPECT_EQ(findNode(*limits, "0102-一般展商")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(findNode(*limits, "01-展商客户")->checkState(0), Qt::PartiallyChecked);

    // A "%1" typed into a field is text, not a place for the next value of the statement.
    child<QLineEdit>(*w, "Edit_Remark")->setText("离职 '100%1'");
    child<QCheckBox>(*w, "chk_IsUser")->setChecked(true);
    findNode(*limits, "02-观众客户")->setCheckState(0, Qt::Checked);
    click(*w, "Btn_Save");

    EXPECT_EQ(ports.texts(), QStringList{"保存成功"});
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(listReloads, 1);
    EXPECT_EQ(text("select Remark from admin where UserName='员工'"), "离职 '100%1'");
    EXPECT_EQ(count("select IsUser from admin where UserName='员工'"), 0);
    EXPECT_EQ(text("select Password from admin where UserName='员工'"), "旧");
    EXPECT_EQ(count("select count(*) from limits where F_Code='员工'"), 4);

    // A typed password replaces the stored one, as a hash.
    auto again = open("User", false, id);
    child<QLineEdit>(*again, "Edit_PassWord")->setText("新");
    // setText clears QLineEdit's modified flag, so the flag is set by hand as typing would set it.
    child<QLineEdit>(*again, "Edit_PassWord")->setModified(true);
    click(*again, "Btn_Save");
    EXPECT_TRUE(passwords::verify("新", text("select Password from admin where UserName='员工'")));
}

// Storing 01 with 0101 shows 01 partly checked, 0101 checked and 0102 unchecked. 02 stored alone
// shows checked with its child 0201. Saving unchanged trees keeps limits as they were and adds
// 0201 to Alllimits, which the stored parent already stood for.
TEST_P(UserRight, ReopeningAnAccountKeepsItsStoredGroups)
{
    const qint64 id = addAccount("员工", "普通用户");
    // As the editor stores one group: the group and its partly checked parent. A parent stored
    // alone (rows from elsewhere) stands for the whole group.
    conn().exec("insert into limits (F_Code, F_Name) values ('员工', '01-展商客户'), "
                "('员工', '0101-重点展商')");
    conn().exec("insert into Alllimits (F_Code, F_Name) values ('员工', '02-观众客户')");
    loginAs("Admin");
    auto w = open("User", false, id);
    const auto& limits = *child<QTreeWidget>(*w, "CheckTree_Limits");
    const auto& allLimits = *child<QTreeWidget>(*w, "CheckTree_AllLimits");
    struct Case
    {
        const QTreeWidget* tree;
        const char* node;
        Qt::CheckState state;
    };
    const Case cases[] = {
        {&limits, "01-展商客户", Qt::PartiallyChecked}, {&limits, "0101-重点展商", Qt::Checked},
        {&limits, "0102-一般展商", Qt::Unchecked},      {&allLimits, "02-观众客户", Qt::Checked},
        {&allLimits, "0201-专业观众", Qt::Checked},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findNode(*c.tree, QString::fromUtf8(c.node))->checkState(0), c.state) << c.node;

    // Saving unchanged trees gives no group the account did not have.
    click(*w, "Btn_Save");
    EXPECT_EQ(groupsOf("limits", "员工"), (QStringList{"01-展商客户", "0101-重点展商"}));
    EXPECT_EQ(groupsOf("Alllimits", "员工"), (QStringList{"02-观众客户", "0201-专业观众"}));
}

TEST_P(UserRight, AUserGrantsOnlyRightsTheUserHolds)
{
    // 普通管理员 lacks right 14 (回收站) and right 45 (修改客户名称). With BASEKIT the grid
    // hides the exhibition rights, so right 45 sits at grid row 28 while right 28 is held.
    addAccount("经理", "普通管理员");
    const qint64 id = addAccount("员工", "普通用户");
    loginAs("经理");
    auto w = open("User", false, id);
    QAbstractItemModel& grid = rights(*w);
    // Both bulk check boxes are hidden for a session that is not Admin.
    EXPECT_TRUE(child<QCheckBox>(*w, "chk_SelectAll")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(*w, "chk_Invert")->isHidden());

    const int trash = rowOf(grid, functionOfRight(14));
    const int rename = rowOf(grid, functionOfRight(45));
    const int add = rowOf(grid, functionOfRight(8));
    // Row 27 counted from zero is grid row 28. This asserts the shift described above, which is
    // why positions in the grid cannot serve as right numbers.
    ASSERT_EQ(rename, 27);
    EXPECT_FALSE(toggle(grid, trash));
    EXPECT_FALSE(toggle(grid, rename));
    EXPECT_FALSE(checked(grid, trash));
    EXPECT_TRUE(toggle(grid, add));
    click(*w, "Btn_Save");

    // Index n-1 holds right n: index 7 is right 8, which was granted, and 13 and 44 are rights 14
    // and 45, which stay 0.
    const QStringList stored = authoritiesOf(
        "select Authority from T_UserAuthority where UserName='员工' order by UserAuthorityID");
    EXPECT_EQ(stored.at(7), "1");
    EXPECT_EQ(stored.at(13), "0");
    EXPECT_EQ(stored.at(44), "0");
}

// EXPOKIT lists all 100 rights. Select-all checks every row. Invert clears select-all and flips
// every row to unchecked. Unchecking invert afterwards leaves the rows as they are.
TEST_P(UserRight, AdminMaySelectAllAndInvert)
{
    const qint64 id = addAccount("员工", "普通用户");
    loginAs("Admin");
    auto w = open("User", false, id, "EXPOKIT");
    QAbstractItemModel& grid = rights(*w);
    ASSERT_EQ(grid.rowCount(), 100);
    auto* all = child<QCheckBox>(*w, "chk_SelectAll");
    auto* invert = child<QCheckBox>(*w, "chk_Invert");
    EXPECT_FALSE(all->isHidden());
    EXPECT_FALSE(invert->isHidden());

    all->setChecked(true);
    for (int r = 0; r < grid.rowCount(); ++r)
        EXPECT_TRUE(checked(grid, r)) << r;
    invert->setChecked(true);
    EXPECT_FALSE(all->isChecked());
    for (int r = 0; r < grid.rowCount(); ++r)
        EXPECT_FALSE(checked(grid, r)) << r;
    EXPECT_TRUE(toggle(grid, 0));
    invert->setChecked(false); // unchecking changes nothing
    EXPECT_TRUE(checked(grid, 0));
}

TEST_P(UserRight, ANewRoleWhileEditingReplacesEveryRightInTheRoleOrder)
{
    const qint64 id = addAccount("员工", "普通用户");
    // Empties the product kind of the account's first right row, so the BASEKIT grid does not list
    // that row.
    conn().exec("update T_UserAuthority set F_XTProdKind='' where UserName='员工' and "
                "UserAuthorityID in (select UserAuthorityID from T_UserAuthority where "
                "UserName='员工' order by UserAuthorityID limit 1)");
    loginAs("Admin");
    const QStringList before = authoritiesOf(
        "select Authority from T_UserAuthority where UserName='员工' order by UserAuthorityID");
    {
        // A role chosen and dropped with 退出 changes nothing.
        auto w = open("User", false, id);
        chooseRole(*w, "普通管理员");
        click(*w, "Btn_Exit");
        EXPECT_EQ(authoritiesOf("select Authority from T_UserAuthority where UserName='员工' "
                                "order by UserAuthorityID"),
                  before);
    }
    auto w = open("User", false, id);
    // Saving after a new role must replace every stored row in the role's F_ID order, including
    // the one the grid hid, and update PartName.
    chooseRole(*w, "普通管理员");
    EXPECT_EQ(rights(*w).rowCount(),
              count("select count(*) from T_PartAuthority where PartName='普通管理员' and "
                    "F_XTProdKind like '%BASEKIT,%'"));
    click(*w, "Btn_Save");
    // Rows the grid did not list must go too, or they would come first and shift the numbers.
    EXPECT_EQ(authoritiesOf("select Authority from T_UserAuthority where UserName='员工' "
                            "order by UserAuthorityID"),
              authoritiesOf("select Authority from T_PartAuthority where PartName='普通管理员' "
                            "order by F_ID"));
    EXPECT_EQ(text("select PartName from admin where UserName='员工'"), "普通管理员");
}

TEST_P(UserRight, ARoleChoiceGrantsOnlyRightsTheUserHolds)
{
    // A 普通管理员 whose right 11 was taken away re-picks the role for the own account, or
    // gives another account that role: the role's default for right 11 is not granted.
    const qint64 self = addAccount("经理", "普通管理员");
    const qint64 other = addAccount("员工", "普通用户");
    conn().exec("update T_UserAuthority set Authority=0 where UserAuthorityID=(select "
                "UserAuthorityID from T_UserAuthority where UserName='经理' order by "
                "UserAuthorityID limit 1 offset 10)");
    ASSERT_EQ(count("select Authority from T_PartAuthority where PartName='普通管理员' order "
                    "by F_ID limit 1 offset 10"),
              1);
    loginAs("经理");
    // Indexed by right number, so [11] is the right whose row was zeroed at offset 10.
    ASSERT_FALSE(session.rights[11]);
    for (qint64 id : {self, other}) {
        auto w = open("User", false, id);
        const QString name = child<QLineEdit>(*w, "Edit_UserName")->text();
        SCOPED_TRACE(name.toStdString());
        // Another role is picked first so that picking 普通管理员 is a real change for 经理, whose role
        // already is 普通管理员. Otherwise currentIndexChanged would not fire.
        chooseRole(*w, "普通用户");
        chooseRole(*w, "普通管理员");
        EXPECT_FALSE(checked(rights(*w), rowOf(rights(*w), functionOfRight(11))));
        click(*w, "Btn_Save");
        const QStringList stored =
            authoritiesOf("select Authority from T_UserAuthority where UserName=" + sql::q(name) +
                          " order by UserAuthorityID");
        ASSERT_EQ(stored.size(), 100);
        // Index 10 is right 11, which stays 0 although the role grants it. Index 0 is right 1,
        // which the session holds.
        EXPECT_EQ(stored.at(10), "0");
        EXPECT_EQ(stored.at(0), "1"); // a right the user holds is granted as the role has it
    }
}

TEST_P(UserRight, HostileTextsAreStoredVerbatimOrRefused)
{
    const qint64 id = addAccount("员工", "普通用户");
    loginAs("Admin");
    const QString longText(300, QLatin1Char('x'));
    // Quotes, percent signs, SQL comment text, placeholders, two byte-escaped UTF-8 inputs and a
    // 300-character string. Each goes once into Remark of the existing account and once into a new
    // user name.
    const QString inputs[] = {"O'Brien",
                              "100%",
                              "a -- b",
                              "%1 %2",
                              "x'); delete from admin; --",
                              QString::fromUtf8("\xE2\x82\xAC"),
                              QString::fromUtf8("\xF0\x9F\x98\x80"),
                              longText};
    for (const QString& input : inputs) {
        for (const char* field : {"Edit_Remark", "Edit_UserName"}) {
            SCOPED_TRACE(std::string(field) + ": " + input.left(20).toStdString());
            ports.shown.clear();
            // Only the name field creates an account; the Remark field edits 员工 by its id.
            const bool adding = QString::fromLatin1(field) == "Edit_UserName";
            auto w = open("User", adding, adding ? 0 : id);
            if (adding) {
                child<QLineEdit>(*w, "Edit_UserName")->setText(input);
                chooseRole(*w, "普通管理员");
            } else {
                child<QLineEdit>(*w, "Edit_Remark")->setText(input);
            }
            click(*w, "Btn_Save");
            ASSERT_EQ(ports.shown.size(), 1u);
            const QString stored =
                adding ? text("select UserName from admin where UserName=" + sql::q(input))
                       : text("select Remark from admin where UserID=" + sql::num(id));
            // Exactly one message is shown for every input. On acceptance the text must be stored
            // unchanged, and a refusal must not use the Critical icon.
            const bool accepted = ports.shown[0].text == (adding ? "添加操作员成功" : "保存成功");
            if (accepted)
                EXPECT_EQ(stored, input);
            else
                EXPECT_NE(ports.shown[0].icon, QMessageBox::Critical)
                    << ports.lastText().toStdString();
            if (accepted && adding)
                ++addedSoFar;
            // Admin and 员工 account for the 2, plus every name accepted so far.
            EXPECT_EQ(count("select count(*) from admin"), 2 + addedSoFar);
            // Acceptance is expected exactly when the input is not the long text and survives a
            // GBK encode and decode unchanged.
            EXPECT_EQ(accepted, input != longText && gbk::decode(gbk::encode(input)) == input)
                << ports.lastText().toStdString();
        }
    }
}

TEST_P(UserRight, TreesNestCodesByLevelAndSkipOddLengths)
{
    // The inserts test the tree rules: '011' has an odd length and is skipped, '010101' nests
    // under 0101, and ' 03 ' with its name is trimmed and placed under the second project 第二-组,
    // with '0301' beneath it.
    conn().exec("insert into T_Project (F_Name) values ('第二-组')");
    conn().exec("insert into category (Code, Name, F_Project) values "
                "('011', '三位', '默认项目组'), ('010101', '六位', '默认项目组'), "
                "(' 03 ', ' 空格 ', '第二-组'), ('0301', '下级', '第二-组')");
    loginAs("Admin");
    auto w = open("User", true, 0);
    const auto& tree = *child<QTreeWidget>(*w, "CheckTree_Limits");

    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "客户分组");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "默认项目组");
    EXPECT_EQ(findNode(tree, "011-三位"), nullptr);
    EXPECT_EQ(findNode(tree, "010101-六位")->parent()->text(0), "0101-重点展商");
    EXPECT_EQ(findNode(tree, "0301-下级")->parent()->text(0), "03-空格");
    EXPECT_EQ(findNode(tree, "03-空格")->parent()->text(0), "第二-组");

    // Only groups are stored, never a project node, even one whose name has a "-".
    findNode(tree, "0301-下级")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(checkedCategoryTexts(tree), (QStringList{"03-空格", "0301-下级"}));
}

// Role mode is opened by PartID and shows only the 角色 and 角色权限 tabs, with the role name read-only.
// Toggling right 14 in Grid_PartRight and saving sets it to 1 for 普通用户 only, while 普通管理员's row for
// that right stays 0.
TEST_P(UserRight, RoleModeEditsTheRoleRightsOnly)
{
    loginAs("Admin");
    const qint64 part =
        conn().scalar("select PartID from T_Part where PartName='普通用户'").toLongLong();
    auto w = open("Part", false, part);
    auto* tabs = child<QTabWidget>(*w, "PageControl1");
    QStringList visible;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            visible << tabs->tabText(i);
    EXPECT_EQ(visible, (QStringList{"角色", "角色权限"}));
    EXPECT_EQ(child<QLineEdit>(*w, "Edit_PartName")->text(), "普通用户");
    EXPECT_TRUE(child<QLineEdit>(*w, "Edit_PartName")->isReadOnly());

    QAbstractItemModel& grid = rights(*w, "Grid_PartRight");
    const int trash = rowOf(grid, functionOfRight(14));
    EXPECT_TRUE(toggle(grid, trash));
    click(*w, "Btn_Save");
    EXPECT_EQ(count("select Authority from T_PartAuthority where PartName='普通用户' and "
                    "FunctionName=" +
                    sql::q(functionOfRight(14))),
              1);
    EXPECT_EQ(count("select Authority from T_PartAuthority where PartName='普通管理员' and "
                    "FunctionName=" +
                    sql::q(functionOfRight(14))),
              0);
}

CRM_ON_BOTH_ENGINES(UserRight);

} // namespace
