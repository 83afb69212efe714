/*
 * Tests the customer-group window and its store against a real database on both engines. The
 * Groups fixture seeds a second project group and a session, opens TFrm_Tree directly, and drives
 * its named child widgets. Each test then checks two things: the messages recorded by the scripted
 * ports, and the rows left in category and Custom. Answers to questions are queued with answerNext
 * before the click that raises them. GroupWindow instead goes through the main frame, opening the
 * same window from the main menu command and as the group picker.
 */
#include "client/core/Names.h"
#include "client/core/SessionContext.h"
#include "client/customers/CustomersWindows.h"
#include "client/customers/GroupStore.h"
#include "client/customers/GroupTree.h"
#include "client/customers/TFrm_AddCust.h"
#include "client/customers/TFrm_Tree.h"
#include "common/SqlText.h"
#include "tests/client/support/FrameTest.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace crm;
using namespace crm::client;

namespace {

// Project group of all seeded groups, and the session's current project.
const QString kProject = QStringLiteral("默认项目组");
// Inserted by SetUp with no groups, so it is the empty destination for moves and the other project
// where duplicates and parents are looked for.
const QString kOther = QStringLiteral("展览二部");

// The seeded groups 01 展商客户 (0101 重点展商, 0102 一般展商) and 02 观众客户 (0201 专业观众)
// in 默认项目组, and a second, empty project group.
class Groups : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first so the connection and seed rows exist before the extra project
        // row goes in.
        DbTest::SetUp();
        conn().exec("insert into T_Project (F_Name) values (" + sql::q(kOther) + ")");
        session.userName = "Admin";
        session.roleName = "超级管理员";
        session.project = kProject;
    }

    // prepare() fills the tree from the database at that moment, so a second call gives a fresh
    // tree to compare an edited one against.
    std::unique_ptr<TFrm_Tree> open(const QString& filter = {})
    {
        auto w = std::make_unique<TFrm_Tree>(conn(), session, filter);
        w->prepare();
        return w;
    }
    // Looks a widget up by object name; EXPECT_NE records a failure naming the widget but does not
    // return early.
    template <class T> static T* child(const QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void click(const QWidget& w, const char* name) { child<QPushButton>(w, name)->click(); }
    // Selects the node whose text is exactly text; false when there is none.
    static bool select(const QWidget& w, const QString& text)
    {
        auto* tree = child<QTreeWidget>(w, "TreeView1");
        // Walks the tree in pre-order, so the first node with matching text is the one made
        // current.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) {
                tree->setCurrentItem(*it);
                return true;
            }
        return false;
    }
    static QString parentText(const QWidget& w, const QString& text)
    {
        auto* tree = child<QTreeWidget>(w, "TreeView1");
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text)
                return (*it)->parent() ? (*it)->parent()->text(0) : QString();
        return "<none>";
    }
    int count(const QString& sqlText) { return conn().scalar(sqlText).toInt(); }
    // Counts rows with this code across every project group, so a refused save shows as an
    // unchanged count.
    int groupRows(const QString& code)
    {
        return count("select count(*) from category where Code=" + sql::q(code));
    }
    // Inserts a group directly with a cycle of 0, skipping the window's checks, so odd-length or
    // orphaned codes can be seeded.
    void addGroupRow(const QString& code, const QString& name, const QString& project = kProject)
    {
        conn().exec(QStringLiteral("insert into category (Code, Name, F_Project, F_Limitday) "
                                   "values (%1, %2, %3, 0)")
                        .arg(sql::q(code), sql::q(name), sql::q(project)));
    }

    // Records every message shown and hands out queued answers to questions; tests clear shown
    // before a step whose messages they count.
    test::ScriptedPorts ports;
    // Edited before open() in the scoped-role test, since each window is built from it.
    SessionContext session;
};

