#include "client/centre/CentreTrees.h"
#include "client/centre/CentreWindows.h"
#include "client/centre/CustomerListComposer.h"
#include "client/centre/QuickFind.h"
#include "client/centre/TFrm_Custom.h"
#include "client/centre/TFrm_S_Cust.h"
#include "client/core/Names.h"
#include "client/core/TFrm_Data.h"
#include "client/customers/BranchStore.h"
#include "client/customers/CustomersWindows.h"
#include "client/customers/FolderStore.h"
#include "client/customers/GroupStore.h"
#include "client/main/TFrm_Main.h"
#include "client/rights/ApplyRights.h"
#include "common/SqlText.h"
#include "common/ui/CheckMarkDelegate.h"
#include "common/ui/DataGrid.h"
#include "tests/client/centre/CentreListFixture.h"
#include "tests/client/support/FrameTest.h"
#include "tests/support/HostileInputs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>

using namespace crm;
using namespace crm::client;

namespace {

// The real centre in the real frame, as 张三 (no "see all customers") on the fixture's
// customers; the other windows are stand-ins.
class CustomerCentre : public test::FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        open();
        test::insertCentreCustomers(conn());
        // The start-up opened the stand-in centre; the real one replaces it.
        main->closeChildWindows();
        processDeletes();
        registerCentreWindows(main->windows());
        SessionContext s = test::centreClerk();
        s.rights.fill(true);
        s.rights[8] = false;
        main->session() = s;
        applyRightsToCommands(
            main->session(), [this](const QString& n) { return main->action(n); },
            main->industry());
        main->showCentre();
        window = dynamic_cast<TFrm_Custom*>(data->centre());
        ASSERT_NE(window, nullptr);
        settle();
        main->mdiArea().setActiveSubWindow(main->mdiArea().subWindowList().front());
    }
    // The centre reads its lists off this thread: waits until both show what was asked last.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->readingLists(); }, 30000));
    }
    db::Dataset& cust() { return data->dataset("Qry_Cust"); }
    QSet<int> codes(db::Dataset& ds)
    {
        QSet<int> out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out.insert(ds.valueAt(r, ds.fieldIndex("CustCode")).toInt());
        return out;
    }
    int row(int code) const
    {
        db::Dataset& ds = data->dataset("Qry_Cust");
        for (int r = 0; r < ds.recordCount(); ++r)
            if (ds.valueAt(r, ds.fieldIndex("CustCode")).toInt() == code)
                return r;
        return -1;
    }
    int scalar(const QString& sql) { return conn().scalar(sql).toInt(); }
    // 张三's customers 100 to last (company "c<code>", reviewed), beyond one page of the list.
    void insertMany(int last = 1299)
    {
        conn().exec(QStringLiteral(
                        "insert into Custom (CustCode, Company, Category, F_Project, F_User, "
                        "F_User1, Trash, F_Custkind, F_Flag) with recursive n(i) as (select 100 "
                        "union all select i+1 from n where i<%1) select i, 'c'||i, '01', '展会', "
                        "'张三', '', 0, 0, 1 from n")
                        .arg(last));
    }

    TFrm_Custom* window = nullptr;
};

