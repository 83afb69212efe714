/*
 * Tests the customer picker dialog on each engine. It covers how the code, name and address fields
 * build a search, the row and category limits, texts with quotes, wildcards and long runs, what
 * the picker function returns, and the branch mode that links selected customers to a parent. The
 * fixture seeds six customers in three categories, one of them in the bin, and signs in with a
 * super role holding every right. searched fills the fields, clicks search and waits until the
 * dialog stops searching; listed reads the codes from the results dataset. Dialogs opened by the
 * picker function are driven by scripts handed to ports before the call.
 */
#include "client/core/TFrm_Data.h"
#include "client/customers/BranchStore.h"
#include "client/customers/CustomerSearch.h"
#include "client/customers/CustomersWindows.h"
#include "client/customers/TFrm_SelectCust.h"
#include "client/main/TFrm_Main.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "tests/client/support/ClientTest.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace crm;
using namespace crm::client;

namespace {

class SelectCust : public test::ClientTest
{
protected:
    // The category test later shows that the super role, not this category list, is what lets this
    // user find every category.
    void SetUp() override
    {
        ClientTest::SetUp();
        data = connectedData();
        main = std::make_unique<TFrm_Main>(*data);
        registerCustomersWindows(main->windows());
        SessionContext& s = main->session();
        s.userName = "Admin";
        s.roleName = "超级管理员";
        s.visibleCategories = "00";
        s.rights.fill(true); // as Admin holds them
        add(1, "华东机械有限公司", "01", "上海路1号");
        add(2, "O'Brien 贸易", "01");
        add(3, "100%纯净水厂", "02");
        add(4, "a_b 公司", "02");
        add(5, "ab 公司", "03");
        // Customer 6 is in the bin (Trash 1) and is expected to stay out of every search.
        add(6, "华东仓库", "01", {}, 1);
    }
    void TearDown() override
    {
        main.reset();
        data.reset();
        ClientTest::TearDown();
    }

    void add(qint64 code, const QString& company, const QString& category,
             const QString& address = {}, int trash = 0)
    {
        conn().exec(QStringLiteral("insert into Custom (CustCode, Company, Category, Address, "
                                   "Trash, F_Project) values (%1, %2, %3, %4, %5, '默认项目组')")
                        .arg(sql::num(code), sql::q(company), sql::q(category), sql::q(address),
                             sql::num(qint64(trash))));
    }

    // A fresh dialog over the main window's session; the category test changes the session after
    // creating the dialog and expects later searches to follow.
    std::unique_ptr<TFrm_SelectCust> dialog()
    {
        return std::make_unique<TFrm_SelectCust>(data->connection(), main->session());
    }

    // The codes listed after a search with these fields.
    static QStringList searched(TFrm_SelectCust& d, const QString& codes, const QString& names,
                                bool fuzzy = true, const QString& address = {})
    {
        d.findChild<QLineEdit*>("E_Code")->setText(codes);
        d.findChild<QLineEdit*>("E_Name")->setText(names);
        d.findChild<QCheckBox*>("CheckBox_Like")->setChecked(fuzzy);
        d.findChild<QLineEdit*>("E_Address")->setText(address);
        // The click only starts the search; settle waits for it to finish before the list is read.
        d.findChild<QPushButton*>("Btn_Search")->click();
        settle(d);
        return listed(d);
    }
    // On the screen the dialog searches off this thread: waits until the rows are listed.
    static void settle(TFrm_SelectCust& d)
    {
        // Fails the test if the dialog is still searching after 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.searching(); }, 30000));
    }
    static QStringList listed(TFrm_SelectCust& d)
    {
        QStringList codes;
        // A closed dataset is reported as the single entry "closed", so an unexpected close shows
        // up in the comparison rather than as an empty list.
        if (!d.results().isOpen())
            return {"closed"};
        // Column 0 holds the customer code.
        for (int r = 0; r < d.results().recordCount(); ++r)
            codes << d.results().textAt(r, 0);
        return codes;
    }
    qint64 parentOf(qint64 code)
    {
        return conn()
            .scalar(QStringLiteral("select coalesce(FCustCode,0) from Custom where CustCode=%1")
                        .arg(sql::num(code)))
            .toLongLong();
    }