// One attempt to add a group: the node selected first, the code, name and cycle typed, and the
// expected message.
struct CodeCase
{
    const char* what;
    const char* selected; // node text selected before 添加
    const char* code;
    const char* name;
    // Kept as text so non-numeric and fractional cycles can be typed.
    const char* limit;
    const char* message; // empty: saved
};

TEST_P(Groups, CodeRulesAsTheWindowTellsThem)
{
    // A chain down to ten digits, so that a twelve-digit code has its parent.
    for (const char* code : {"010101", "01010101", "0101010101"})
        addGroupRow(code, QStringLiteral("第%1级").arg(qstrlen(code) / 2));
    // Cases run in order on one database, so successful adds stay for the later cases. The second
    // duplicate case types 02, which exists only in the default project, so codes must be unique
    // across project groups.
    const CodeCase cases[] = {
        {"valid child", "01-展商客户", "0103", "新分组", "0", ""},
        {"top level while a group is selected", "01-展商客户", "03", "新大类", "15", ""},
        {"twelve digits", "0101010101-第5级", "010101010101", "第6级", "-1", ""},
        {"duplicate", "01-展商客户", "0101", "重复", "0", "编码重复!"},
        {"duplicate in another project", "展览二部", "02", "重复", "0", "编码重复!"},
        {"odd length", "01-展商客户", "010", "三位", "0", "编码规则出错!"},
        {"non-digit", "01-展商客户", "01a2", "字母", "0", "编码必须是阿拉伯数字"},
        {"sign", "01-展商客户", "+104", "符号", "0", "编码必须是阿拉伯数字"},
        {"no name", "01-展商客户", "0104", "  ", "0", "数据不完整，保存失败！"},
        {"parent in another project", "展览二部", "0104", "外来", "0", "编码错误,父节点不存在!"},
        {"parent not selected", "02-观众客户", "0104", "错位", "0",
         "请先选择父节点01后再添加保存!"},
        {"cycle not a number", "01-展商客户", "0104", "周期", "abc",
         "联系周期必须是整数：0、-1或正数"},
        {"cycle a fraction", "01-展商客户", "0104", "周期", "1.5",
         "联系周期必须是整数：0、-1或正数"},
        {"cycle below -1", "01-展商客户", "0104", "周期", "-2", "联系周期必须是整数：0、-1或正数"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so lastText and the empty check see only this case's messages.
        ports.shown.clear();
        auto w = open();
        // Taken before saving because a refused duplicate must leave the count at 1, not 0.
        const int before = groupRows(c.code);
        ASSERT_TRUE(select(*w, QString::fromUtf8(c.selected)));
        click(*w, "Btn_Add");
        ASSERT_EQ(w->mode(), TFrm_Tree::Mode::Adding);
        child<QLineEdit>(*w, "E_Code")->setText(QString::fromUtf8(c.code));
        child<QLineEdit>(*w, "E_Name")->setText(QString::fromUtf8(c.name));
        child<QLineEdit>(*w, "E_Limitday")->setText(QString::fromUtf8(c.limit));
        click(*w, "Btn_Save");
        // On refusal the message must be the last one shown, no row is written, and the window
        // stays in adding mode so the user can correct the entry.
        if (*c.message) {
            EXPECT_EQ(ports.lastText(), QString::fromUtf8(c.message));
            EXPECT_EQ(groupRows(c.code), before);
            EXPECT_EQ(w->mode(), TFrm_Tree::Mode::Adding); // still typing
            continue;
        }
        EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
        EXPECT_EQ(w->mode(), TFrm_Tree::Mode::Browse);
        EXPECT_TRUE(w->changed());
        // Node text is code, hyphen, name, so the twelve-digit case looks for 010101010101-第6级.
        const QString text = QString::fromUtf8(c.code) + "-" + QString::fromUtf8(c.name);
        // The cycle is stored as its integer value, so "-1" reads back as -1 and "15" as 15.
        EXPECT_EQ(conn()
                      .scalar("select F_Limitday from category where Code=" +
                              sql::q(QString::fromUtf8(c.code)))
                      .toInt(),
                  QString::fromUtf8(c.limit).toInt());
        // Placed under its parent, as a fresh tree shows it, and selected.
        auto fresh = open();
        EXPECT_EQ(parentText(*w, text), parentText(*fresh, text));
        EXPECT_NE(parentText(*w, text), "<none>");
        EXPECT_EQ(w->findChild<QTreeWidget*>("TreeView1")->currentItem()->text(0), text);
    }
    // Fourteen digits cannot be typed; the rule holds for the store too.
    EXPECT_EQ(child<QLineEdit>(*open(), "E_Code")->maxLength(), 12);
    // checkGroupValues takes code, name, project and cycle; seven two-digit levels break the code
    // rule, as groupLevel giving 0 for the same code shows later.
    EXPECT_EQ(groups::checkGroupValues({"01010101010101", "x", kProject, "0"}), "编码规则出错!");
}

TEST_P(Groups, AddingNeedsAProjectShown)
{
    // Selecting the root, above every project node, leaves no project to add into, so adding is
    // refused and the mode stays Browse.
    auto w = open();
    ASSERT_TRUE(select(*w, "客户分组"));
    click(*w, "Btn_Add");
    EXPECT_EQ(ports.lastText(), "请先在分类树别选中上级节点！");
    EXPECT_EQ(w->mode(), TFrm_Tree::Mode::Browse);
}

TEST_P(Groups, DeletesOnlyAnEmptyLeafAndSaysSoOnlyWhenItDid)
{
    // A trashed customer (Trash 1) of group 0101 still blocks that group's deletion.
    conn().exec("insert into Custom (CustCode, Company, Category, F_Project, Trash) values "
                "(9001, '回收站里的客户', '0101', '默认项目组', 1)");
    auto w = open();

    ASSERT_TRUE(select(*w, "01-展商客户")); // children in the tree
    click(*w, "Btn_Delete");
    EXPECT_EQ(ports.lastText(), "不能删除有子目录的目录，请先删除子目录！");

    ASSERT_TRUE(select(*w, "0101-重点展商")); // a customer, even one in the recycle bin
    // Ok is queued for a possible confirmation; either way, the last message must be the customers
    // refusal and the row stays.
    ports.answerNext(QMessageBox::Ok);
    click(*w, "Btn_Delete");
    EXPECT_EQ(ports.lastText(), groups::deleteRefusal(groups::DeleteOutcome::HasCustomers));
    EXPECT_EQ(groupRows("0101"), 1);

    ASSERT_TRUE(select(*w, "0102-一般展商")); // cancelled
    // Declining the confirmation leaves the row in place and changed() false.
    ports.answerNext(QMessageBox::Cancel);
    click(*w, "Btn_Delete");
    EXPECT_EQ(groupRows("0102"), 1);
    EXPECT_FALSE(w->changed());

    // 0102 is still selected from the cancelled attempt, so this delete removes it; the success
    // message joins code and name.
    ports.answerNext(QMessageBox::Ok);
    click(*w, "Btn_Delete");
    EXPECT_EQ(ports.lastText(), "客户分组0102一般展商删除成功！");
    EXPECT_EQ(groupRows("0102"), 0);
    EXPECT_FALSE(select(*w, "0102-一般展商"));
    EXPECT_TRUE(w->changed());

    // Gone meanwhile: no success.
    ASSERT_TRUE(select(*w, "0201-专业观众"));
    // The row is deleted outside the window while its node is still shown, so the store finds
    // nothing and must report NotFound, not success.
    conn().exec("delete from category where Code='0201'");
    ports.answerNext(QMessageBox::Ok);
    click(*w, "Btn_Delete");
    EXPECT_EQ(ports.lastText(), groups::deleteRefusal(groups::DeleteOutcome::NotFound));
    EXPECT_FALSE(ports.texts().contains("客户分组0201专业观众删除成功！"));

    // A project node is no group.
    ASSERT_TRUE(select(*w, kProject));
    click(*w, "Btn_Delete");
    EXPECT_EQ(ports.lastText(), "请选定一个客户分组节点！");
    // Of the five seeded groups, 0102 and 0201 were deleted, leaving 01, 0101 and 02.
    EXPECT_EQ(count("select count(*) from category"), 3);
}

TEST_P(Groups, ChildGroupsTheUserCannotSeeStillBlockTheDeletion)
{
    // A role other than the one SetUp sets, with only 02 operable, sees 02 without its child 0201.
    session.roleName = "普通用户";
    session.operableCategories = "02";
    auto w = open();
    ASSERT_TRUE(select(*w, "02-观众客户"));
    // Proves the child is absent from the tree, so the refusal below can only come from the
    // database check.
    ASSERT_EQ(child<QTreeWidget>(*w, "TreeView1")->currentItem()->childCount(), 0);
    ports.answerNext(QMessageBox::Ok);
    click(*w, "Btn_Delete");
    EXPECT_EQ(ports.lastText(), "不能删除有子目录的目录，请先删除子目录！");
    EXPECT_EQ(groupRows("02"), 1);
}

TEST_P(Groups, EditingWritesNameAndCycleAndMovesChildGroupsAlong)
{
    // A third level under 0101, so the move must carry a grandchild too.
    addGroupRow("010101", "华东");
    auto w = open();
    ASSERT_TRUE(select(*w, "01-展商客户"));
    click(*w, "Btn_Edit");
    ASSERT_EQ(w->mode(), TFrm_Tree::Mode::Editing);
    EXPECT_FALSE(child<QLineEdit>(*w, "E_Code")->isEnabled());
    // Padding shows the saved name is trimmed.
    child<QLineEdit>(*w, "E_Name")->setText("  参展商  ");
    child<QLineEdit>(*w, "E_Limitday")->setText("-1");
    child<QComboBox>(*w, "C_Project")->setCurrentText(kOther);
    ports.answerNext(QMessageBox::Ok);
    click(*w, "Btn_Save");
    ASSERT_EQ(ports.shown.size(), 1u); // the question of the move only
    EXPECT_TRUE(ports.lastText().endsWith("确定要移动吗？")) << ports.lastText().toStdString();
    EXPECT_EQ(conn().scalar("select Name from category where Code='01'").toString(), "参展商");
    EXPECT_EQ(conn().scalar("select F_Limitday from category where Code='01'").toInt(), -1);
    // Four groups move together: 01, 0101, 0102 and 010101.
    EXPECT_EQ(count("select count(*) from category where F_Project=" + sql::q(kOther)), 4);
    // The moved group now hangs directly under the other project node, with its subtree intact
    // beneath it.
    EXPECT_EQ(parentText(*w, "01-参展商"), kOther);
    EXPECT_EQ(parentText(*w, "010101-华东"), "0101-重点展商");

    // A child group alone does not leave its parent's project group.
    ASSERT_TRUE(select(*w, "0201-专业观众"));
    click(*w, "Btn_Edit");
    child<QComboBox>(*w, "C_Project")->setCurrentText(kOther);
    click(*w, "Btn_Save");
    // The refusal names the parent's code and the target project group, and nothing is written.
    EXPECT_EQ(ports.lastText(), "请先把上级分组02移到项目组" + kOther + "！");
    EXPECT_EQ(conn().scalar("select F_Project from category where Code='0201'").toString(),
              kProject);
    // Cancel leaves editing and resets the combo to the stored project.
    click(*w, "Btn_Cancel");
    EXPECT_EQ(w->mode(), TFrm_Tree::Mode::Browse);
    EXPECT_EQ(child<QComboBox>(*w, "C_Project")->currentText(), kProject);
}

TEST_P(Groups, MovingAGroupTakesItsCustomersAlongAfterSayingHowMany)
{
    addGroupRow("010101", "华东");
    // Three customers sit in 01 and its descendants, one trashed customer in 0102, and one in 02,
    // which must stay behind.
    conn().exec(QStringLiteral("insert into Custom (CustCode, Company, Category, F_Project, Trash) "
                               "values (9001, '甲', '01', %1, 0), (9002, '乙', '0101', %1, 0), "
                               "(9003, '丙', '010101', %1, 0), (9004, '丁', '0102', %1, 1), "
                               "(9005, '戊', '02', %1, 0)")
                    .arg(sql::q(kProject)));
    const auto customersIn = [this](const QString& project) {
        return count("select count(*) from Custom where F_Project=" + sql::q(project));
    };
    auto w = open();
    ASSERT_TRUE(select(*w, "01-展商客户"));
    click(*w, "Btn_Edit");
    child<QComboBox>(*w, "C_Project")->setCurrentText(kOther);

    // Declined: nothing moves and the window is still editing.
    ports.answerNext(QMessageBox::Cancel);
    click(*w, "Btn_Save");
    ASSERT_EQ(ports.shown.size(), 1u);
    // The question counts descendants (0101, 0102, 010101 = 3) and the subtree's customers,
    // trashed ones included (9001 to 9004 = 4).
    EXPECT_EQ(ports.lastText(), "客户分组“01-展商客户”和它的 3 个下级分组将移到项目组“展览二部”，"
                                "其中的 4 个客户（含回收站中的）也一起移过去。确定要移动吗？");
    // Cancel is the default button, so pressing Enter declines the move.
    EXPECT_EQ(ports.shown.back().defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(w->mode(), TFrm_Tree::Mode::Editing);
    EXPECT_EQ(customersIn(kOther), 0);
    EXPECT_EQ(count("select count(*) from category where F_Project=" + sql::q(kOther)), 0);

    ports.answerNext(QMessageBox::Ok);
    click(*w, "Btn_Save");
    EXPECT_EQ(w->mode(), TFrm_Tree::Mode::Browse);
    EXPECT_EQ(customersIn(kOther), 4);
    EXPECT_EQ(conn().scalar("select F_Project from Custom where CustCode=9005").toString(),
              kProject);
    // Each customer is in the project group of its group again, so it saves unchanged.
    EXPECT_EQ(count("select count(*) from Custom c join category g on g.Code=c.Category "
                    "where c.F_Project<>g.F_Project"),
              0);

    // Saving without a move asks nothing.
    ports.shown.clear();
    // Group 01 keeps its new project on this save, so there is no move to ask about.
    ASSERT_TRUE(select(*w, "01-展商客户"));
    click(*w, "Btn_Edit");
    child<QLineEdit>(*w, "E_Name")->setText("参展商");
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();

    // The groups and their customers move together or not at all.
    conn().exec("alter table Custom rename to Custom_away");
    // Same code, name, project, cycle order as checkGroupValues; moving 01 back to kProject would
    // touch both tables.
    EXPECT_THROW(groups::updateGroup(conn(), {"01", "参展商", kProject, "0"}), std::exception);
    conn().exec("alter table Custom_away rename to Custom");
    EXPECT_EQ(count("select count(*) from category where F_Project=" + sql::q(kOther)), 4);
    EXPECT_EQ(customersIn(kOther), 4);
}

TEST_P(Groups, ADoubleClickOnTheRootKeepsTheTreeOpen)
{
    // A double click runs the window's command on the node in both modes; on the root it must not
    // also fold the tree.
    for (const bool picking : {false, true}) {
        SCOPED_TRACE(picking ? "picking" : "managing");
        auto w = open();
        w->setPicking(picking);
        // Shown and exposed so visualItemRect gives real geometry for the mouse events.
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        auto* tree = child<QTreeWidget>(*w, "TreeView1");
        // As a mouse does it: a click, then the second press that makes it a double click.
        const auto doubleClick = [tree](QTreeWidgetItem* item) {
            const QPoint at = tree->visualItemRect(item).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        };
        QTreeWidgetItem* root = tree->topLevelItem(0);
        doubleClick(root);
        EXPECT_TRUE(root->isExpanded());
        // A folded root would give its first child an empty rect.
        EXPECT_FALSE(tree->visualItemRect(root->child(0)).isEmpty()); // the projects still show
        EXPECT_EQ(ports.lastText(), "请选定一个客户分组节点！"); // the double click's command ran
        tree->setCurrentItem(root);
        // Left arrow would fold an expanded item; the root must stay open.
        QTest::keyClick(tree, Qt::Key_Left);
        EXPECT_TRUE(root->isExpanded());
        // A project node still folds.
        QTreeWidgetItem* project = root->child(0);
        doubleClick(project);
        EXPECT_FALSE(project->isExpanded());
    }
}

TEST_P(Groups, TreeNestsByCodeWithinTheUsersScope)
{
    addGroupRow("010", "奇数位");            // no level: left out
    addGroupRow("0301", "没有上级");         // its parent is missing: under the project
    addGroupRow("020101", "华南", kProject); // under 0201
    addGroupRow("05", "二部的组", kOther);

    // The three values are the project selection, whether all groups are visible, and the operable
    // codes; an empty selection returns both project groups, the default one first.
    auto all = loadGroupTree(conn(), {{}, true, {}});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, kProject);
    QStringList shown;
    for (const GroupEntry& g : all[0].groups)
        shown << g.code + ":" + (g.parent >= 0 ? all[0].groups[size_t(g.parent)].code : "-");
    EXPECT_EQ(shown, (QStringList{"01:-", "0101:01", "0102:01", "02:-", "0201:02", "020101:0201",
                                  "0301:-"}));
    EXPECT_EQ(all[1].groups.size(), 1u);

    // Another role sees its operable groups only; a hidden parent lifts the child up.
    const auto scoped = loadGroupTree(conn(), {{}, false, "0102,020101"});
    QStringList seen;
    for (const GroupEntry& g : scoped[0].groups)
        seen << g.code + ":" + QString::number(g.parent);
    EXPECT_EQ(seen, (QStringList{"0102:-1", "020101:-1"}));
    // A scope that matches no group still returns the project entry, with no groups in it.
    EXPECT_TRUE(loadGroupTree(conn(), {{}, false, "00"})[0].groups.empty());

    // The main window's project selection is one project group, by its whole name.
    const auto other = loadGroupTree(conn(), {" " + kOther + " ", true, {}});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].name, kOther);
    EXPECT_TRUE(loadGroupTree(conn(), {"二部", true, {}}).empty());
    conn().exec("insert into T_Project (F_Name) values (" + sql::q(kProject + "二部") + ")");
    const auto own = loadGroupTree(conn(), {kProject, true, {}});
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].name, kProject);

    // The level is the digit count halved: twelve digits give 6, while fourteen digits or an odd
    // length give 0.
    EXPECT_EQ(groupLevel("010101010101"), 6);
    EXPECT_EQ(groupLevel("01010101010101"), 0);
    EXPECT_EQ(groupLevel("0"), 0);

    // The filled tree: root, projects, code-name nodes; the first project open.
    auto w = open();
    auto* tree = child<QTreeWidget>(*w, "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "客户分组");
    // Only the first project node is expanded after filling.
    EXPECT_TRUE(tree->topLevelItem(0)->child(0)->isExpanded());
    EXPECT_EQ(parentText(*w, "020101-华南"), "0201-专业观众");
    EXPECT_FALSE(select(*w, "010-奇数位"));
    ASSERT_TRUE(select(*w, "0101-重点展商"));
    EXPECT_EQ(child<QLineEdit>(*w, "E_Code")->text(), "0101");
    EXPECT_EQ(child<QLineEdit>(*w, "E_Name")->text(), "重点展商");
    // Selecting a node fills the detail fields from its row; 0101 is seeded with a 30-day cycle.
    EXPECT_EQ(child<QLineEdit>(*w, "E_Limitday")->text(), "30");
    EXPECT_EQ(child<QComboBox>(*w, "C_Project")->currentText(), kProject);
}