TEST_P(CustomerCentre, OpensFromTheFrameWithTheClerksCustomersOnly)
{
    ASSERT_EQ(main->mdiArea().subWindowList().size(), 1);
    EXPECT_EQ(main->mdiArea().subWindowList().front()->widget(), window);
    EXPECT_EQ(window->windowTitle(), "客户信息");
    EXPECT_TRUE(main->mdiArea().subWindowList().front()->isMaximized());
    // His own, shared with him, shared with all; never the bin, others' or other kinds.
    EXPECT_EQ(codes(cust()), (QSet<int>{1, 2, 3, 7}));
    EXPECT_FALSE(codes(window->projectList()).contains(5));
    EXPECT_FALSE(window->mainListCapped());
    EXPECT_EQ(main->panelText(1), "当前共有 4 条客户记录");
    // Opening it again shows the same window.
    main->showCentre();
    EXPECT_EQ(main->mdiArea().subWindowList().size(), 1);
    for (const char* name : {"Grid_Cust", "DBGridEh1", "Grid_Contact", "Grid_Sch1", "DBGridEh9",
                             "Panel6", "Page_Cust", "Page_Contact", "Combo_Custtype"})
        EXPECT_NE(window->findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(window->findChild<QTabWidget*>("Page_Contact")->count(), 13);
}

TEST_P(CustomerCentre, ACustomerAppendedByTheEditorIsCounted)
{
    conn().exec(
        "insert into Custom (CustCode, Company, Category, F_Project, F_User, F_Custkind, "
        "Trash) select 40, '新公司', Category, F_Project, F_User, F_Custkind, 0 from Custom "
        "where CustCode=1");
    ASSERT_TRUE(cust().refreshRow("CustCode", 40));
    EXPECT_EQ(main->panelText(1), "当前共有 5 条客户记录");
}

TEST_P(CustomerCentre, MovingTheCurrentRowRecountsTheTabs)
{
    conn().exec("insert into Contact (CustCode, Name) values (2, 'a'), (2, 'b')");
    conn().exec("insert into T_Schedule (CustCode, StartDate) values (2, '2026-03-01')");
    auto* tabs = window->findChild<QTabWidget*>("Page_Contact");
    cust().locate("CustCode", 2);
    EXPECT_EQ(window->tabCaption("Tab_Contact"), "联系人[2]");
    EXPECT_EQ(tabs->tabText(1), "联系记录[1]");
    cust().locate("CustCode", 3);
    EXPECT_EQ(window->tabCaption("Tab_Contact"), "联系人");
    EXPECT_EQ(tabs->tabText(1), "联系记录");
}

TEST_P(CustomerCentre, DoubleClickOpensTheEditorAndRereadsOnlyThatRow)
{
    registerCustomersWindows(main->windows()); // the real editor
    cust().locate("CustCode", 2);
    int opens = 0;
    QObject::connect(&cust(), &db::Dataset::afterOpen, [&] { ++opens; });
    ASSERT_TRUE(main->action("EditCust")->isEnabled());
    QString title;
    ports.onNextDialog([&](QDialog& d) {
        title = d.windowTitle();
        conn().exec("update Custom set Company='乙公司改' where CustCode=2");
        return int(QDialog::Accepted);
    });
    emit window->customerGrid()->rowDoubleClicked(cust().recNo() - 1);
    EXPECT_EQ(title, "客户信息"); // the editor shows the customer, not yet editing it
    EXPECT_FALSE(window->viewOnOpen());
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(cust().valueAt(row(2), cust().fieldIndex("Company")).toString(), "乙公司改");
}

TEST_P(CustomerCentre, FiltersExcludeEachOther)
{
    auto* shared = window->findChild<QRadioButton*>("RadioGroup2_2");
    shared->click();
    settle();
    EXPECT_EQ(codes(cust()), (QSet<int>{2, 3}));
    EXPECT_EQ(main->panelText(1), "当前共有 2 条客户记录");
    conn().exec("update Custom set F_Flag=3 where CustCode=1");
    window->refreshMain();
    settle();
    window->findChild<QRadioButton*>("RadioGroup1_3")->click();
    settle();
    EXPECT_FALSE(shared->isChecked());
    EXPECT_EQ(codes(cust()), (QSet<int>{1}));
    EXPECT_EQ(window->rowColor(row(1)), QColor(Qt::red));

    // A customer type resets both groups; 个人 resets the type; --所有类型-- lists them all.
    auto* types = window->findChild<QComboBox*>("Combo_Custtype");
    ASSERT_GE(types->count(), 2);
    EXPECT_EQ(types->itemText(types->count() - 1), "--所有类型--");
    conn().exec("update Custom set CustType=" + sql::q(types->itemText(0)) + " where CustCode=7");
    window->refreshMain();
    settle();
    types->setCurrentIndex(0);
    settle();
    EXPECT_TRUE(window->findChild<QRadioButton*>("RadioGroup1_0")->isChecked());
    EXPECT_EQ(codes(cust()), (QSet<int>{7}));
    window->findChild<QRadioButton*>("RadioGroup2_1")->click();
    settle();
    EXPECT_EQ(types->currentIndex(), -1);
    EXPECT_EQ(codes(cust()), (QSet<int>{1, 7}));
    types->setCurrentIndex(types->count() - 1);
    settle();
    EXPECT_TRUE(window->findChild<QRadioButton*>("RadioGroup2_0")->isChecked());
    EXPECT_EQ(codes(cust()), (QSet<int>{1, 2, 3, 7}));
}

TEST_P(CustomerCentre, FavouritesRemovalReportsOnlyWhatHappened)
{
    conn().exec("insert into T_CltStow (F_CltCode, F_Stow, F_User) values (1, 'A', '张三'), "
                "(2, 'A', '张三'), (3, 'A', '张三'), (1, 'A', '李四')");
    EXPECT_FALSE(window->customerMenu()->findChild<QAction*>("N_OutStow")->isVisible());
    window->setFavouritesFolder("A");
    window->showCustomerLists(
        centre::CustomerListComposer(main->session(), clock.today()).favouritesNode("A"),
        centre::CustomerListComposer(main->session(), clock.today())
            .root(centre::CustomerList::Project));
    settle();
    ASSERT_EQ(codes(cust()), (QSet<int>{1, 2, 3}));
    window->customerGrid()->selectRow(row(1));
    window->customerGrid()->selectRow(row(2));
    window->removeSelectedFromFavourites();
    settle();
    EXPECT_EQ(ports.lastText(), "客户退出收藏夹成功!");
    EXPECT_EQ(codes(cust()), (QSet<int>{3}));
    EXPECT_EQ(scalar("select count(*) from T_CltStow where F_User='李四'"), 1);

    // Emptying asks first; Cancel keeps the folder.
    ports.answerNext(QMessageBox::Cancel);
    window->emptyFavouritesFolder();
    settle();
    EXPECT_EQ(scalar("select count(*) from T_CltStow where F_User='张三'"), 1);
    ports.answerNext(QMessageBox::Ok);
    window->emptyFavouritesFolder();
    settle();
    EXPECT_EQ(scalar("select count(*) from T_CltStow where F_User='张三'"), 0);
    EXPECT_EQ(ports.lastText(), "客户退出收藏夹成功!");
    // An empty folder is not emptied "successfully" again.
    ports.answerNext(QMessageBox::Ok);
    window->emptyFavouritesFolder();
    settle();
    EXPECT_NE(ports.lastText(), "客户退出收藏夹成功!");
}

TEST_P(CustomerCentre, TheTreesInPanel6FillTheListsAndArmTheFavouritesCommands)
{
    conn().exec("insert into T_CltStow (F_CltCode, F_Stow, F_User) values (1, 'A', '张三'), "
                "(2, 'A', '张三'), (3, 'B', '李四')");
    conn().exec("insert into T_Stow (F_Name, F_User) values ('A', '张三'), ('B', '李四')");
    auto* trees = window->findChild<centre::CentreTrees*>();
    ASSERT_NE(trees, nullptr);
    EXPECT_EQ(trees->parentWidget()->objectName(), "Panel6");
    trees->buildTrees();
    QTreeWidgetItem* root = trees->favouritesTree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 1); // only his own folder
    const QSet<int> project = codes(window->projectList());
    trees->favouritesDoubleClicked(root->child(0));
    settle();
    EXPECT_EQ(codes(cust()), (QSet<int>{1, 2}));
    EXPECT_EQ(codes(window->projectList()), project); // the favourites leave it as it was
    auto* out = window->customerMenu()->findChild<QAction*>("N_OutStow");
    EXPECT_TRUE(out->isVisible());
    EXPECT_TRUE(out->isEnabled());
}

TEST_P(CustomerCentre, CombinedSearchFillsBothLists)
{
    TFrm_S_Cust search(*main, [this] { return window; });
    search.show();
    search.findChild<QLineEdit*>("Edit_custname")->setText("丙");
    search.findChild<QPushButton*>("btn_ok")->click();
    settle();
    EXPECT_EQ(codes(cust()), (QSet<int>{3}));
    EXPECT_EQ(codes(window->projectList()), (QSet<int>{3}));
}