    std::unique_ptr<TFrm_Data> data;
    std::unique_ptr<TFrm_Main> main;
};

TEST_P(SelectCust, SearchesCodesNamesAndAddressesAsTyped)
{
    struct Case
    {
        const char* codes;
        const char* names;
        bool fuzzy;
        const char* address;
        QStringList expected;
    };
    // Code and name lists split on ASCII and full-width commas and skip empty pieces, and several
    // names are alternatives. Ticked, a name matches any part regardless of case; unticked it must
    // match the whole name, still regardless of case. Typed percent and underscore match only
    // themselves, and the fields are joined by "and".
    const Case cases[] = {
        {"", "", true, "", {"1", "2", "3", "4", "5"}}, // the bin stays out
        {"1，3,,", "", true, "", {"1", "3"}},          // full-width comma, empty pieces
        {"007", "", true, "", {}},
        {"", "O'Brien", true, "", {"2"}},
        {"", "'b", true, "", {"2"}},   // two characters: through the run table, case folded
        {"", "100%", true, "", {"3"}}, // wildcards typed match themselves
        {"", "a_b", true, "", {"4"}},
        {"", "%", true, "", {"3"}},
        {"", "华东，o'brien", true, "", {"1", "2"}},
        {"", " ， ,华东", true, "", {"1"}},
        {"", "O'Brien", false, "", {}}, // unticked: the whole name
        {"", "o'brien 贸易", false, "", {"2"}},
        {"", "", true, "路1", {"1"}},
        {"", "", true, "%", {}},
        {"2", "华东", true, "", {}}, // the fields are joined by "and"
        {"1,2", "华东", true, "", {"1"}},
    };
    auto d = dialog();
    // Enter in the code or the name field searches.
    d->findChild<QLineEdit*>("E_Name")->setText("华东");
    QTest::keyClick(d->findChild<QLineEdit*>("E_Name"), Qt::Key_Return);
    // The dialog is not shown, and its list is read right after the key without settle.
    EXPECT_EQ(listed(*d), QStringList{"1"});
    d->findChild<QLineEdit*>("E_Name")->clear();
    d->findChild<QLineEdit*>("E_Code")->setText("2");
    QTest::keyClick(d->findChild<QLineEdit*>("E_Code"), Qt::Key_Enter);
    EXPECT_EQ(listed(*d), QStringList{"2"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codes) + " / " + c.names + " / " + c.address);
        EXPECT_EQ(searched(*d, c.codes, c.names, c.fuzzy, c.address), c.expected);
    }
    // None of these searches may have shown a message.
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
}

TEST_P(SelectCust, LettersInACodeAreRefusedWithAMessage)
{
    auto d = dialog();
    auto* code = d->findChild<QLineEdit*>("E_Code");
    // Letters and spaces are dropped as they are typed; digits and commas stay.
    QTest::keyClicks(code, "1a2,b3 ");
    EXPECT_EQ(code->text(), "12,3"); // refused as typed

    // A text set past the keyboard (pasted by a caller) is refused by the search itself.
    for (const char* typed : {"12a", "1,x'--", "99999999999"}) {
        SCOPED_TRACE(typed);
        ports.shown.clear();
        // Closing the results first shows that the refused search opened nothing.
        d->results().close();
        code->setText(typed);
        d->search();
        ASSERT_EQ(ports.shown.size(), 1u);
        EXPECT_EQ(ports.shown[0].icon, QMessageBox::Warning);
        EXPECT_FALSE(d->results().isOpen());
    }
    // The too-large code gets its own message, which quotes the number.
    EXPECT_EQ(ports.shown[0].text, "没有这样大的客户编号：99999999999");
    code->setText("12a");
    d->search();
    EXPECT_EQ(ports.lastText(), "客户编号只能是数字：12a");
}

