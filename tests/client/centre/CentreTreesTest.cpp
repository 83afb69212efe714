/*
 * Tests the CentreTrees pane, which shows a category tree, an exhibition tree and a favourites
 * tree and turns double clicks on their nodes into the SQL of the customer lists it asks for. The
 * fixture seeds groups, exhibitions, booths and folders on top of the shared customer rows, then
 * builds a fresh pane for a chosen session and counts each listsRequested signal while keeping its
 * two statements. The tests run those statements against the database and compare the customer
 * codes returned, so they check what the lists contain rather than how the SQL is worded.
 */
#include "client/centre/CentreTrees.h"
#include "tests/client/centre/CentreListFixture.h"
#include "tests/client/support/FrameTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace crm;
using namespace crm::client;
using centre::CentreTrees;

namespace {

// The trees in a small host pane over the list fixture: groups 01, 0101, 02 of the main
// window's project group P (and a group of "P二部"), exhibition 广交会 with an own booth (1),
// a competitor's booth (2) and an intention (3), and a folder 重点 of 张三 and one of 李四.
class CentreTreesTest : public test::FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        open();
        project = main->projectGroup();
        ASSERT_FALSE(project.isEmpty());
        test::insertCentreCustomers(conn());
        const QString p = sql::q(project), p2 = sql::q(project + "二部");
        // The fixture's projects are renamed to the window's group P and to a name that starts
        // with P, so a match on the name's prefix would let the second group's customers through.
        conn().exec(QString("update Custom set F_Project=%1 where F_Project='展会'").arg(p));
        conn().exec(QString("update Custom set F_Project=%1 where F_Project='展会二部'").arg(p2));
        conn().exec(QString("insert into T_Project (F_Name) values (%1)").arg(p2));
        // Category is cleared so that only these four groups exist; code 01 exists under both P
        // and P二部, so the tree must pick groups by project as well as by code.
        conn().exec("delete from Category");
        for (const auto& [code, name, proj] :
             {std::tuple{"01", "甲类", p}, std::tuple{"0101", "甲一", p},
              std::tuple{"02", "乙类", p}, std::tuple{"01", "二部甲类", p2}})
            conn().exec(QString("insert into Category (Code, Name, F_Project) values "
                                "('%1','%2',%3)")
                            .arg(QString::fromUtf8(code), QString::fromUtf8(name), proj));
        // The exhibition types are replaced by the single type 国际展, which both exhibitions carry,
        // so the type node's contents are fixed.
        conn().exec("delete from T_Code where F_Item=4");
        conn().exec("insert into T_Code (F_Code, F_Name, F_Item) values (9001, '国际展', 4)");
        // F_Managers separates names with a full-width comma; 华交会's manager 张三丰 begins with 张三,
        // which the manager test uses to require whole-name matches.
        conn().exec(QString("insert into T_Exhibition (ExhibitionName, ProjectName, F_Type, "
                            "F_Managers) values ('广交会', %1, '国际展', '王五，张三')")
                        .arg(p));
        conn().exec(QString("insert into T_Exhibition (ExhibitionName, ProjectName, F_Type, "
                            "F_Managers) values ('华交会', %1, '国际展', '张三丰')")
                        .arg(p2));
        // Customer 1 has an own booth, customer 2 a competitor's booth under 对手甲, and customer 3
        // only names the exhibition in Custom, which the scope cases count as intention.
        conn().exec("insert into T_Exhibit (F_CustCode, F_ExhibitName, F_IsRival) "
                    "values (1, '广交会', 0)");
        conn().exec("insert into T_Exhibit (F_CustCode, F_ExhibitName, F_IsRival, F_RivalName) "
                    "values (2, '广交会', 1, '对手甲')");
        conn().exec("update Custom set F_ExhibitName='广交会' where CustCode=3");
        // Both users have a folder called 重点, each holding one customer, and 李四 has a second
        // folder, so the favourites tree must filter by user and not by folder name.
        conn().exec("insert into T_Stow (F_Name, F_User) values ('重点', '张三')");
        conn().exec("insert into T_Stow (F_Name, F_User) values ('重点', '李四')");
        conn().exec("insert into T_Stow (F_Name, F_User) values ('他的', '李四')");
        conn().exec("insert into T_CltStow (F_CltCode, F_Stow, F_User) values (1, '重点', '张三')");
        conn().exec("insert into T_CltStow (F_CltCode, F_Stow, F_User) values (3, '重点', '李四')");
        asClerk();
    }
    void asClerk()
    {
        SessionContext s = test::centreClerk();
        s.project = project;
        build(s);
    }
    void asSuper()
    {
        SessionContext s = test::centreClerk();
        s.userName = "Admin";
        s.roleName = "超级管理员";
        s.project = project;
        s.rights.fill(true);
        build(s);
    }
    // Replaces the session and builds a new pane in a new host; assigning host deletes the old
    // host and its pane, so the counter and the kept statements only see this pane's signals.
    void build(const SessionContext& s)
    {
        main->session() = s;
        requests = 0;
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        trees = new CentreTrees(*main, host.get());
        layout->addWidget(trees);
        // Keeps only the last request's statements: m for the main list and p for the
        // project-group list.
        QObject::connect(trees, &CentreTrees::listsRequested,
                         [this](const QString& m, const QString& p) {
                             ++requests;
                             mainSql = m;
                             projectSql = p;
                         });
        trees->buildTrees();
        host->resize(260, 420);
        host->show();
    }
    // Collects each row's CustCode; a set, so neither row order nor duplicate rows affect the
    // comparison.
    QSet<int> rows(const QString& statement)
    {
        QSet<int> found;
        QSqlQuery q = conn().query(statement);
        while (q.next())
            found.insert(q.value(QStringLiteral("CustCode")).toInt());
        return found;
    }
    // Searches every level of the tree for the exact text and returns the first match, or null
    // when nothing matches.
    static QTreeWidgetItem* find(QTreeWidget* tree, const QString& text)
    {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    QTreeWidgetItem* groupNode(const QString& text) { return find(trees->categoryTree(), text); }
    QTreeWidgetItem* exhibition(const QString& text) { return find(trees->exhibitionTree(), text); }
    // Clicks the scope radio Radio_Tree2_<id>; going by the cases below, 0 lists intention, 1
    // booths and 2 both.
    void scope(int id)
    {
        host->findChild<QRadioButton*>(QString("Radio_Tree2_%1").arg(id))->click();
    }

    QString project;
    std::unique_ptr<QWidget> host;
    CentreTrees* trees = nullptr;
    int requests = 0;
    QString mainSql, projectSql;
};