TEST_P(CustomerCentre, ReleaseDaysWarnWithinAWeek)
{
    conn().exec("update Info set F_Day=10");
    // Clock: 2026-03-10. Customer 1 has 5 days left, customer 2 ten.
    conn().exec("insert into T_Schedule (CustCode, StartDate) values (1, '2026-03-05'), "
                "(2, '2026-03-10')");
    window->refreshMain();
    settle();
    const int col = cust().fieldIndex("F_ReleaseDays");
    ASSERT_GE(col, 0);
    EXPECT_EQ(cust().valueAt(row(1), col).toInt(), 5);
    EXPECT_EQ(window->releaseDaysColor(row(1)), QColor(Qt::red));
    EXPECT_FALSE(window->releaseDaysColor(row(2)).isValid());
    EXPECT_FALSE(window->releaseDaysColor(row(3)).isValid()); // shared with all: never
    EXPECT_GE(window->customerGrid()->columnOfField("F_ReleaseDays"), 0);
    // The settings name another number of days: five left is no longer a warning.
    conn().exec("update Info set F_ReleaseWarnDays=3");
    main->closeChildWindows();
    processDeletes();
    main->showCentre();
    window = dynamic_cast<TFrm_Custom*>(data->centre());
    settle();
    EXPECT_EQ(window->releaseWarningDays(), 3);
    EXPECT_FALSE(window->releaseDaysColor(row(1)).isValid());
    window->resize(1000, 600);
    window->grab().save("/tmp/centre.png");
}

TEST_P(CustomerCentre, UnlinkingABranchKeepsTheCurrentCustomer)
{
    conn().exec("update Custom set FCustCode='1', FCompany='甲公司' where CustCode=3");
    cust().locate("CustCode", 1);
    db::Dataset& branches = data->dataset("Qry_FCust");
    branches.requery();
    ASSERT_EQ(branches.recordCount(), 1);
    ports.answerNext(QMessageBox::Ok);
    window->unlinkCurrentBranch();
    settle();
    EXPECT_EQ(ports.lastText(), "撤销分公司成功！");
    EXPECT_EQ(scalar("select count(*) from Custom where FCustCode='1'"), 0);
    EXPECT_EQ(cust().field("CustCode").toInt(), 1);
    EXPECT_EQ(branches.recordCount(), 0);
    window->unlinkCurrentBranch();
    settle();
    EXPECT_EQ(ports.lastText(), "没有分公司撤销！");
}

// 增加分公司 and 撤消分公司 change the parent: a user who may not edit it (no edit right, or a
// customer only shared with him) is told so, the picker never opens and nothing is written.
TEST_P(CustomerCentre, BranchCommandsAreRefusedToAUserWhoMayNotEditTheParent)
{
    registerCustomersWindows(main->windows()); // the real picker
    conn().exec("update Custom set FCustCode=1, FCompany='甲公司' where CustCode=3");
    conn().exec("update Custom set FCustCode=2, FCompany='乙公司' where CustCode=7");
    QAction* add = window->findChild<QAction*>("N_AddFCust");
    QAction* unlink = window->findChild<QAction*>("N_DelFCust");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(unlink, nullptr);
    struct Case
    {
        const char* what;
        int parent;
        bool editRight;
    };
    for (const Case& c : {Case{"no edit right, own customer", 1, false},
                          Case{"edit right, customer shared with him", 2, true}}) {
        SCOPED_TRACE(c.what);
        main->session().rights[3] = c.editRight;
        cust().locate("CustCode", c.parent);
        data->dataset("Qry_FCust").requery();
        ASSERT_EQ(data->dataset("Qry_FCust").recordCount(), 1);

        ports.shown.clear();
        ports.answerNext(QMessageBox::Ok);
        unlink->trigger();
        ports.answers.clear();
        EXPECT_EQ(ports.texts(), QStringList{"您没有修改该客户的权限，不能修改分公司！"});

        // A picker that would link whatever it lists, were it opened.
        ports.onNextDialog([](QDialog& d) {
            d.findChild<QPushButton*>("Btn_Search")->click();
            auto* grid = d.findChild<ui::DataGrid*>("DBGridEh1");
            for (int r = 0; r < grid->dataset()->recordCount(); ++r)
                grid->selectRow(r);
            d.findChild<QAction*>("N_AddBranch")->trigger();
            return int(QDialog::Rejected);
        });
        const auto dialogs = ports.dialogsShown.size();
        add->trigger();
        ports.dialogHandlers.clear();
        EXPECT_EQ(ports.dialogsShown.size(), dialogs);
        EXPECT_EQ(ports.lastText(), "您没有修改该客户的权限，不能修改分公司！");
    }
    EXPECT_EQ(scalar("select count(*) from Custom where FCustCode=1"), 1);
    EXPECT_EQ(scalar("select count(*) from Custom where FCustCode=2"), 1);
    EXPECT_EQ(scalar("select count(*) from Custom where coalesce(FCustCode,0)<>0"), 2);
    EXPECT_EQ(scalar("select count(*) from T_Event"), 0);
}

// 张三 may edit his own customers only (no "see all customers"): the picker offers none of
// 李四's, shared or not, and the store refuses them when called directly. Linking and
// unlinking leave one modification-log row on each customer involved.
TEST_P(CustomerCentre, BranchesAreOnlyTheUsersOwnCustomersAndBothSidesAreLogged)
{
    registerCustomersWindows(main->windows());
    cust().locate("CustCode", 1);
    QStringList offered;
    ports.onNextDialog([&](QDialog& d) {
        auto* grid = d.findChild<ui::DataGrid*>("DBGridEh1");
        d.findChild<QPushButton*>("Btn_Search")->click();
        for (int r = 0; r < grid->dataset()->recordCount(); ++r)
            offered << grid->dataset()->textAt(r, 0);
        // Typed by number, 李四's private customer is not found either.
        d.findChild<QLineEdit*>("E_Code")->setText("4");
        d.findChild<QPushButton*>("Btn_Search")->click();
        EXPECT_EQ(grid->dataset()->recordCount(), 0);
        d.findChild<QLineEdit*>("E_Code")->setText("7,8");
        d.findChild<QPushButton*>("Btn_Search")->click();
        grid->selectRow(0);
        grid->selectRow(1);
        d.findChild<QAction*>("N_AddBranch")->trigger();
        EXPECT_EQ(ports.lastText(), "增加分公司成功！");
        return int(QDialog::Rejected);
    });
    window->findChild<QAction*>("N_AddFCust")->trigger();
    // Own, not in the bin, not the parent; visitors too (the picker ignores the kind).
    EXPECT_EQ(offered, (QStringList{"6", "7", "8"}));
    EXPECT_EQ(scalar("select count(*) from Custom where FCustCode=1"), 2);
    EXPECT_EQ(data->dataset("Qry_FCust").recordCount(), 2);
    const auto logRows = [&](int code) {
        return scalar(QStringLiteral("select count(*) from T_Event where F_CustCode=%1 and "
                                     "F_User='张三' and F_Date='2026-03-10 10:00:00'")
                          .arg(code));
    };
    EXPECT_EQ(logRows(1), 1);
    EXPECT_EQ(logRows(7), 1);
    EXPECT_EQ(logRows(8), 1);
    EXPECT_EQ(scalar("select count(*) from T_Event"), 3);

    data->dataset("Qry_FCust").locate("CustCode", 7);
    ports.answerNext(QMessageBox::Ok);
    window->findChild<QAction*>("N_DelFCust")->trigger();
    settle();
    EXPECT_EQ(ports.lastText(), "撤销分公司成功！");
    EXPECT_EQ(scalar("select count(*) from Custom where FCustCode=1"), 1);
    EXPECT_EQ(logRows(1), 2);
    EXPECT_EQ(logRows(7), 2);
    EXPECT_EQ(logRows(8), 1);

    // Called directly, the store refuses 李四's customers, private or shared, as a whole list.
    for (const QList<qint64>& codes : {QList<qint64>{4}, QList<qint64>{7, 2}, QList<qint64>{3}}) {
        EXPECT_THROW(customers::makeBranches(conn(), main->session(), 1, codes),
                     customers::BranchError);
    }
    EXPECT_EQ(scalar("select count(*) from Custom where FCustCode=1"), 1);
    EXPECT_EQ(scalar("select count(*) from T_Event"), 5);
}