TEST_P(SelectCust, AUserOutsideTheSuperRoleFindsOnlyVisibleCategories)
{
    SessionContext& s = main->session();
    s.userName = "Admin"; // the name does not lift the restriction; the role does
    s.roleName = "普通管理员";
    // Categories 01 and 03 hold customers 1, 2 and 5; 6 is in the bin.
    s.visibleCategories = "01,03";
    auto d = dialog();
    EXPECT_EQ(searched(*d, "", ""), (QStringList{"1", "2", "5"}));
    EXPECT_EQ(searched(*d, "3,4", ""), QStringList());
    EXPECT_EQ(searched(*d, "", "100%"), QStringList());
    s.visibleCategories = "00";
    EXPECT_EQ(searched(*d, "", ""), QStringList());
    // A list with a stray quote matches no category, and the final check shows it raised no
    // message.
    s.visibleCategories = "02'";
    EXPECT_EQ(searched(*d, "", ""), QStringList());
    // The super role lifts the category limit.
    s.roleName = "超级管理员";
    EXPECT_EQ(searched(*d, "3,4", ""), (QStringList{"3", "4"}));
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
}

TEST_P(SelectCust, ListsAtMostFiveHundredRowsAndSaysWhenThereAreMore)
{
    // Adds customers 10 to 506 (497 rows), named C plus the code, in category 01, through a
    // recursive query both engines accept.
    conn().exec("insert into Custom (CustCode, Company, Category, Trash) "
                "with recursive n(i) as (select 10 union all select i+1 from n where i<506) "
                "select i, 'C' || cast(i as varchar(10)), '01', 0 from n");
    auto d = dialog();
    auto* more = d->findChild<QLabel*>("Lbl_More");
    EXPECT_EQ(searched(*d, "", "").size(), 500); // of 5 + 497 live rows
    EXPECT_FALSE(more->isHidden());
    // Row 499 is the 500th: the seed customers 1 to 5, then 10 to 504 (495 rows), so the cut
    // follows code order.
    EXPECT_EQ(d->results().textAt(499, 0), "504");
    // Names containing C4 are C40 to C49 (10) and C400 to C499 (100), 110 in all, under the limit,
    // so the label hides.
    EXPECT_EQ(searched(*d, "", "C4").size(), 110);
    EXPECT_TRUE(more->isHidden());
    // Deleting codes 499 and up leaves 5 + 489 (codes 10 to 498) = 494 rows.
    conn().exec("delete from Custom where CustCode>=499");
    EXPECT_EQ(searched(*d, "", "").size(), 494);
    EXPECT_TRUE(more->isHidden());
}

TEST_P(SelectCust, HostileTextsFindTheirCustomersAndNeverBreakTheStatement)
{
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(data->connection());
    const QString inputs[] = {"O'Brien 展",
                              "100%",
                              "a -- b",
                              "x'); delete from Custom; --",
                              "back\\slash_",
                              QString::fromUtf8("\xF0\x9F\x98\x80"),
                              QString(300, QLatin1Char('x'))};
    qint64 code = 100;
    // Each text becomes both the name and the address of a new customer, numbered from 100.
    for (const QString& input : inputs)
        add(code++, input, "01", input);
    auto d = dialog();
    code = 100;
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.left(20).toStdString());
        const QString expected = QString::number(code++);
        // The whole-name search must list only this customer; the part-name and address searches
        // must at least include it.
        EXPECT_EQ(searched(*d, "", input, false), QStringList{expected});
        EXPECT_TRUE(searched(*d, "", input, true).contains(expected));
        EXPECT_TRUE(searched(*d, "", "", true, input).contains(expected));
    }
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    // Six seed rows plus seven added: no statement built from these texts added or removed a row.
    EXPECT_EQ(conn().scalar("select count(*) from Custom").toInt(), 6 + 7);
}