TEST_P(CentreTreesTest, CategoryDoubleClicksListTheNodesCustomersInScope)
{
    struct Case
    {
        bool super;
        QString node;
        QSet<int> main, project;
    };
    // Tracing 张三 on 01-甲类: the main list keeps 1 (his own), 2 (shared with him) and 3 (shared with
    // all, in subgroup 0101), and drops 4 (李四's), 5 (in the bin), 7 (other project) and 8 (a
    // visitor); the project list adds 4. Category 02 is visible to him but not operable, so 6
    // appears only in the project lists.
    const Case cases[] = {
        // 张三: his own, shared with him or with all; the project list without the owner.
        {false, "01-甲类", {1, 2, 3}, {1, 2, 3, 4}},
        {false, "0101-甲一", {3}, {3}},
        {false, project, {1, 2, 3}, {1, 2, 3, 4, 6}},
        {false, "客户分组", {1, 2, 3, 7}, {1, 2, 3, 4, 6, 7}},
        // The project group is matched whole: P二部's customer 7 is not P's.
        {true, "01-甲类", {1, 2, 3, 4}, {1, 2, 3, 4}},
        {true, project, {1, 2, 3, 4, 6}, {1, 2, 3, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.toStdString() + (c.super ? " super" : " clerk"));
        // A new pane for each case, so requests starts at zero and the earlier session leaves
        // nothing behind.
        c.super ? asSuper() : asClerk();
        QTreeWidgetItem* node = groupNode(c.node);
        ASSERT_NE(node, nullptr);
        trees->categoryDoubleClicked(node);
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(rows(mainSql), c.main);
        EXPECT_EQ(rows(projectSql), c.project);
    }
    // The tree shows the selected project group only: P二部, whose name begins with P's, is
    // not offered to a user of P.
    EXPECT_EQ(groupNode(project + "二部"), nullptr);
    // The operable categories limit the tree of a user who is not a super administrator.
    asClerk();
    EXPECT_EQ(groupNode("02-乙类"), nullptr);
    // A null item is ignored, with no request made.
    trees->categoryDoubleClicked(nullptr);
    EXPECT_EQ(requests, 0);
}

TEST_P(CentreTreesTest, SingleClickSetsTheNewCustomerDefaults)
{
    // groupSelected carries code, name and project group, and the spy keeps each emission's
    // arguments in order.
    QSignalSpy spy(trees, &CentreTrees::groupSelected);
    IniFile& ini = main->data().config();
    // A single click on a group stores its code and name under [login] in the config, as the
    // defaults for a new customer.
    trees->categoryClicked(groupNode("0101-甲一"));
    EXPECT_EQ(ini.readString("login", "Catecode", {}), "0101");
    EXPECT_EQ(ini.readString("login", "Category", {}), "甲一");
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0], (QList<QVariant>{"0101", "甲一", project}));

    // Clicking the project node clears the code but keeps the project group; the root clears all
    // three.
    trees->categoryClicked(groupNode(project));
    EXPECT_EQ(ini.readString("login", "Catecode", {}), "");
    EXPECT_EQ(spy[1], (QList<QVariant>{"", "", project}));

    trees->categoryClicked(groupNode("客户分组"));
    EXPECT_EQ(spy[2], (QList<QVariant>{"", "", ""}));
    EXPECT_EQ(requests, 0); // a single click never touches the lists
}