// A page is read, never the whole selection, and the status says that more rows exist.
TEST_P(CustomerCentre, ReadsOnePageAndSaysWhenThereIsMore)
{
    conn().exec("insert into Custom (CustCode, Company, Category, F_Project, F_User, F_User1, "
                "Trash, F_Custkind, F_Flag) with recursive n(i) as (select 100 union all "
                "select i+1 from n where i<1200) select i, 'c', '01', '展会', '张三', '', 0, 0, "
                "1 from n");
    window->showRoot();
    settle();
    EXPECT_EQ(cust().recordCount(), TFrm_Custom::kPageRows);
    EXPECT_TRUE(window->mainListCapped());
    EXPECT_TRUE(main->panelText(1).contains("还有更多记录"));
    // 刷新 reads the same page and still knows there is more.
    window->refreshMain();
    settle();
    EXPECT_TRUE(window->mainListCapped());
    EXPECT_TRUE(main->panelText(1).contains("还有更多记录"));
    // A filter narrows the whole selection (共享: 2 and 3), which then fits a page, 刷新 too.
    window->findChild<QRadioButton*>("RadioGroup2_2")->click();
    settle();
    window->refreshMain();
    settle();
    EXPECT_EQ(cust().recordCount(), 2);
    EXPECT_FALSE(window->mainListCapped());
    EXPECT_FALSE(main->panelText(1).contains("还有更多记录"));
    window->findChild<QRadioButton*>("RadioGroup2_0")->click();
    settle();
    EXPECT_TRUE(window->mainListCapped());
    // A title sort orders the whole selection, not just the page read.
    ui::DataGrid* grid = window->customerGrid();
    const int codeColumn = grid->columnOfField("CustCode");
    ASSERT_GE(codeColumn, 0);
    grid->clickTitle(codeColumn); // ascending
    settle();
    grid->clickTitle(codeColumn); // descending
    settle();
    EXPECT_EQ(cust().field("CustCode").toInt(), 1200);
    EXPECT_EQ(cust().valueAt(0, cust().fieldIndex("CustCode")).toInt(), 1200);
    EXPECT_TRUE(window->mainListCapped());
    grid->clickTitle(codeColumn); // ascending again: the lowest codes of all
    settle();
    EXPECT_EQ(cust().valueAt(0, cust().fieldIndex("CustCode")).toInt(), 1);
    // Days until release, either way: the one customer with a contact leads, on both engines;
    // the others are never released and have no days.
    conn().exec("update category set F_Limitday=30 where Code='01'");
    conn().exec("insert into T_Schedule (CustCode, StartDate) values (1150, '2026-03-02')");
    const int daysColumn = grid->columnOfField("F_ReleaseDays");
    for (const char* direction : {"ascending", "descending"}) {
        grid->clickTitle(daysColumn);
        settle();
        EXPECT_EQ(cust().valueAt(0, cust().fieldIndex("CustCode")).toInt(), 1150) << direction;
    }
    // A " limit " in a typed value is text: the list is still read a page at a time.
    window->showCustomerLists(centre::CustomerListComposer::selectHead(QDate(2026, 12, 1)) +
                                  " where Trash=0 and Company<>'a limit b' order by CustCode",
                              centre::CustomerListComposer::selectHead(QDate(2026, 12, 1)) +
                                  " where 1=0");
    settle();
    EXPECT_EQ(cust().recordCount(), TFrm_Custom::kPageRows);
    EXPECT_TRUE(window->mainListCapped());
    // Nor does a "%1" in a value (a folder or user name) take the page size in its place.
    ports.shown.clear();
    for (const QString& marker : test::substitutionTexts()) {
        SCOPED_TRACE(marker.toStdString());
        window->showCustomerLists(
            centre::CustomerListComposer::selectHead(QDate(2026, 12, 1)) +
                " where Trash=0 and Company<>" + sql::q(marker) + " order by CustCode",
            centre::CustomerListComposer::selectHead(QDate(2026, 12, 1)) + " where 1=0");
        settle();
        EXPECT_EQ(cust().recordCount(), TFrm_Custom::kPageRows);
        EXPECT_TRUE(window->mainListCapped());
    }
    EXPECT_TRUE(ports.shown.empty());
    // Exactly a page (996 added and the fixture's four) is not "more".
    conn().exec("delete from Custom where CustCode>=1096");
    window->showRoot();
    settle();
    EXPECT_EQ(cust().recordCount(), TFrm_Custom::kPageRows);
    EXPECT_FALSE(window->mainListCapped());
}

