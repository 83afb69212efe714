/*
 * Tests the customer editor's related-tabs widget against a real database on each engine. It
 * checks which tabs appear under given rights, modules and view, that each tab's popup menu reuses
 * the main window's record commands, and how branch companies are added and removed. The fixture
 * fills Custom with a parent, two free customers and a customer already tied to another parent,
 * then opens the shared Qry_Cust dataset on customer 1. make() embeds a fresh widget in a dialog.
 * Dialog and message answers are scripted through ports before the command that shows them, and
 * the store functions and the picker's SQL condition are also called directly.
 */
#include "client/core/Names.h"
#include "client/core/RecordKinds.h"
#include "client/core/TFrm_Data.h"
#include "client/customers/BranchStore.h"
#include "client/customers/CustomerRelatedTabs.h"
#include "client/customers/CustomersWindows.h"
#include "client/customers/TFrm_SelectCust.h"
#include "client/main/TFrm_Main.h"
#include "common/Clock.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/ui/CheckMarkDelegate.h"
#include "common/ui/DataGrid.h"
#include "tests/client/support/ClientTest.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace crm;
using namespace crm::client;
using customers::CustomerRef;

namespace {

// Every tab name the widget may show. Expected lists are this list minus the hidden tabs, and
// shownTabs reports in this same order, so the comparisons do not depend on the widget's page
// order.
const QStringList kAllTabs = {"Tab_Contact",   "Tab_Schedule", "Tab_Exhibit",     "Tab_HuiKan",
                              "Tab_Communion", "Tab_Person",   "Tab_ExhibitTool", "Tab_Build",
                              "Tab_Hotel",     "Tab_Other",    "Tab_Finance",     "Tab_Event",
                              "Tab_FCust"};

class RelatedTabs : public test::ClientTest
{
protected:
    // Builds the main window over a connected data module and registers the customer windows, so
    // the pickers and record commands exist before any widget is made. The session starts as a
    // plain user with every right and module on and one visible category.
    void SetUp() override
    {
        ClientTest::SetUp();
        data = connectedData();
        main = std::make_unique<TFrm_Main>(*data);
        registerCustomersWindows(main->windows());
        SessionContext& s = main->session();
        s.userName = "张三";
        s.roleName = "普通用户";
        s.visibleCategories = "01";
        s.rights.fill(true);
        s.modules.fill(true);
        // Customer 1 is the parent used throughout and is owned by the session user; its name
        // mixes a quote, a percent sign, a comment marker and an emoji. Customers 2 and 3 belong
        // to another salesman and are free to become branches.
        add(1, "O'Brien 100% -- 😀 母公司", "张三");
        add(2, "甲分公司", "李四");
        add(3, "乙分公司", "李四");
        add(4, "丙公司", "李四");
        add(9, "别家母公司", "李四");
        // Customer 4 is already a branch of 9, so it must never be offered as a branch of 1, and
        // removing branches elsewhere must leave this link alone.
        conn().exec("update Custom set FCustCode=9, FCompany='别家母公司' where CustCode=4");
        // The shared customer dataset is opened and placed on customer 1, the row the branch tests
        // expect it to keep.
        OpenSql("select * from Custom order by CustCode", data->dataset("Qry_Cust"));
        data->dataset("Qry_Cust").locate("CustCode", 1);
    }
    // The dialog and its widget go first because the widget was built from the main window, and
    // the main window from the data module.
    void TearDown() override
    {
        host.reset();
        main.reset();
        data.reset();
        ClientTest::TearDown();
    }

    // Inserts a live customer (Trash 0) in category 01, the category the session sees, with the
    // given salesman as F_User.
    void add(qint64 code, const QString& company, const QString& salesman)
    {
        conn().exec(QStringLiteral("insert into Custom (CustCode, Company, Category, F_User, "
                                   "Trash, F_Project) values (%1, %2, '01', %3, 0, '默认项目组')")
                        .arg(sql::num(code), sql::q(company), sql::q(salesman)));
    }
    // Reads a null FCustCode as 0, so "no parent" compares as 0 in the assertions.
    qint64 parentOf(qint64 code)
    {
        return conn()
            .scalar(QStringLiteral("select coalesce(FCustCode,0) from Custom where CustCode=%1")
                        .arg(code))
            .toLongLong();
    }