TEST_P(CentreTreesTest, ExhibitionScopesAndTheRivalFilter)
{
    asSuper();
    auto* rival = host->findChild<QCheckBox*>("chk_Rival");
    auto* rivalName = host->findChild<QLineEdit*>("E_RivalName");
    auto* rivalPanel = host->findChild<QWidget*>("Panel_Rival");
    // Wanted exhibitions are a text of names: 6 names 小_展 of type 国内展, 4 only 小x展.
    conn().exec("insert into T_Code (F_Code, F_Name, F_Item) values (9002, '国内展', 4)");
    // The underscore in 小_展 is a LIKE wildcard, so a pattern built from the name without escaping
    // would also match customer 4's 小x展; the 国内展 case expects 6 alone.
    conn().exec(QString("insert into T_Exhibition (ExhibitionName, ProjectName, F_Type) values "
                        "('小_展', %1, '国内展')")
                    .arg(sql::q(project)));
    conn().exec("update Custom set F_ExhibitName='想去小_展' where CustCode=6");
    conn().exec("update Custom set F_ExhibitName='小x展' where CustCode=4");
    // Rebuilt so that the new type and exhibition appear in the tree.
    trees->buildTrees();
    trees->showTree(CentreTrees::Tree::Exhibition);
    // Only the exhibitions of the project group P itself.
    EXPECT_NE(exhibition("广交会"), nullptr);
    EXPECT_EQ(exhibition("华交会"), nullptr);

    struct Case
    {
        int scope;
        bool rival;
        QString rivalName;
        QString node;
        QSet<int> expected;
    };
    // Tracing scope 1 on 广交会: with the rival box off, only customer 1's own booth counts; ticking
    // it adds 2's competitor booth; a rival name narrows the list to that rival, so 对手乙 gives
    // none. The last name mixes a quote, a comment marker, LIKE wildcards and a character outside
    // the BMP, and it must match nothing without an error.
    const Case cases[] = {
        {1, false, "", "广交会", {1}},
        {1, true, "", "广交会", {1, 2}},
        {1, true, "对手甲", "广交会", {2}},
        {1, true, "对手乙", "广交会", {}},
        {0, false, "", "广交会", {3}},
        {2, false, "", "广交会", {1, 2, 3}},
        {1, false, "", "国际展", {1, 2}},
        {2, false, "", "国际展", {1, 2, 3}},
        // A type node's 意向: customers naming an exhibition of that type.
        {0, false, "", "国际展", {3}},
        {0, false, "", "国内展", {6}},
        {1, true, "'; --%_😀", "广交会", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.toStdString() + " " + std::to_string(c.scope) + " " +
                     c.rivalName.toStdString());
        scope(c.scope);
        // The rival panel shows only for scope 1, and the name edit is enabled only while the box
        // is ticked.
        EXPECT_EQ(rivalPanel->isVisibleTo(host.get()), c.scope == 1);
        rival->setChecked(c.rival);
        EXPECT_EQ(rivalName->isEnabled(), c.rival);
        rivalName->setText(c.rivalName);
        requests = 0;
        trees->exhibitionDoubleClicked(exhibition(c.node));
        ASSERT_EQ(requests, 1);
        // Exhibition lists give the project-group list the same statement as the main list.
        EXPECT_EQ(mainSql, projectSql);
        EXPECT_EQ(rows(mainSql), c.expected);
    }
    requests = 0;
    // 展会客户 is the exhibition tree's root.
    trees->exhibitionDoubleClicked(exhibition("展会客户"));
    trees->exhibitionDoubleClicked(nullptr);
    EXPECT_EQ(requests, 0); // the root lists nothing and reports nothing
}