// After the editor closes, the customer's row is read again on whatever list the centre
// shows: a page of a longer selection, sorted by a title, filtered, or both.
TEST_P(CustomerCentre, TheEditedCustomerIsReadAgainOnEveryList)
{
    registerCustomersWindows(main->windows()); // the real editor
    insertMany();
    window->showRoot();
    settle();
    ASSERT_TRUE(window->mainListCapped());
    ui::DataGrid* grid = window->customerGrid();
    struct Case
    {
        const char* what;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"a page", [] {}},
        {"sorted", [&] { grid->clickTitle(grid->columnOfField("Company")); }},
        {"filtered", [&] { window->findChild<QRadioButton*>("RadioGroup1_1")->click(); }},
        {"filtered and sorted",
         [&] { grid->clickTitle(grid->columnOfField("Company")); }}, // descending now
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        settle();
        cust().setRecNo(5);
        const int code = cust().field("CustCode").toInt();
        const QString company = QStringLiteral("改名%1").arg(++n);
        ports.shown.clear();
        ports.onNextDialog([&](QDialog&) {
            conn().exec(QStringLiteral("update Custom set Company=%1 where CustCode=%2")
                            .arg(sql::q(company), QString::number(code)));
            return int(QDialog::Accepted);
        });
        emit grid->rowDoubleClicked(cust().recNo() - 1);
        EXPECT_TRUE(ports.shown.empty()) << ports.texts().join('|').toStdString();
        EXPECT_EQ(cust().field("CustCode").toInt(), code);
        EXPECT_EQ(cust().fieldText("Company"), company);
    }
}

// The filters narrow the whole selection, not the page read; 全选 takes the whole selection,
// which the centre hands out by its numbers, and the status says how many of how many.
TEST_P(CustomerCentre, FiltersAndSelectAllTakeTheWholeSelection)
{
    insertMany(); // 1200 of 张三's beyond the fixture's four
    conn().exec("update Custom set F_Flag=3 where CustCode=1250");
    conn().exec("update Custom set F_User='李四', F_User1='张三' where CustCode=1260");
    window->showRoot();
    settle();
    ASSERT_TRUE(window->mainListCapped());
    ASSERT_EQ(row(1250), -1); // beyond the page

    window->findChild<QRadioButton*>("RadioGroup1_3")->click(); // 驳回
    settle();
    EXPECT_EQ(codes(cust()), QSet<int>{1250});
    EXPECT_FALSE(window->mainListCapped());
    window->findChild<QRadioButton*>("RadioGroup2_2")->click(); // 共享
    settle();
    EXPECT_EQ(codes(cust()), (QSet<int>{2, 3, 1260}));
    EXPECT_EQ(main->panelText(1), "当前共有 3 条客户记录");
    auto* all = window->findChild<QCheckBox*>("Check_SelectAll");
    all->click();
    EXPECT_EQ(window->selectedCount(), 3);
    std::vector<qint64> picked = window->selectedCodes();
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, (std::vector<qint64>{2, 3, 1260}));
    // Another filter ends the selection.
    window->findChild<QRadioButton*>("RadioGroup2_0")->click();
    settle();
    EXPECT_FALSE(all->isChecked());
    EXPECT_EQ(window->selectedCount(), 0);
    ASSERT_TRUE(window->mainListCapped());

    all->click();
    const int total = 1200 + 4; // the fixture's 1, 2, 3 and 7
    EXPECT_TRUE(window->wholeListSelected());
    // Counted off the window's thread: until the count comes, the page's rows are what is known.
    EXPECT_EQ(window->selectedCount(), TFrm_Custom::kPageRows);
    EXPECT_EQ(main->panelText(2),
              QStringLiteral("当前选中 %1 条记录，共 %1 多条").arg(TFrm_Custom::kPageRows));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->countingSelection(); }, 30000));
    EXPECT_EQ(window->selectedCount(), total);
    EXPECT_EQ(main->panelText(2), QStringLiteral("当前选中 %1 条记录，共 %1 条").arg(total));
    EXPECT_EQ(window->selectedCodes().size(), size_t(total));
    EXPECT_EQ(codes(cust()).size(), TFrm_Custom::kPageRows); // no row read for it
    // A click of the user's own ends 全选: the rows he chose count.
    window->customerGrid()->selectRow(0, false);
    EXPECT_FALSE(all->isChecked());
    EXPECT_EQ(window->selectedCount(), TFrm_Custom::kPageRows - 1);
    EXPECT_EQ(main->panelText(2), QStringLiteral("当前选中 %1 条记录，共 %2 条")
                                      .arg(QString::number(TFrm_Custom::kPageRows - 1),
                                           QString::number(total))); // counted once
    EXPECT_EQ(window->selectedCodes().size(), size_t(TFrm_Custom::kPageRows - 1));
    // 刷新 reads the page again: the rest of the selection is not counted unasked.
    window->refreshMain();
    settle();
    EXPECT_EQ(main->panelText(2),
              QStringLiteral("当前选中 0 条记录，共 %1 多条").arg(TFrm_Custom::kPageRows));
    // Closed, the centre leaves the shared list without its filter.
    window->findChild<QRadioButton*>("RadioGroup1_3")->click();
    settle();
    ASSERT_EQ(cust().recordCount(), 1);
    main->closeChildWindows();
    processDeletes();
    // Read off this thread too: the page comes after the window has gone.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return cust().recordCount() == TFrm_Custom::kPageRows; }, 30000));
}

// Several customers selected, however chosen, close the tabs of one customer's records; one
// selected again opens them for the current customer.
TEST_P(CustomerCentre, SeveralSelectedCustomersCloseTheRelatedTabs)
{
    conn().exec("insert into T_Schedule (CustCode, StartDate) values (2, '2026-03-01'), "
                "(3, '2026-03-02'), (3, '2026-03-03')");
    db::Dataset& schedules = data->dataset("Qry_Schedule");
    cust().locate("CustCode", 2);
    ASSERT_EQ(schedules.recordCount(), 1);
    ui::DataGrid* grid = window->customerGrid();
    grid->selectRow(row(2));
    grid->selectRow(row(3));
    EXPECT_FALSE(schedules.isOpen());
    grid->selectRow(row(3), false);
    ASSERT_TRUE(schedules.isOpen());
    EXPECT_EQ(schedules.recordCount(), 1);
    window->findChild<QCheckBox*>("Check_SelectAll")->click();
    EXPECT_FALSE(schedules.isOpen());
    window->findChild<QCheckBox*>("Check_SelectAll")->click();
    EXPECT_TRUE(schedules.isOpen());
}