    // The widget in a small dialog, as the editor embeds it.
    CustomerRelatedTabs& make(bool exhibitorView = true)
    {
        // Replacing host deletes the previous dialog and, through Qt parent ownership, the
        // previous widget, so each call starts from a widget built under the current session.
        host = std::make_unique<QDialog>();
        tabs = new CustomerRelatedTabs(*main, exhibitorView, host.get());
        (new QVBoxLayout(host.get()))->addWidget(tabs);
        host->resize(760, 300);
        return *tabs;
    }
    // Customer 1 as the editor would pass it: the code, name and salesman inserted in SetUp, with
    // the fourth (shared salesman) field empty.
    CustomerRef parent() const { return {1, "O'Brien 100% -- 😀 母公司", "张三", {}}; }

    // Filters kAllTabs by isTabShown, so the result keeps kAllTabs order.
    QStringList shownTabs() const
    {
        QStringList out;
        for (const QString& t : kAllTabs)
            if (tabs->isTabShown(t))
                out << t;
        return out;
    }

    std::unique_ptr<TFrm_Data> data;
    std::unique_ptr<TFrm_Main> main;
    std::unique_ptr<QDialog> host;
    CustomerRelatedTabs* tabs = nullptr;
};

TEST_P(RelatedTabs, TabsFollowRightsModulesAndTheExhibitorView)
{
    struct Case
    {
        const char* what;
        int rightOff;
        int moduleOff;
        bool exhibitorView;
        QStringList hidden;
    };
    // Each case switches off at most one right index and one module index, builds a fresh widget
    // and expects kAllTabs minus its hidden list. For example, module 8 off leaves twelve tabs,
    // all except Tab_Finance.
    const std::vector<Case> cases = {
        {"everything", 0, -1, true, {}},
        {"visitors only",
         0,
         -1,
         false,
         {"Tab_HuiKan", "Tab_Person", "Tab_ExhibitTool", "Tab_Build", "Tab_Hotel", "Tab_Other",
          "Tab_Finance"}},
        {"booth module off", 0, 0, true, {"Tab_Exhibit"}},
        {"finance module off", 0, 8, true, {"Tab_Finance"}},
        {"meeting module off", 0, 2, true, {"Tab_Communion"}},
        {"no contacts right", 21, -1, true, {"Tab_Contact"}},
        {"no contact-record right", 41, -1, true, {"Tab_Schedule"}},
        {"no hotel right", 27, -1, true, {"Tab_Hotel"}},
        {"no other-fees right", 50, -1, true, {"Tab_Other"}},
    };
    for (const Case& c : cases) {
        SessionContext& s = main->session();
        s.rights.fill(true);
        s.modules.fill(true);
        // rightOff 0 means no right is cleared, so right 0 cannot be tested here. moduleOff uses
        // -1 for none because module 0 is a real case.
        if (c.rightOff)
            s.rights[size_t(c.rightOff)] = false;
        if (c.moduleOff >= 0)
            s.modules[size_t(c.moduleOff)] = false;
        // The widget is rebuilt after the session changes, so each case sees only its own rights
        // and modules.
        make(c.exhibitorView);
        QStringList expected = kAllTabs;
        for (const QString& h : c.hidden)
            expected.removeAll(h);
        EXPECT_EQ(shownTabs(), expected) << c.what;
    }
    // Without any right only the modification log and the branches stay.
    main->session().rights.fill(false);
    make();
    EXPECT_EQ(shownTabs(), (QStringList{"Tab_Event", "Tab_FCust"}));
    EXPECT_EQ(tabs->objectName(), "PageControl1");
    EXPECT_GT(tabs->grid("Tab_Contact")->columnCount(), 0); // configured for "Contact"
    // 主联系人 shows a mark or nothing, as in the centre.
    for (QTableView* view : tabs->grid("Tab_Contact")->findChildren<QTableView*>())
        EXPECT_NE(dynamic_cast<ui::CheckMarkDelegate*>(view->itemDelegate()), nullptr);
    // The branches grid's first column carries the customer-code title.
    EXPECT_EQ(tabs->grid("Tab_FCust")->column(0).title, "客户编号");
    // Checks the default caption of the schedule tab. setTabCaption replaces a caption whole,
    // which the branch count caption relies on later.
    EXPECT_EQ(tabs->tabCaption("Tab_Schedule"), "联 系");
    tabs->setTabCaption("Tab_Schedule", "联系记录[3]");
    EXPECT_EQ(tabs->tabCaption("Tab_Schedule"), "联系记录[3]");
}

TEST_P(RelatedTabs, PopupMenusAreTheMainWindowsRecordCommands)
{
    make();
    int withMenus = 0;
    // For every record kind with an editor tab: kinds without commands get no menu (checked for
    // Event only). The others get exactly the main window's add, edit and delete actions in that
    // order. The pointer comparison proves they are the same QAction objects.
    for (const RecordKindInfo& k : recordKinds()) {
        if (!k.tab.editorTab)
            continue;
        QMenu* menu = tabs->popupMenu(k.tab.editorTab);
        if (!k.hasCommands()) {
            if (k.kind == RecordKind::Event) {
                EXPECT_EQ(menu, nullptr);
            }
            continue;
        }
        ASSERT_NE(menu, nullptr) << k.tab.editorTab;
        ++withMenus;
        EXPECT_EQ(menu->actions(),
                  (QList<QAction*>{main->action(k.add.name), main->action(k.edit.name),
                                   main->action(k.del.name)}))
            << k.tab.editorTab;
    }
    // Eleven kinds have both an editor tab and commands, so adding or removing such a kind changes
    // this count.
    EXPECT_EQ(withMenus, 11);
    // The branches tab is not a record kind; its menu holds the widget's own two branch actions,
    // checked by caption.
    QMenu* branches = tabs->popupMenu("Tab_FCust");
    ASSERT_NE(branches, nullptr);
    QStringList captions;
    for (QAction* a : branches->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"增加分公司", "撤消分公司"}));

    // Delete runs the delete command in the service grids only, and only when it is enabled;
    // a double click runs the edit command when it is enabled.
    QAction* delExhibit = main->action(names::DelExhibit);
    QAction* delContact = main->action(names::DelContact);
    QAction* editExhibit = main->action(names::EditExhibit);
    QSignalSpy exhibitDeleted(delExhibit, &QAction::triggered);
    QSignalSpy contactDeleted(delContact, &QAction::triggered);
    QSignalSpy exhibitEdited(editExhibit, &QAction::triggered);
    // Both commands are disabled first, so neither the Delete key nor a double click may reach
    // them.
    delExhibit->setEnabled(false);
    QTest::keyClick(tabs->grid("Tab_Exhibit")->view(), Qt::Key_Delete);
    EXPECT_EQ(exhibitDeleted.count(), 0);
    editExhibit->setEnabled(false);
    Q_EMIT tabs->grid("Tab_Exhibit")->rowDoubleClicked(0);
    EXPECT_EQ(exhibitEdited.count(), 0);

    // The commands wait for their editors, which other folders register.
    for (QAction* a : {delExhibit, delContact, editExhibit}) {
        if (a->actionGroup())
            a->actionGroup()->setEnabled(true);
        a->setEnabled(true);
    }
    // Whatever the delete command asks is answered Cancel, so nothing is deleted and only the
    // trigger count matters.
    ports.answerNext(QMessageBox::Cancel);
    QTest::keyClick(tabs->grid("Tab_Exhibit")->view(), Qt::Key_Delete);
    EXPECT_EQ(exhibitDeleted.count(), 1);
    // Delete in the contact and schedule grids must leave the contact delete command untriggered.
    QTest::keyClick(tabs->grid("Tab_Contact")->view(), Qt::Key_Delete);
    QTest::keyClick(tabs->grid("Tab_Schedule")->view(), Qt::Key_Delete);
    EXPECT_EQ(contactDeleted.count(), 0);
    // Pending answers are dropped so the edit command gets no leftover Cancel.
    ports.answers.clear();
    Q_EMIT tabs->grid("Tab_Exhibit")->rowDoubleClicked(0);
    EXPECT_EQ(exhibitEdited.count(), 1);
}