TEST_P(Groups, TheTreeReadsNoCustomer)
{
    // With the customer table out of reach the tree still builds: it never reads a customer.
    conn().exec("alter table Custom rename to Custom_away");
    auto w = open();
    EXPECT_TRUE(select(*w, "0201-专业观众"));
    conn().exec("alter table Custom_away rename to Custom");
}

TEST_P(Groups, HostileNamesAreStoredVerbatimOrRefused)
{
    // Turns off standard strings on PostgreSQL, so a backslash in a literal is read as an escape
    // unless quoting handles it.
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    const struct
    {
        QString name;
        bool stored;
    } cases[] = {
        {"O'Brien's \"组\"", true}, {"100% 折扣_组", true}, {"a -- b; drop table category", true},
        {"反斜杠\\组", true},       {"表情😀组", false},     {QString(300, QChar(u'组')), false},
    };
    // Codes 03 to 08, typed as two digits, one per case, so no case collides with another or with
    // seeded 01 and 02.
    int code = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        ports.shown.clear();
        auto w = open();
        // The project node is selected so each group is added at the top level.
        ASSERT_TRUE(select(*w, kProject));
        click(*w, "Btn_Add");
        const QString typed = QStringLiteral("%1").arg(code++, 2, 10, QLatin1Char('0'));
        child<QLineEdit>(*w, "E_Code")->setText(typed);
        child<QLineEdit>(*w, "E_Name")->setText(c.name);
        click(*w, "Btn_Save");
        if (c.stored) {
            EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
            EXPECT_EQ(
                conn().scalar("select Name from category where Code=" + sql::q(typed)).toString(),
                c.name);
            EXPECT_TRUE(select(*w, typed + "-" + c.name));
        } else {
            ASSERT_EQ(ports.shown.size(), 1u);
            // The refusal concerns the name field, whatever its wording after that.
            EXPECT_TRUE(ports.lastText().startsWith("名称")) << ports.lastText().toStdString();
            EXPECT_EQ(groupRows(typed), 0);
        }
    }
    // Five seeded groups plus the four stored names make nine.
    EXPECT_EQ(count("select count(*) from category"), 9);
}