// 设置列显示 rebuilds the columns with 距释放天数; 主联系人 is a mark or nothing.
TEST_P(CustomerCentre, ColumnsOfTheCentresOwn)
{
    ports.onNextDialog([](QDialog& d) {
        d.findChild<QPushButton*>("Btn_Cancel")->click();
        return d.result();
    });
    main->action("ShowGridCust")->trigger();
    settle();
    EXPECT_GE(window->customerGrid()->columnOfField("F_ReleaseDays"), 0);

    conn().exec("insert into Contact (CustCode, Name, Main) values (2, '主', 1), (2, '次', 0)");
    cust().locate("CustCode", 3);
    cust().locate("CustCode", 2);
    ui::DataGrid* contacts = window->contactGrid();
    const int mainColumn = contacts->columnOfField("Main");
    const int nameColumn = contacts->columnOfField("Name");
    ASSERT_GE(mainColumn, 0);
    ASSERT_EQ(contacts->dataset()->recordCount(), 2);
    for (QTableView* view : contacts->findChildren<QTableView*>()) {
        auto* marks = dynamic_cast<ui::CheckMarkDelegate*>(view->itemDelegate());
        ASSERT_NE(marks, nullptr);
        QStringList shown;
        for (int r = 0; r < 2; ++r)
            shown << contacts->cellText(r, nameColumn) + "=" +
                         marks->cellText(view->model()->index(r, mainColumn));
        shown.sort();
        EXPECT_EQ(shown, (QStringList{"主=✓", "次="}));
    }
}

// Folder names reach the statements quoted: hostile ones match themselves only.
TEST_P(CustomerCentre, HostileFolderNamesAreTextOnly)
{
    const QString folders[] = {"a'b", "100%", "x' or '1'='1", "--", "😀", QString(300, 'F')};
    for (const QString& folder : folders) {
        conn().exec("delete from T_CltStow");
        conn().exec("insert into T_CltStow (F_CltCode, F_Stow, F_User) values (1, 'keep', '张三')");
        EXPECT_EQ(favourites::emptyFolder(conn(), folder, "张三"), 0) << folder.toStdString();
        EXPECT_EQ(favourites::removeCustomers(conn(), {1}, folder, "张三"), 0);
        EXPECT_EQ(scalar("select count(*) from T_CltStow"), 1) << folder.toStdString();
    }
}

// The top bar: a refused value leaves the lists, a found one replaces both and resets the
// filters; the daily view shows the user's reminders of the day.
TEST_P(CustomerCentre, QuickFindAndTheDailyView)
{
    auto* option = window->findChild<QComboBox*>("Combo_Type");
    auto* key = window->findChild<QLineEdit*>("Edit_Key");
    auto* find = window->findChild<QPushButton*>("Btn_S_Cust");
    auto* awoke = window->findChild<QCheckBox*>("CB_Awoke");
    ASSERT_TRUE(option && key && find && awoke);
    EXPECT_EQ(option->currentText(), "公司名称");
    EXPECT_EQ(find->toolTip(), "快速查找");
    // A heading chooses the option after it.
    emit option->activated(8);
    EXPECT_EQ(option->currentText(), "姓名");
    option->setCurrentIndex(2);

    key->setText("甲");
    find->click();
    settle();
    EXPECT_EQ(ports.lastText(), "查询条件应不少于2个汉字或4个字母数字!");
    EXPECT_EQ(ports.shown.back().caption, "提醒");
    EXPECT_EQ(codes(cust()), (QSet<int>{1, 2, 3, 7}));

    window->findChild<QRadioButton*>("RadioGroup2_1")->click();
    settle();
    awoke->click();
    settle();
    key->setText("丙公司");
    emit key->returnPressed();
    settle();
    EXPECT_EQ(codes(cust()), QSet<int>{3});
    EXPECT_EQ(codes(window->projectList()), QSet<int>{3});
    EXPECT_TRUE(window->findChild<QRadioButton*>("RadioGroup2_0")->isChecked());
    EXPECT_TRUE(cust().filter().isEmpty());
    EXPECT_FALSE(awoke->isChecked());
    EXPECT_TRUE(find->isEnabled());
    EXPECT_EQ(main->panelText(1), "当前共有 1 条客户记录");

    // Reminders of 张三 on the pinned day: also a customer he does not own, never the bin.
    conn().exec("insert into T_Schedule (CustCode, F_User, Awoke, AwokeDate, StartDate) values "
                "(4, '张三', 1, '2026-03-10', '2026-03-01'), (5, '张三', 1, '2026-03-10', "
                "'2026-03-01'), (1, '张三', 1, '2026-03-11', '2026-03-01')");
    awoke->click();
    settle();
    auto* day = window->findChild<QDateEdit*>("D_Awokedate");
    EXPECT_TRUE(day->isVisibleTo(window));
    EXPECT_EQ(day->date(), clock.today());
    EXPECT_EQ(codes(cust()), QSet<int>{4});
    day->setDate(QDate(2026, 3, 11));
    settle();
    EXPECT_EQ(codes(cust()), QSet<int>{1});
    // Unchecking empties the list, whatever it showed.
    awoke->click();
    settle();
    EXPECT_FALSE(day->isVisibleTo(window));
    EXPECT_EQ(cust().recordCount(), 0);
}

// The branch double click finds the branch by its number and opens it in the editor.
TEST_P(CustomerCentre, BranchesAreAddedAndOpenedFromTheirTab)
{
    conn().exec("update Custom set FCustCode='1', FCompany='甲公司' where CustCode=3");
    cust().locate("CustCode", 1);
    db::Dataset& branches = data->dataset("Qry_FCust");
    branches.requery();
    ASSERT_EQ(branches.recordCount(), 1);
    int opened = 0;
    ports.onNextDialog([&](QDialog&) {
        opened = cust().field("CustCode").toInt();
        return int(QDialog::Rejected);
    });
    emit window->findChild<ui::DataGrid*>("DBGridEh9")->rowDoubleClicked(0);
    settle();
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(codes(cust()), QSet<int>{3});
    EXPECT_EQ(window->findChild<QComboBox*>("Combo_Type")->currentText(), "客户编号");

    // Adding needs a parent company in the list.
    window->setPoolView(false);
    settle();
    ASSERT_EQ(cust().recordCount(), 0);
    window->addBranches();
    EXPECT_EQ(ports.lastText(), "请选择母公司！");
}