TEST_P(RelatedTabs, BranchAddAndRemove)
{
    make();
    // Edit mode and a customer owned by the session user are both needed before the add action is
    // enabled.
    tabs->setMode(EditorMode::Edit);
    tabs->setCustomer(parent());
    EXPECT_TRUE(tabs->addBranchAction()->isEnabled());

    // Runs when the picker opens. It searches with empty fields, expects 2, 3 and 9, selects the
    // first two rows and triggers the picker's own add-branch action, then closes with Rejected.
    // The links are written by that action, not by the dialog's result.
    ports.onNextDialog([&](QDialog& d) {
        auto& s = static_cast<TFrm_SelectCust&>(d);
        s.findChild<QPushButton*>("Btn_Search")->click();
        // Neither the parent nor a branch of another parent (4) is offered.
        QStringList listed;
        for (int r = 0; r < s.results().recordCount(); ++r)
            listed << s.results().valueAt(r, s.results().fieldIndex("CustCode")).toString();
        EXPECT_EQ(listed, (QStringList{"2", "3", "9"}));
        s.grid()->selectRow(0);
        s.grid()->selectRow(1);
        s.findChild<QAction*>("N_AddBranch")->trigger();
        EXPECT_EQ(ports.lastText(), "增加分公司成功！");
        return int(QDialog::Rejected);
    });
    tabs->addBranchAction()->trigger();
    EXPECT_EQ(parentOf(2), 1);
    EXPECT_EQ(parentOf(3), 1);
    // Linking also copies the parent's company name into the branch's FCompany.
    EXPECT_EQ(conn().scalar("select FCompany from Custom where CustCode=2").toString(),
              parent().company);
    // The branches dataset must be open with the two new rows, and the tab caption and grid footer
    // both report the count 2.
    db::Dataset& branches = data->dataset("Qry_FCust");
    ASSERT_TRUE(branches.isOpen());
    EXPECT_EQ(branches.recordCount(), 2);
    EXPECT_EQ(tabs->tabCaption("Tab_FCust"), "分公司[2]");
    EXPECT_EQ(tabs->grid("Tab_FCust")->footerText(1), "2");

    // The jump to a branch hands its code to the editor.
    QSignalSpy jumped(tabs, &CustomerRelatedTabs::openCustomer);
    // The second row of the branches grid is expected to be customer 3, whose code is the signal's
    // first argument.
    Q_EMIT tabs->grid("Tab_FCust")->rowDoubleClicked(1);
    ASSERT_EQ(jumped.count(), 1);
    EXPECT_EQ(jumped.at(0).at(0).toLongLong(), 3);

    // Removing asks first; Cancel writes nothing.
    branches.locate("CustCode", 3);
    ports.answerNext(QMessageBox::Cancel);
    tabs->removeBranchAction()->trigger();
    EXPECT_EQ(ports.lastText(), "你确定要撤销该分公司？");
    EXPECT_EQ(parentOf(3), 1);
    ports.answerNext(QMessageBox::Ok);
    tabs->removeBranchAction()->trigger();
    EXPECT_EQ(ports.lastText(), "撤销分公司成功！");
    EXPECT_EQ(parentOf(3), 0);
    // Unlinking also empties FCompany, and the other branch keeps its link.
    EXPECT_EQ(conn().scalar("select FCompany from Custom where CustCode=3").toString(), "");
    EXPECT_EQ(parentOf(2), 1);
    EXPECT_EQ(branches.recordCount(), 1);
    EXPECT_EQ(tabs->tabCaption("Tab_FCust"), "分公司[1]");
    // The shared customer list stays on customer 1 after the removal.
    EXPECT_EQ(data->dataset("Qry_Cust").field("CustCode").toInt(), 1);

    // A customer without branches: nothing to remove, nothing written.
    data->dataset("Qry_Cust").locate("CustCode", 4);
    tabs->setCustomer({4, "丙公司", "张三", {}});
    // With nothing to remove, exactly one message is shown, and customer 4's link to its own
    // parent 9 is not touched.
    const auto before = ports.shown.size();
    tabs->removeBranchAction()->trigger();
    EXPECT_EQ(ports.shown.size(), before + 1);
    EXPECT_EQ(ports.lastText(), "没有分公司撤销！");
    EXPECT_EQ(parentOf(4), 9);

    // A customer not saved yet has no branches to add.
    tabs->setMode(EditorMode::Add);
    tabs->setCustomer({});
    // Called directly in Add mode with an empty reference, addBranches answers with the save-first
    // message instead of opening the picker.
    tabs->addBranches();
    EXPECT_EQ(ports.lastText(), "请先保存客户资料，再新增分公司！");
}