TEST_P(SelectCust, ThePickerReturnsTheDoubleClickedCustomerOrNothing)
{
    // The picker function registered by registerCustomersWindows.
    const auto& pick = main->windows().pickers().customer;
    ports.onNextDialog([](QDialog& d) {
        auto& s = static_cast<TFrm_SelectCust&>(d);
        EXPECT_EQ(s.windowTitle(), "选择客户");
        EXPECT_FALSE(s.findChild<QAction*>("N_AddBranch")->isVisible());
        emit s.grid()->rowDoubleClicked(0); // an empty list: nothing happens
        EXPECT_EQ(s.result(), QDialog::Rejected);
        searched(s, "", "o'brien");
        emit s.grid()->rowDoubleClicked(0);
        return s.result();
    });
    // The extra condition excludes customer 1, so the name search lists only customer 2, whose
    // code and name are returned.
    const auto picked = pick(*main, {.extraCondition = " and CustCode<>1"});
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->code, "2");
    EXPECT_EQ(picked->name, "O'Brien 贸易");

    // The caller's condition joins every search.
    ports.onNextDialog([](QDialog& d) {
        // The name matches customers 1 and 6, but 1 is excluded by the condition and 6 is in the
        // bin, so nothing is listed; Exit then closes without a pick.
        EXPECT_EQ(searched(static_cast<TFrm_SelectCust&>(d), "", "华东"), QStringList());
        d.findChild<QPushButton*>("Btn_Exit")->click();
        return d.result();
    });
    EXPECT_FALSE(pick(*main, {.extraCondition = " and CustCode<>1"}).has_value());

    // The duplicate list: the caller's customers, no search panel.
    ports.onNextDialog([](QDialog& d) {
        auto& s = static_cast<TFrm_SelectCust&>(d);
        EXPECT_EQ(s.windowTitle(), "重复客户列表");
        EXPECT_TRUE(s.findChild<QGroupBox*>("GroupBox1")->isHidden());
        // The duplicate codes are listed in code order, not in the order passed, so row 1 is
        // customer 5.
        EXPECT_EQ(listed(s), (QStringList{"3", "5"}));
        emit s.grid()->rowDoubleClicked(1);
        return s.result();
    });
    const auto duplicate = pick(*main, {.duplicates = {5, 3}});
    ASSERT_TRUE(duplicate.has_value());
    EXPECT_EQ(duplicate->code, "5");
    // Each of the three picker calls opened exactly one dialog.
    EXPECT_EQ(ports.dialogsShown.size(), 3);
}