// A double click on a root leaves it open, in each of the three trees (the category root
// lists its customers).
TEST_P(CentreTreesTest, ADoubleClickLeavesEachRootOpen)
{
    const std::pair<CentreTrees::Tree, QTreeWidget*> shown[] = {
        {CentreTrees::Tree::Category, trees->categoryTree()},
        {CentreTrees::Tree::Exhibition, trees->exhibitionTree()},
        {CentreTrees::Tree::Favourites, trees->favouritesTree()},
    };
    for (const auto& [which, tree] : shown) {
        SCOPED_TRACE(tree->objectName().toStdString());
        trees->showTree(which);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        ASSERT_GT(root->childCount(), 0);
        ASSERT_TRUE(root->isExpanded());
        // Two rounds, because a double click on an expanded item collapses it by default in a Qt
        // tree view; neither round may leave the root closed.
        for (int click = 0; click < 2; ++click) {
            // As the platform delivers it: press, release, double click, release.
            QWidget* viewport = tree->viewport();
            const QPoint at = tree->visualItemRect(root).center();
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
            // Built and sent directly, so the viewport gets exactly press, release, double click,
            // release.
            QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &twice);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_TRUE(root->isExpanded());
        }
    }
    EXPECT_EQ(requests, 2); // the category root, twice
}

TEST_P(CentreTreesTest, RivalPickerFillsTheEditOnlyWhenAPickIsMade)
{
    // The stub picker returns whatever answer holds; resetting it later stands for a pick that is
    // cancelled.
    std::optional<PickedCode> answer = PickedCode{.text = "对手甲"};
    QString kind;
    main->windows().pickers().code.set([&](WindowHost&, const CodePickRequest& r) {
        kind = r.kind;
        return answer;
    });
    auto* rivalName = host->findChild<QLineEdit*>("E_RivalName");
    host->findChild<QCheckBox*>("chk_Rival")->setChecked(true);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    // The double click on the edit is what opens the picker, and the stub records the kind it was
    // asked for.
    QCoreApplication::sendEvent(rivalName, &dbl);
    EXPECT_EQ(kind, "16");
    EXPECT_EQ(rivalName->text(), "对手甲");
    answer.reset();
    // With no pick made, the edit keeps its earlier text instead of being cleared.
    QCoreApplication::sendEvent(rivalName, &dbl);
    EXPECT_EQ(rivalName->text(), "对手甲");
}