TEST_P(RelatedTabs, BranchCommandsAreRefusedInViewModeAndToUsersWhoMayNotEdit)
{
    // Customer 2 is made a branch of 1 beforehand, so removeBranch has a row to act on in every
    // case.
    conn().exec("update Custom set FCustCode=1, FCompany='x' where CustCode=2");
    make();
    data->dataset("Qry_FCust").open();
    ASSERT_EQ(data->dataset("Qry_FCust").recordCount(), 1);

    struct Case
    {
        const char* what;
        EditorMode mode;
        CustomerRef customer;
        QString role;
        int permit;
        bool editRight;
        bool seeAll = true;
    };
    // own is customer 1 owned by the session user, others gives it to another salesman, and shared
    // adds a second salesman in the fourth field.
    const CustomerRef own = parent();
    const CustomerRef others{1, own.company, "李四", {}};
    const CustomerRef shared{1, own.company, "李四", "王五"};
    const std::vector<Case> refused = {
        {"view mode", EditorMode::View, own, "普通用户", 0, true},
        {"no edit right", EditorMode::Edit, own, "普通用户", 0, false},
        {"own records only", EditorMode::Edit, others, "普通用户", 1, true},
        {"shared with another", EditorMode::Edit, shared, "普通用户", 0, true},
        {"another's, not seeing all customers", EditorMode::Edit, others, "普通用户", 0, true,
         false},
        {"view mode, administrator", EditorMode::View, shared, "超级管理员", 0, true},
    };
    // Each case sets role, permit, right 3 (edit) and right 8 (see all) on the session, then
    // points the widget at the case's customer.
    for (const Case& c : refused) {
        SessionContext& s = main->session();
        s.roleName = c.role;
        s.permit = c.permit;
        s.rights[3] = c.editRight;
        s.rights[8] = c.seeAll;
        tabs->setMode(c.mode);
        tabs->setCustomer(c.customer);
        EXPECT_FALSE(tabs->addBranchAction()->isEnabled()) << c.what;
        EXPECT_FALSE(tabs->removeBranchAction()->isEnabled()) << c.what;
        // Called directly (a key, a stale menu) they still refuse and write nothing.
        const auto dialogs = ports.dialogsShown.size();
        tabs->addBranches();
        EXPECT_EQ(ports.dialogsShown.size(), dialogs) << c.what;
        // Ok is queued so any confirmation would go through. The link must hold anyway, so the
        // refusal cannot come from the question.
        ports.answerNext(QMessageBox::Ok);
        tabs->removeBranch();
        ports.answers.clear();
        EXPECT_EQ(parentOf(2), 1) << c.what;
        EXPECT_NE(ports.lastText(), "撤销分公司成功！") << c.what;
    }

    // Allowed: another's customer in general, or a shared one for an administrator.
    const std::vector<Case> allowed = {
        {"another's customer", EditorMode::Edit, others, "普通用户", 0, true},
        {"shared, administrator", EditorMode::Edit, shared, "普通管理员", 1, true},
    };
    for (const Case& c : allowed) {
        SessionContext& s = main->session();
        s.roleName = c.role;
        s.permit = c.permit;
        s.rights[3] = c.editRight;
        s.rights[8] = c.seeAll;
        tabs->setMode(c.mode);
        tabs->setCustomer(c.customer);
        EXPECT_TRUE(tabs->addBranchAction()->isEnabled()) << c.what;
    }
    // The session is left as the last allowed case (administrator, shared customer), under which
    // removeBranch unlinks customer 2, the only branch row.
    ports.answerNext(QMessageBox::Ok);
    tabs->removeBranch();
    EXPECT_EQ(ports.lastText(), "撤销分公司成功！");
    EXPECT_EQ(parentOf(2), 0);
}