TEST_P(SelectCust, BranchModeWritesTheSelectionAtOnceAndRefusesACycle)
{
    // Customer 1 is made a branch of 5, so 5 sits above the parent when 1 is used as parent below.
    conn().exec("update Custom set FCustCode=5, FCompany='ab 公司' where CustCode=1");
    db::Dataset& customers = data->dataset("Qry_Cust");
    OpenSql("select * from Custom order by CustCode", customers);
    // The shared list is left on customer 3, which is about to become a branch, to check it is
    // read again and keeps that row.
    customers.locate("CustCode", 3);

    ports.onNextDialog([&](QDialog& d) {
        auto& s = static_cast<TFrm_SelectCust&>(d);
        auto* addBranch = s.findChild<QAction*>("N_AddBranch");
        EXPECT_TRUE(addBranch->isVisible());
        addBranch->trigger();
        // With no results the action asks for a customer; after an empty search with nothing
        // selected, it gives a different message.
        EXPECT_EQ(ports.lastText(), "请选定客户！");
        // Customers with a parent (1) and the parent itself stay out of every search.
        EXPECT_EQ(searched(s, "", ""), (QStringList{"2", "3", "4", "5"}));
        addBranch->trigger();
        EXPECT_EQ(ports.lastText(), "请选择公司！");

        // 5 is the parent's own parent: the whole selection is refused.
        s.grid()->selectRow(0);
        s.grid()->selectRow(3);
        addBranch->trigger();
        EXPECT_EQ(ports.lastText(), "“ab 公司”是母公司本身或它的上级公司，不能设为它的分公司！");
        EXPECT_EQ(parentOf(2), 0);

        // Rows 0 and 1 are customers 2 and 3. After linking, the dialog stays open and lists again
        // without them, leaving 4 and 5.
        s.grid()->clearSelection();
        s.grid()->selectRow(0);
        s.grid()->selectRow(1);
        addBranch->trigger();
        EXPECT_EQ(ports.lastText(), "增加分公司成功！");
        EXPECT_EQ(s.result(), QDialog::Rejected); // stays open
        EXPECT_EQ(listed(s), (QStringList{"4", "5"}));
        return int(QDialog::Rejected);
    });
    // Branch mode returns no pick; its outcome is the links it wrote.
    EXPECT_FALSE(main->windows()
                     .pickers()
                     .customer(*main, {.branchParent = 1, .branchParentName = "华东机械有限公司"})
                     .has_value());
    EXPECT_EQ(parentOf(2), 1);
    EXPECT_EQ(parentOf(3), 1);
    EXPECT_EQ(conn().scalar("select FCompany from Custom where CustCode=3").toString(),
              "华东机械有限公司");
    // The shared customer list was read again and kept its row.
    EXPECT_EQ(customers.field("CustCode").toInt(), 3);
    EXPECT_EQ(customers.field("FCustCode").toInt(), 1);

    // The store refuses a customer as its own parent, and one that is gone.
    const SessionContext& admin = main->session();
    // makeBranches throws for a customer made its own parent and for an unknown code on either
    // side, and writes nothing.
    EXPECT_THROW(customers::makeBranches(conn(), admin, 4, {4}), customers::BranchError);
    EXPECT_THROW(customers::makeBranches(conn(), admin, 4, {77}), customers::BranchError);
    EXPECT_THROW(customers::makeBranches(conn(), admin, 77, {4}), customers::BranchError);
    EXPECT_EQ(parentOf(4), 0);
}

// Branch mode lists only customers the user may edit: a salesman limited to his own never sees
// another salesman's namesakes, whatever he types, and linking logs each customer once.
TEST_P(SelectCust, BranchModeOffersOnlyTheUsersOwnCustomersWhateverIsTyped)
{
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(data->connection());
    SessionContext& s = main->session();
    // A plain user limited to own records (permit 1) without see-all, whose name holds a quote, a
    // placeholder and a comment marker; owner is its SQL literal for the setup statements.
    s.userName = "O'Neil %1 --";
    s.roleName = "普通用户";
    s.permit = 1;
    s.rights[8] = false;
    s.visibleCategories = "01,02,03";
    const QString owner = conn().literal(s.userName);
    conn().exec(QStringLiteral("update Custom set F_User=%1 where CustCode=1").arg(owner));
    // Each text gets two customers: 100+i owned by the user, and 150+i with the same name owned by
    // another salesman.
    const QString inputs[] = {"O'Brien 展", "100% 纯", "a -- b", "x%1y", "||(select 1)||"};
    for (int i = 0; i < 5; ++i) {
        add(100 + i, inputs[i], "01");
        add(150 + i, inputs[i], "01"); // 李四's namesake
    }
    conn().exec(QStringLiteral("update Custom set F_User=%1 where CustCode between 100 and 104")
                    .arg(owner));
    conn().exec("update Custom set F_User='李四' where CustCode between 150 and 154");

    ports.onNextDialog([&](QDialog& d) {
        auto& picker = static_cast<TFrm_SelectCust&>(d);
        // Whole-name and part-name searches find only the user's copy, and searching by the
        // namesake's code finds nothing.
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(inputs[i].toStdString());
            const QStringList own{QString::number(100 + i)};
            EXPECT_EQ(searched(picker, "", inputs[i], false), own);
            EXPECT_EQ(searched(picker, "", inputs[i], true), own);
            EXPECT_EQ(searched(picker, QString::number(150 + i), ""), QStringList());
        }
        // All five texts joined by full-width commas act as alternatives and list the user's five
        // customers, which are then all selected and linked.
        const QStringList all =
            searched(picker, "", QStringList(std::begin(inputs), std::end(inputs)).join("，"));
        EXPECT_EQ(all, (QStringList{"100", "101", "102", "103", "104"}));
        for (int r = 0; r < all.size(); ++r)
            picker.grid()->selectRow(r);
        picker.findChild<QAction*>("N_AddBranch")->trigger();
        EXPECT_EQ(ports.lastText(), "增加分公司成功！");
        return int(QDialog::Rejected);
    });
    main->windows().pickers().customer(*main,
                                       {.branchParent = 1, .branchParentName = "华东机械有限公司"});
    EXPECT_EQ(conn().scalar("select count(*) from Custom where FCustCode=1").toInt(), 5);
    EXPECT_EQ(conn()
                  .scalar("select count(*) from Custom where CustCode>=150 and "
                          "coalesce(FCustCode,0)<>0")
                  .toInt(),
              0);
    // Six events in all: one per linked customer and one for the parent, each by the user, and no
    // other events.
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("select count(*) from T_Event where F_User=%1 and "
                                         "(F_CustCode=1 or F_CustCode between 100 and 104)")
                              .arg(owner))
                  .toInt(),
              6);
    EXPECT_EQ(conn().scalar("select count(*) from T_Event").toInt(), 6);
    // The store refuses the namesake when called directly.
    EXPECT_THROW(customers::makeBranches(conn(), s, 1, {150}), customers::BranchError);
    EXPECT_EQ(parentOf(150), 0);
}