// Runs every Groups test once per database engine, which is what engine() reports.
CRM_ON_BOTH_ENGINES(Groups);

// The group window as the program opens it: from the main window's command, and as the
// picker other windows call.
class GroupWindow : public test::FrameTest
{
protected:
    void openFrame()
    {
        // Opens the main frame first, then registers the customer windows so its command and
        // pickers open TFrm_Tree.
        open();
        registerCustomersWindows(main->windows()); // the real windows over the stand-ins
        main->session().roleName = "超级管理员";
    }
};

TEST_P(GroupWindow, TheMainWindowsCommandManagesGroups)
{
    openFrame();
    QAction* command = action(names::M_Category);
    ASSERT_TRUE(command->isEnabled());
    bool shown = false;
    // Runs while the modal dialog is open: it adds 0202 under 02 through the widgets and then
    // rejects, so the row found afterwards proves the save happened inside the command's dialog.
    ports.onNextDialog([&](QDialog& d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), "客户分组管理");
        // The select button is hidden when the window manages groups rather than picks.
        EXPECT_FALSE(d.findChild<QPushButton*>("Btn_Select")->isVisibleTo(&d));
        auto* tree = d.findChild<QTreeWidget*>("TreeView1");
        const auto found = tree->findItems("02-观众客户", Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1);
        if (found.size() == 1)
            tree->setCurrentItem(found.first());
        d.findChild<QPushButton*>("Btn_Add")->click();
        d.findChild<QLineEdit*>("E_Code")->setText("0202");
        d.findChild<QLineEdit*>("E_Name")->setText("采购商");
        d.findChild<QLineEdit*>("E_Limitday")->setText("45");
        d.findChild<QPushButton*>("Btn_Save")->click();
        return int(QDialog::Rejected);
    });
    command->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(conn()
                  .scalar("select F_Limitday from category where Code='0202' and "
                          "Name='采购商'")
                  .toInt(),
              45);
}