TEST_P(CentreTreesTest, ExhibitionManagerSeesHisExhibitionsBookedOnly)
{
    SessionContext s = test::centreClerk();
    s.project = project;
    // For such a manager the pane forces the exhibition tree, disables switching to categories,
    // and hides the scope and rival controls.
    s.onlyManagesExhibition = true;
    build(s);
    EXPECT_EQ(trees->shownTree(), CentreTrees::Tree::Exhibition);
    EXPECT_FALSE(host->findChild<QToolButton*>("SpButton_Category")->isEnabled());
    EXPECT_FALSE(host->findChild<QGroupBox*>("Radiogroup_Tree2")->isVisibleTo(host.get()));
    EXPECT_FALSE(host->findChild<QWidget*>("Panel_Rival")->isVisibleTo(host.get()));
    // 张三 manages 广交会 by his whole name; 张三丰's 华交会 is not his.
    EXPECT_NE(exhibition("广交会"), nullptr);
    EXPECT_EQ(exhibition("华交会"), nullptr);
    // For this manager a type node requests no list; only his own exhibition does.
    trees->exhibitionDoubleClicked(exhibition("国际展"));
    EXPECT_EQ(requests, 0);
    trees->exhibitionDoubleClicked(exhibition("广交会"));
    EXPECT_EQ(requests, 1);
}

TEST_P(CentreTreesTest, FavouritesTreeShowsOnlyMyFoldersAndTheirMembers)
{
    // favouritesShownChanged reports true on switching to favourites and false on switching away.
    QSignalSpy shown(trees, &CentreTrees::favouritesShownChanged);
    host->findChild<QToolButton*>("SpButton_Stow")->click();
    EXPECT_EQ(trees->shownTree(), CentreTrees::Tree::Favourites);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0][0].toBool());
    QTreeWidgetItem* root = trees->favouritesTree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "张三收藏夹");
    ASSERT_EQ(root->childCount(), 1); // not 李四's folders, though one has the same name
    // The folder lists only 张三's member, customer 1; customer 3 sits in 李四's folder of the same
    // name.
    trees->favouritesDoubleClicked(root->child(0));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(projectSql.isEmpty()); // the project-group list stays
    EXPECT_EQ(rows(mainSql), QSet<int>{1});
    // The root requests no list, so the count stays at one.
    trees->favouritesDoubleClicked(root);
    EXPECT_EQ(requests, 1);
    host->findChild<QToolButton*>("SpButton_Category")->click();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown[1][0].toBool());
}

TEST_P(CentreTreesTest, TreesReadNoCustomerAndFollowTheGroupWindow)
{
    asSuper();
    // Without a customer table the trees still load: they read groups, exhibitions, folders.
    conn().exec("alter table Custom rename to Custom_away");
    EXPECT_NO_THROW(trees->buildTrees());
    // The table is renamed back at once, so the rest of this test and later tests see it again.
    conn().exec("alter table Custom_away rename to Custom");
    EXPECT_NE(groupNode("01-甲类"), nullptr);

    conn().exec(QString("insert into Category (Code, Name, F_Project) values ('03', '丙类', %1)")
                    .arg(sql::q(project)));
    // Called through the GroupTreeHolder base, so the rebuild must pick up a group inserted after
    // the pane was built.
    static_cast<GroupTreeHolder*>(trees)->rebuildGroupTree();
    EXPECT_NE(groupNode("03-丙类"), nullptr);

    trees->categoryTree()->expandAll();
    // Pictures of the expanded trees are saved for viewing; nothing is asserted on them.
    host->grab().save("/tmp/h2/centre_category.png");
    trees->showTree(CentreTrees::Tree::Exhibition);
    trees->exhibitionTree()->expandAll();
    host->grab().save("/tmp/h2/centre_trees.png");
}

// Instantiates the parameterized suite; TEST_P cases only run through this instantiation.
CRM_ON_BOTH_ENGINES(CentreTreesTest);

} // namespace