TEST_P(SelectCust, LooksAsAUserSeesIt)
{
    auto d = dialog();
    d->show();
    searched(*d, "", "");
    d->grid()->selectRow(1);
    d->grab().save(QStringLiteral("%1/selectcust-%2.png")
                       .arg(test::scratchDir(), engine() == db::Engine::SQLite ? "s" : "p"));
    // Focus must start in the code field; when the window was not activated, focus is not checked.
    EXPECT_TRUE(d->findChild<QLineEdit*>("E_Code")->hasFocus() || !d->isActiveWindow());
    // Footer column 1 counts the five listed rows.
    EXPECT_EQ(d->grid()->footerText(1), "5");
}

// On the screen a search does not hold up the dialog: a slow one leaves the fields working
// and the list as it was, with the wait cursor on the grid only; the next search stops it and
// its rows are the ones listed. A failing search is shown and the list keeps its rows.
TEST_P(SelectCust, OnTheScreenASearchRunsOffTheDialogsThread)
{
    auto d = dialog();
    d->show();
    EXPECT_EQ(searched(*d, "", "华东"), QStringList{"1"});
    // A condition that keeps the statement busy for a long time: a huge recursive count on SQLite,
    // a long sleep on PostgreSQL.
    const QString slow =
        engine() == db::Engine::SQLite
            ? QStringLiteral(" and (with recursive r(n) as (select 1 union all select n+1 from r "
                             "where n<2000000000) select count(*) from r)>0")
            : QStringLiteral(" and exists (select 1 from pg_sleep(120))");
    d->setExtraCondition(slow);
    d->findChild<QLineEdit*>("E_Name")->setText("ab");
    d->search();
    QTest::qWait(300); // the statement runs; this thread goes on with its events
    EXPECT_TRUE(d->searching());
    EXPECT_EQ(d->grid()->cursor().shape(), Qt::WaitCursor);
    EXPECT_NE(d->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(listed(*d), QStringList{"1"});

    d->setExtraCondition(QString());
    EXPECT_EQ(searched(*d, "", "ab"), QStringList{"5"}); // long before the slow one ends
    EXPECT_NE(d->grid()->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();

    // Naming a column that does not exist makes the search fail. One message naming the column is
    // shown, and the list keeps customer 5 from the previous search.
    d->setExtraCondition(" and NoSuchColumn=1");
    EXPECT_EQ(searched(*d, "", "华东"), QStringList{"5"});
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_TRUE(ports.lastText().contains("NoSuchColumn", Qt::CaseInsensitive));
}

CRM_ON_BOTH_ENGINES(SelectCust);

} // namespace