// Tabs by rights, service modules and the exhibitors box; the pool box by right 8.
TEST_P(CustomerCentre, TabsFollowRightsModulesAndTheExhibitorsBox)
{
    const auto reopen = [&](const SessionContext& s) {
        main->closeChildWindows();
        processDeletes();
        main->session() = s;
        main->showCentre();
        window = dynamic_cast<TFrm_Custom*>(data->centre());
        settle();
        return window->findChild<QTabWidget*>("Page_Contact");
    };
    const auto shown = [](QTabWidget* tabs) {
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                names << tabs->widget(i)->objectName();
        return names.join(' ');
    };
    SessionContext s = main->session();
    s.modules.fill(true);
    QTabWidget* tabs = reopen(s);
    EXPECT_EQ(shown(tabs), "Tab_Contact Tab_Schedule Tab_Exhibit Tab_HuiKan Tab_Person "
                           "Tab_Communion Tab_ExhibitTool Tab_Build Tab_Other Tab_Hotel "
                           "Tab_Finance Tab_Event Tab_Fcust");
    EXPECT_FALSE(window->findChild<QCheckBox*>("Check_Repeat")->isVisibleTo(window));

    s.rights[21] = false; // contacts
    s.rights[28] = false; // finance
    s.modules[2] = false; // meetings
    s.rights[8] = true;
    tabs = reopen(s);
    EXPECT_EQ(shown(tabs), "Tab_Schedule Tab_Exhibit Tab_HuiKan Tab_Person Tab_ExhibitTool "
                           "Tab_Build Tab_Other Tab_Hotel Tab_Event Tab_Fcust");
    EXPECT_TRUE(window->findChild<QCheckBox*>("Check_Repeat")->isVisibleTo(window));

    // Visitors only: the exhibitor services go.
    s.setCustomerKinds(CustomerKindFilter::Visitors);
    tabs = reopen(s);
    EXPECT_EQ(shown(tabs), "Tab_Schedule Tab_Exhibit Tab_Event Tab_Fcust");
}

// The exhibition browser has no top bar and filters by text instead of the filter bar.
TEST_P(CustomerCentre, TheExhibitionBrowserFiltersByText)
{
    main->closeChildWindows();
    processDeletes();
    main->session().onlyManagesExhibition = true;
    main->showCentre();
    window = dynamic_cast<TFrm_Custom*>(data->centre());
    settle();
    window->showRoot();
    settle();
    EXPECT_FALSE(window->findChild<QWidget*>("Panel_QuickFind")->isVisibleTo(window));
    EXPECT_FALSE(window->findChild<QWidget*>("Panel_Filter")->isVisibleTo(window));
    EXPECT_TRUE(window->findChild<QWidget*>("Panel_StringFilter")->isVisibleTo(window));
    auto* fuzzy = window->findChild<QCheckBox*>("CheckBox1");
    auto* text = window->findChild<QLineEdit*>("Edit_Filter");
    auto* button = window->findChild<QPushButton*>("BitBtn_Filter");
    EXPECT_FALSE(text->isEnabled());
    fuzzy->click();
    settle();
    ASSERT_TRUE(button->isEnabled());
    conn().exec("update Custom set Address='北京路1号' where CustCode=2");
    cust().requery();
    const QSet<int> all = codes(cust());
    text->setText(" 北京路 ");
    button->click();
    settle();
    EXPECT_EQ(codes(cust()), QSet<int>{2});
    for (const QString& hostile :
         {QString("'"), QString("x' or '1'='1"), QString("--"), QString(300, QChar(u'甲'))}) {
        text->setText(hostile);
        button->click();
        settle();
        EXPECT_EQ(cust().recordCount(), 0) << hostile.left(10).toStdString();
    }
    EXPECT_TRUE(ports.shown.empty());
    fuzzy->click();
    settle();
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_EQ(codes(cust()), all);
}

// The Delete key runs the grid's delete command only while it is enabled; a title click sorts.
TEST_P(CustomerCentre, DeleteKeyAndTitleSortInTheRelatedGrids)
{
    auto* grid = window->findChild<ui::DataGrid*>("Grid_Sch1");
    ASSERT_NE(grid, nullptr);
    QAction* del = main->action("DelSchedule");
    ASSERT_NE(del, nullptr);
    int runs = 0;
    QObject::connect(del, &QAction::triggered, [&] { ++runs; });
    del->setEnabled(false);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    EXPECT_EQ(runs, 0);
    del->setEnabled(true);
    ports.answerNext(QMessageBox::No);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    EXPECT_EQ(runs, 1);

    grid->clickTitle(0);
    settle();
    EXPECT_TRUE(data->dataset("Qry_Schedule").sort().contains("StartDate"));
    // 刷新 in its menu reads the contact records again.
    const int before = data->dataset("Qry_Schedule").recordCount();
    conn().exec(QString("insert into T_Schedule (CustCode, StartDate) values (%1, '2026-03-02')")
                    .arg(cust().field("CustCode").toInt()));
    grid->findChild<QAction*>("N_RefreshSchedule")->trigger();
    EXPECT_EQ(data->dataset("Qry_Schedule").recordCount(), before + 1);
    window->customerGrid()->clickTitle(window->customerGrid()->columnOfField("F_ReleaseDays"));
    settle();
    EXPECT_TRUE(cust().sort().contains("F_ReleaseDays"));
}