TEST_P(GroupWindow, ThePickerReturnsTheChosenGroup)
{
    openFrame();
    ports.onNextDialog([](QDialog& d) {
        EXPECT_TRUE(d.findChild<QPushButton*>("Btn_Select")->isVisibleTo(&d));
        EXPECT_FALSE(d.findChild<QPushButton*>("Btn_Add")->isVisibleTo(&d));
        EXPECT_FALSE(d.findChild<QPushButton*>("Btn_Delete")->isVisibleTo(&d));
        auto* tree = d.findChild<QTreeWidget*>("TreeView1");
        // A project node is no choice: the window says so and stays.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        d.findChild<QPushButton*>("Btn_Select")->click();
        EXPECT_EQ(d.result(), 0);
        const auto found = tree->findItems("0101-重点展商", Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1);
        if (found.size() == 1)
            emit tree->itemDoubleClicked(found.first(), 0); // a double click picks
        return d.result();
    });
    // The picker returns an optional group record, which is empty when the dialog is rejected.
    const auto picked = main->windows().pickers().group(*main);
    EXPECT_EQ(ports.lastText(), "请选定一个客户分组节点！");
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->code, "0101");
    EXPECT_EQ(picked->name, "重点展商");
    EXPECT_EQ(picked->project, "默认项目组");

    ports.onNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(main->windows().pickers().group(*main).has_value());
}