TEST_P(RelatedTabs, HostileParentNamesReachTheBranchesVerbatim)
{
    // On PostgreSQL the test support makes string literals non-standard, which changes how
    // backslashes in literals are read, so the backslash name checks quoting on that engine too.
    if (GetParam() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(data->connection());
    make();
    tabs->setMode(EditorMode::Edit);
    const QString longName = QString(200, QChar(u'名'));
    // Each name is written to customer 1, used as the parent name, linked to customer 2 through
    // the picker and unlinked again. Each pass therefore starts with 2 free, and FCompany must
    // come back exactly equal to the name, including the 200-character one.
    for (const QString& name : {QString("O'Brien ''x"), QString("100% _a"), QString("a -- b;"),
                                QString("表情😀"), QString("back\\slash"), longName}) {
        conn().exec(QStringLiteral("update Custom set Company=%1 where CustCode=1")
                        .arg(conn().literal(name)));
        tabs->setCustomer({1, name, "张三", {}});
        ports.onNextDialog([&](QDialog& d) {
            auto& s = static_cast<TFrm_SelectCust&>(d);
            // Searching by code 2 lists a single row, so row 0 is customer 2.
            s.findChild<QLineEdit*>("E_Code")->setText("2");
            s.findChild<QPushButton*>("Btn_Search")->click();
            s.grid()->selectRow(0);
            s.findChild<QAction*>("N_AddBranch")->trigger();
            return int(QDialog::Rejected);
        });
        tabs->addBranches();
        EXPECT_EQ(parentOf(2), 1) << name.toStdString();
        EXPECT_EQ(conn().scalar("select FCompany from Custom where CustCode=2").toString(), name);
        ports.answerNext(QMessageBox::Ok);
        tabs->removeBranch();
        EXPECT_EQ(ports.lastText(), "撤销分公司成功！") << name.toStdString();
        EXPECT_EQ(parentOf(2), 0);
    }
}

TEST_P(RelatedTabs, UnlinkingWritesOnlyABranchOfThisParentAndLogsBoth)
{
    // Pins Clock to a fixed time for the whole test and clears the instance on scope exit, so the
    // logged event times are known.
    struct PinnedClock
    {
        FixedClock at{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
        PinnedClock() { Clock::setInstance(&at); }
        ~PinnedClock() { Clock::setInstance(nullptr); }
    } pinned;
    conn().exec("update Custom set FCustCode=1, FCompany='x' where CustCode=2");
    const SessionContext& s = main->session();
    EXPECT_FALSE(customers::unlinkBranch(conn(), s, 9, 2)); // 2 belongs to 1
    EXPECT_FALSE(customers::unlinkBranch(conn(), s, 1, 3)); // 3 is no branch
    EXPECT_FALSE(customers::unlinkBranch(conn(), s, 1, 77));
    EXPECT_FALSE(customers::unlinkBranch(conn(), s, 77, 2));
    // Called directly by a user without the edit right, the store refuses.
    SessionContext clerk = s;
    clerk.rights[3] = false;
    EXPECT_THROW(customers::unlinkBranch(conn(), clerk, 1, 2), customers::BranchError);
    EXPECT_EQ(parentOf(2), 1);
    EXPECT_EQ(conn().scalar("select count(*) from T_Event").toInt(), 0);

    EXPECT_TRUE(customers::unlinkBranch(conn(), s, 1, 2));
    EXPECT_EQ(parentOf(2), 0);
    // Unlinking 2 from 1 leaves customer 4's link to 9 alone.
    EXPECT_EQ(parentOf(4), 9);
    QStringList logged;
    // Events are read in customer-code order, giving one for the parent (1) and one for the branch
    // (2), both by the session user at the pinned time to the minute.
    QSqlQuery q =
        conn().query("select F_CustCode, F_User, F_Date from T_Event order by F_CustCode");
    while (q.next())
        logged << QStringLiteral("%1 %2 %3")
                      .arg(q.value(0).toString(), q.value(1).toString(),
                           q.value(2).toDateTime().toString("yyyy-MM-dd hh:mm"));
    EXPECT_EQ(logged, (QStringList{"1 张三 2026-03-10 09:30", "2 张三 2026-03-10 09:30"}));
}

// One rule decides whom the branch commands may change: the editor, the centre and the store
// ask mayEditCustomer, the picker filters its statement by the same rule in SQL. Both agree on
// every customer, and give these sets.
TEST_P(RelatedTabs, ThePickersConditionIsTheRuleOfTheBranchCommands)
{
    if (GetParam() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(data->connection());
    // Extra customers probe the rule: an upper-case salesman name with a trailing space (10), a
    // shared salesman (11), a shared value standing for all salesmen (12), a shared field of
    // spaces (13), no salesman (14), and a salesman name with a quote, a placeholder and a comment
    // marker (15).
    add(10, "大写", "ZHANG ");
    add(11, "共享给王五", "李四");
    add(12, "共享给所有", "李四");
    add(13, "空白共享", "李四");
    add(14, "无业务员", "x");
    add(15, "怪名字", "O'Neil %1 --");
    conn().exec("update Custom set F_User1='王五' where CustCode=11");
    conn().exec("update Custom set F_User1='所有业务员' where CustCode=12");
    conn().exec("update Custom set F_User1='  ' where CustCode=13");
    conn().exec("update Custom set F_User=null where CustCode=14");

    struct Case
    {
        const char* what;
        QString user;
        QString role;
        int permit;
        bool editRight;
        bool seeAll;
        QList<int> expected;
    };
    const QList<int> everything{1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15};
    // For a plain user with see-all and permit 0, customers 11 and 12 drop out because their
    // shared field is set, while 13 stays since its shared field is only blanks. With permit 1
    // only the user's own customers remain, matched regardless of case and trailing blanks, as the
    // case with customer 10 shows.
    const std::vector<Case> cases = {
        {"no edit right", "张三", "超级管理员", 0, false, true, {}},
        {"super administrator", "张三", "超级管理员", 1, true, false, everything},
        {"administrator", "张三", "普通管理员", 1, true, false, everything},
        {"own records only", "张三", "普通用户", 1, true, true, {1}},
        {"sees all", "张三", "普通用户", 0, true, true, {1, 2, 3, 4, 9, 10, 13, 14, 15}},
        {"does not see all", "张三", "普通用户", 0, true, false, {1}},
        {"name in another case", "zhang", "普通用户", 1, true, true, {10}},
        {"hostile name", "O'Neil %1 --", "普通用户", 1, true, false, {15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so the cases leave the main window's session unchanged.
        SessionContext s = main->session();
        s.userName = c.user;
        s.roleName = c.role;
        s.permit = c.permit;
        s.rights[3] = c.editRight;
        s.rights[8] = c.seeAll;
        QList<int> byRule;
        QList<int> bySql;
        QSqlQuery all = conn().query("select CustCode, Company, F_User, F_User1 from Custom "
                                     "order by CustCode");
        while (all.next())
            if (customers::mayEditCustomer(s, {all.value(0).toLongLong(), all.value(1).toString(),
                                               all.value(2).toString(), all.value(3).toString()}))
                byRule << all.value(0).toInt();
        QSqlQuery filtered = conn().query(QStringLiteral("select CustCode from Custom where 1=1") +
                                          customers::editableCustomersCondition(conn(), s) +
                                          QStringLiteral(" order by CustCode"));
        while (filtered.next())
            bySql << filtered.value(0).toInt();
        EXPECT_EQ(byRule, c.expected);
        EXPECT_EQ(bySql, c.expected);
    }
}

TEST_P(RelatedTabs, LooksRightOnScreen)
{
    // Both 2 and 3 become branches of 1, and grid row 0 is expected to show customer 2's name.
    conn().exec("update Custom set FCustCode=1, FCompany='x' where CustCode in (2,3)");
    make();
    tabs->setMode(EditorMode::Edit);
    tabs->setCustomer(parent());
    data->dataset("Qry_FCust").open();
    tabs->setCurrentIndex(tabs->indexOf(tabs->findChild<QWidget*>("Tab_FCust")));
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    // The picture is saved on SQLite only, into the test scratch directory.
    if (GetParam() == db::Engine::SQLite)
        host->grab().save(test::scratchDir() + "/related_tabs.png");
    EXPECT_EQ(tabs->grid("Tab_FCust")->cellText(0, 1), "甲分公司");

    // Captions with their counts are shown whole, however narrow the editor, also where the
    // desktop's style would cut them short.
    class ElidingStyle : public QProxyStyle
    {
    public:
        // Asks for right elision of tab text and passes every other hint to the desktop style.
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* returned) const override
        {
            return hint == SH_TabBar_ElideMode
                       ? int(Qt::ElideRight)
                       : QProxyStyle::styleHint(hint, option, widget, returned);
        }
    };
    ElidingStyle eliding;
    QTabBar* bar = tabs->tabBar();
    // The style is set on the tab bar alone and reset to null before eliding goes out of scope, so
    // the bar never keeps a destroyed style.
    bar->setStyle(&eliding);
    // A longer caption and a width of 240 leave little room; each tab rectangle must still be at
    // least as wide as its full text.
    tabs->setTabCaption("Tab_Event", "修改记录[10]");
    tabs->resize(240, tabs->height());
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
            << bar->tabText(i).toStdString();
    bar->setStyle(nullptr);
}

// Runs every test above once per database engine, the value GetParam returns.
CRM_ON_BOTH_ENGINES(RelatedTabs);

} // namespace