// The lists are read off the window's thread: a statement that runs long leaves the window
// working and the old rows shown, with the wait cursor on the grid only; a newer request (the
// quick find) stops it, and its page is the one shown. A failing statement is shown and the
// list keeps its rows.
TEST_P(CustomerCentre, ASlowListDoesNotBlockTheWindowAndANewerRequestReplacesIt)
{
    const QString slow =
        engine() == db::Engine::SQLite
            ? QStringLiteral("select * from Custom where Trash=0 and (with recursive r(n) as "
                             "(select 1 union all select n+1 from r where n<2000000000) select "
                             "count(*) from r)>0")
            : QStringLiteral("select * from Custom where Trash=0 and exists (select 1 from "
                             "pg_sleep(120))");
    const QString project = centre::CustomerListComposer(main->session(), clock.today())
                                .root(centre::CustomerList::Project);
    ui::DataGrid* grid = window->customerGrid();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    window->showCustomerLists(slow, project);
    QTest::qWait(300); // the statement runs meanwhile; this thread goes on with its events
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(window->readingLists());
    EXPECT_EQ(grid->cursor().shape(), Qt::WaitCursor);
    EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(codes(cust()), (QSet<int>{1, 2, 3, 7})); // what it showed, until the page comes

    ASSERT_TRUE(window->quickFindBy(centre::kQuickFindCustCode, "3"));
    settle(); // far sooner than the slow statement would end
    EXPECT_EQ(codes(cust()), QSet<int>{3});
    EXPECT_EQ(main->panelText(1), "当前共有 1 条客户记录");
    EXPECT_NE(grid->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(ports.shown.empty()) << ports.texts().join('|').toStdString();

    window->showCustomerLists("select * from NoSuchTable", project);
    settle();
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_TRUE(ports.lastText().contains("NoSuchTable", Qt::CaseInsensitive));
    EXPECT_EQ(codes(cust()), QSet<int>{3});
    EXPECT_NE(grid->cursor().shape(), Qt::WaitCursor);
}

// 全选's count runs off the window's thread: a count that takes long leaves the window working
// with "多条" in the status; a newer list stops it, and 全选 on that list is counted.
TEST_P(CustomerCentre, ASlowCountLeavesTheWindowWorkingAndANewerListStopsIt)
{
    insertMany();
    // The statement costs what the gate says: nothing while its page is read, long afterwards.
    conn().exec("create table Gate (n integer)");
    conn().exec("insert into Gate (n) values (0)");
    const QString gated =
        engine() == db::Engine::SQLite
            ? QStringLiteral("select * from Custom where Trash=0 and (with recursive r(n) as "
                             "(select 1 union all select n+1 from r where n<(select n from "
                             "Gate)) select count(*) from r)>0")
            : QStringLiteral("select * from Custom where Trash=0 and exists (select 1 from "
                             "pg_sleep((select n from Gate)))");
    window->showCustomerLists(gated, QString());
    settle();
    ASSERT_TRUE(window->mainListCapped());
    conn().exec(engine() == db::Engine::SQLite ? "update Gate set n=2000000000"
                                               : "update Gate set n=120");

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    auto* all = window->findChild<QCheckBox*>("Check_SelectAll");
    all->click();
    QTest::qWait(300); // the count runs meanwhile; this thread goes on with its events
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(window->countingSelection());
    EXPECT_EQ(window->selectedCount(), TFrm_Custom::kPageRows);
    EXPECT_EQ(main->panelText(2),
              QStringLiteral("当前选中 %1 条记录，共 %1 多条").arg(TFrm_Custom::kPageRows));

    window->showRoot();
    settle();
    EXPECT_FALSE(window->countingSelection()); // stopped, never to be shown
    EXPECT_FALSE(all->isChecked());
    all->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->countingSelection(); }, 20000));
    EXPECT_EQ(window->selectedCount(), 1204);
    EXPECT_EQ(main->panelText(2), QStringLiteral("当前选中 1204 条记录，共 1204 条"));
    EXPECT_TRUE(ports.shown.empty()) << ports.texts().join('|').toStdString();

    // Closing with a filter does not wait for the list without it; a centre opened again
    // shows its own list.
    conn().exec("update Gate set n=0");
    window->showCustomerLists(gated, QString());
    settle();
    conn().exec("update Custom set F_Flag=3 where CustCode<100"); // off the filter, not the list
    window->findChild<QRadioButton*>("RadioGroup1_1")->click();   // 已审核: 张三's 1200
    settle();
    ASSERT_TRUE(window->mainListCapped());
    ASSERT_EQ(row(1), -1);
    conn().exec(engine() == db::Engine::SQLite ? "update Gate set n=2000000000"
                                               : "update Gate set n=120");
    main->closeChildWindows();
    processDeletes();
    EXPECT_EQ(row(1), -1); // the filtered page, until the slow one comes
    conn().exec("update Gate set n=0");
    main->showCentre();
    window = dynamic_cast<TFrm_Custom*>(data->centre());
    ASSERT_NE(window, nullptr);
    settle();
    QTest::qWait(200);
    EXPECT_GE(row(1), 0); // the new centre's root list
    EXPECT_EQ(cust().recordCount(), TFrm_Custom::kPageRows);
}

// Added branches are read again by their rows (the branch store announces them), not with the
// list's whole statement: a customer another user renamed meanwhile keeps what the page showed.
TEST_P(CustomerCentre, AddedBranchesAreReadAgainByTheirRowsOnly)
{
    registerCustomersWindows(main->windows());
    cust().locate("CustCode", 1);
    ASSERT_GE(row(7), 0);
    conn().exec("update Custom set Company='改名' where CustCode=2");
    ports.onNextDialog([&](QDialog& d) {
        auto* grid = d.findChild<ui::DataGrid*>("DBGridEh1");
        d.findChild<QLineEdit*>("E_Code")->setText("7");
        d.findChild<QPushButton*>("Btn_Search")->click();
        grid->selectRow(0);
        d.findChild<QAction*>("N_AddBranch")->trigger();
        EXPECT_EQ(ports.lastText(), "增加分公司成功！");
        return int(QDialog::Rejected);
    });
    window->findChild<QAction*>("N_AddFCust")->trigger();
    EXPECT_FALSE(window->readingLists());
    EXPECT_EQ(cust().field("CustCode").toInt(), 1);
    EXPECT_EQ(cust().valueAt(row(7), cust().fieldIndex("FCustCode")).toInt(), 1);
    EXPECT_NE(cust().textAt(row(2), cust().fieldIndex("Company")), "改名");
    EXPECT_EQ(data->dataset("Qry_FCust").recordCount(), 1);
}

// A group renamed anywhere (the group store announces it) shows so in the centre's tree.
TEST_P(CustomerCentre, AChangedCustomerGroupRebuildsTheGroupTree)
{
    QTreeWidget* tree = window->findChild<centre::CentreTrees*>()->categoryTree();
    const auto hasGroup = [tree](const QString& name) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).contains(name))
                return true;
        return false;
    };
    ASSERT_TRUE(hasGroup("01-展商客户"));
    const QString project =
        conn().scalar("select F_Project from Category where Code='01'").toString();
    ASSERT_EQ(groups::updateGroup(conn(), {"01", "新分组", project, "0"}), QString());
    EXPECT_TRUE(hasGroup("01-新分组"));
    EXPECT_FALSE(hasGroup("01-展商客户"));
}

CRM_ON_BOTH_ENGINES(CustomerCentre);

} // namespace