TEST_P(GroupWindow, ACustomerOfAMovedGroupSavesUnchanged)
{
    openFrame();
    main->session().rights.fill(true);
    main->showCentre();
    // GroupWindow seeds no second project group, so it is added here.
    conn().exec("insert into T_Project (F_Name) values (" + sql::q(kOther) + ")");
    conn().exec("insert into Custom (CustCode, Company, Category, F_Project, F_User, F_Flag, "
                "Trash) values (9001, '甲公司', '0101', '默认项目组', 'Admin', 1, 0)");
    ports.onNextDialog([&](QDialog& d) {
        auto* tree = d.findChild<QTreeWidget*>("TreeView1");
        const auto found = tree->findItems("01-展商客户", Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1);
        if (found.size() == 1)
            tree->setCurrentItem(found.first());
        d.findChild<QPushButton*>("Btn_Edit")->click();
        d.findChild<QComboBox*>("C_Project")->setCurrentText(kOther);
        ports.answerNext(QMessageBox::Ok); // 1 customer goes along
        d.findChild<QPushButton*>("Btn_Save")->click();
        return int(QDialog::Rejected);
    });
    action(names::M_Category)->trigger();
    ASSERT_EQ(conn().scalar("select F_Project from category where Code='0101'").toString(), kOther);

    // Opened and positioned on 9001 before the editor is built in Edit mode.
    db::Dataset& cust = data->dataset("Qry_Cust");
    cust.setSql("select * from Custom order by CustCode");
    cust.open();
    ASSERT_TRUE(cust.locate("CustCode", 9001));
    ports.shown.clear();
    TFrm_AddCust editor(*main, EditorMode::Edit);
    editor.prepare();
    editor.findChild<QPushButton*>("Btn_Save")->click();
    // The move put 9001 in kOther along with 0101, so the editor's check that project and group
    // agree passes and the customer keeps kOther.
    EXPECT_FALSE(ports.texts().contains("公司所属项目组和客户分组不相同，不能保存！"))
        << ports.texts().join('|').toStdString();
    EXPECT_EQ(conn().scalar("select F_Project from Custom where CustCode=9001").toString(), kOther);
}

CRM_ON_BOTH_ENGINES(GroupWindow);

} // namespace
