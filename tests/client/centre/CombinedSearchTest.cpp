/*
 * Tests the combined customer search dialog on the fixture's customers, on both database engines.
 * Each dialog is built with a getter that returns a Recorder, which keeps the two statements the
 * dialog hands over when 搜索 is pressed. The test then runs those statements on its own connection
 * and compares the CustCode sets of the main list and the project-group list. SetUp gives
 * customers 1 to 3 distinct dates, times, phone, city and flag, and books customer 2 on an
 * exhibition, so that each criterion picks out known rows. asClerk or asSuper must have built the
 * window before field or search are used.
 */
#include "client/centre/CentreWindows.h"
#include "client/centre/TFrm_S_Cust.h"
#include "client/core/Names.h"
#include "tests/client/centre/CentreListFixture.h"
#include "tests/client/support/FrameTest.h"
#include "tests/support/HostileInputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

using namespace crm;
using namespace crm::client;

namespace {

// Stands in for the centre: keeps the statements of the last call, or throws while fail is set so
// the dialog's failure path can be driven; a throwing call leaves main and project as they were.
class Recorder : public CustomerListTarget
{
public:
    void showCustomerLists(const QString& mainSql, const QString& projectSql) override
    {
        if (fail)
            throw std::runtime_error("list failed");
        main = mainSql;
        project = projectSql;
    }
    QString main, project;
    bool fail = false;
};

// The combined search on the fixture's customers, as 张三 (no "see all customers") or as a
// super administrator.
class CombinedSearch : public test::FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        open();
        test::insertCentreCustomers(conn());
        // Customer 1 is added late on 3-10 and customer 2 at midnight of 3-11 with a 09:00 time,
        // so the range cases can tell the end of one day from the start of the next.
        conn().exec("update Custom set \"date\"='2026-03-10 23:30:00', Tel='020-1', "
                    "City='广州' where CustCode=1");
        conn().exec("update Custom set \"date\"='2026-03-11 00:00:00', F_Time='09:00:00' "
                    "where CustCode=2");
        conn().exec("update Custom set F_Flag=2 where CustCode=3");
        // The booking gives customer 2 the exhibition name, the booth and the 3-10 date that the
        // "booked", "booth", "spaced booth" and "signed" cases find.
        conn().exec("insert into T_Exhibit (F_CustCode, F_ExhibitName, F_ShowCode, F_Date) "
                    "values (2, '广交会', 'A-1', '2026-03-10 00:00:00')");
        // 李四 must exist for the "salesman" case to pick him in Combo_User.
        addUser("李四", "pw");
        asClerk();
    }
    void asClerk()
    {
        main->session() = test::centreClerk();
        // The getter returns the same recorder for every search, so target always holds the
        // statements of the latest 搜索.
        window = std::make_unique<TFrm_S_Cust>(*main, [this] { return &target; });
        window->show();
    }
    void asSuper()
    {
        SessionContext s = test::centreClerk();
        s.userName = "Admin";
        s.roleName = "超级管理员";
        // Every right is on, so the super administrator's search is not held to his own customers;
        // his visible rows are 1, 2, 3, 4, 6 and 7.
        s.rights.fill(true);
        main->session() = s;
        window = std::make_unique<TFrm_S_Cust>(*main, [this] { return &target; });
        window->show();
    }
    template <class T> T* field(const char* name)
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        // A missing widget fails the test with its name, but the null pointer is still returned to
        // the caller.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QSet<int> rows(const QString& statement)
    {
        QSet<int> found;
        QSqlQuery q = conn().query(statement);
        while (q.next())
            found.insert(q.value("CustCode").toInt());
        return found;
    }
    // Presses 搜索 and returns the rows of the main list and the project-group list.
    std::pair<QSet<int>, QSet<int>> search()
    {
        field<QPushButton>("btn_ok")->click();
        // Both statements are read after the click; if the dialog made no call, the statements of
        // the previous search are run again.
        return {rows(target.main), rows(target.project)};
    }

    Recorder target;
    std::unique_ptr<TFrm_S_Cust> window;
};

TEST_P(CombinedSearch, IsRegisteredAndOpensWithEmptyCriteria)
{
    const ClientWindows::ModalFactory make = main->windows().modal(names::TFrm_S_Cust);
    client::registerCentreWindows(main->windows());
    // The dialog gets an empty target getter, so pressing 搜索 finds no centre to fill.
    std::unique_ptr<QDialog> d(main->windows().modal(names::TFrm_S_Cust)(*main, {}));
    ASSERT_TRUE(dynamic_cast<TFrm_S_Cust*>(d.get()));
    EXPECT_EQ(d->windowTitle(), "客户信息查询");
    EXPECT_FALSE(d->isModal());
    // Without a centre the search says so and runs nothing.
    d->show();
    d->findChild<QPushButton*>("btn_ok")->click();
    EXPECT_TRUE(d->isVisible());
    (void)make;
}

// A salesman without "see all customers" finds his own customers and those shared with him
// or with all salesmen, as the centre shows them; the project-group list keeps to the visible
// categories and leaves out the bin.
TEST_P(CombinedSearch, EmptySearchKeepsToTheUsersScope)
{
    auto* user = field<QComboBox>("Combo_User");
    EXPECT_FALSE(user->isEnabled());
    EXPECT_EQ(user->currentText(), "张三");
    const auto [mainRows, projectRows] = search();
    EXPECT_EQ(mainRows, (QSet<int>{1, 2, 3, 7}));
    EXPECT_EQ(projectRows, (QSet<int>{1, 2, 3, 4, 6, 7}));
    // A search that succeeds closes the dialog.
    EXPECT_FALSE(window->isVisible());
}

TEST_P(CombinedSearch, CriteriaFindTheirRows)
{
    asSuper();
    struct Case
    {
        const char* what;
        std::function<void()> set;
        QSet<int> main, project;
    };
    // Each case starts from clearCriteria, so no criterion carries over from an earlier case.
    const Case cases[] = {
        {"group prefix", [&] { field<QLineEdit>("Edit_cate")->setText("0101"); }, {3}, {3}},
        {"project exact",
         [&] { field<QComboBox>("C_Project")->setEditText("展会二部"); },
         {7},
         {7}},
        {"booked", [&] { field<QLineEdit>("E_ExhibitName")->setText("交会"); }, {2}, {2}},
        // Three characters or more go through the name index.
        {"company", [&] { field<QLineEdit>("Edit_custname")->setText("丙公司"); }, {3}, {3}},
        {"company part",
         [&] { field<QLineEdit>("Edit_custname")->setText("公司"); },
         {1, 2, 3, 4, 6, 7},
         {1, 2, 3, 4, 6, 7}},
        {"booth", [&] { field<QLineEdit>("E_ShowCode")->setText("A-1"); }, {2}, {2}},
        // Spaces typed around a value are no part of it.
        {"spaced",
         [&] {
             field<QLineEdit>("Edit_custname")->setText(" 甲公司 ");
             field<QLineEdit>("Edit_cate")->setText("01 ");
             field<QLineEdit>("Edit_tel")->setText(" 020-1");
         },
         {1},
         {1}},
        {"spaced booth", [&] { field<QLineEdit>("E_ShowCode")->setText("A-1 "); }, {2}, {2}},
        {"city and tel",
         [&] {
             field<QLineEdit>("Edit_city")->setText("广州");
             field<QLineEdit>("Edit_tel")->setText("20-");
         },
         {1},
         {1}},
        // A range includes its whole last day and nothing of the next.
        {"added",
         [&] {
             field<QCheckBox>("DateTimePicker1_Checked")->setChecked(true);
             field<QDateEdit>("DateTimePicker1")->setDate(QDate(2026, 3, 1));
             field<QDateEdit>("DateTimePicker3")->setDate(QDate(2026, 3, 10));
         },
         {1},
         {1}},
        // The times bound the first and the last day; a missing time counts as midnight.
        {"added from 3-1 8:00 to 3-11 12:00",
         [&] {
             field<QCheckBox>("DateTimePicker1_Checked")->setChecked(true);
             field<QDateEdit>("DateTimePicker1")->setDate(QDate(2026, 3, 1));
             field<QDateEdit>("DateTimePicker3")->setDate(QDate(2026, 3, 11));
             field<QTimeEdit>("D_Time1")->setTime(QTime(8, 0));
             field<QTimeEdit>("D_Time3")->setTime(QTime(12, 0));
         },
         {1, 2},
         {1, 2}},
        {"added from 3-10 9:00 to 3-11 8:00: the evening before, not 9:00 next morning",
         [&] {
             // The update stays for the later cases. Traced: with a range from 3-10 9:00 to 3-11
             // 8:00, customer 1 at 3-10 23:30 falls inside, while customer 2 on 3-11 at 09:00
             // falls after 8:00.
             conn().exec("update Custom set F_Time='23:30:00' where CustCode=1");
             field<QCheckBox>("DateTimePicker1_Checked")->setChecked(true);
             field<QDateEdit>("DateTimePicker1")->setDate(QDate(2026, 3, 10));
             field<QDateEdit>("DateTimePicker3")->setDate(QDate(2026, 3, 11));
             field<QTimeEdit>("D_Time1")->setTime(QTime(9, 0));
             field<QTimeEdit>("D_Time3")->setTime(QTime(8, 0));
         },
         {1},
         {1}},
        {"added from 3-10 0:00 to 3-11 9:00",
         [&] {
             field<QCheckBox>("DateTimePicker1_Checked")->setChecked(true);
             field<QDateEdit>("DateTimePicker1")->setDate(QDate(2026, 3, 10));
             field<QDateEdit>("DateTimePicker3")->setDate(QDate(2026, 3, 11));
             // D_Time1 keeps its cleared value; customer 2 on 3-11 at 09:00 is still found, so the
             // 9:00 end bound includes its own minute.
             field<QTimeEdit>("D_Time3")->setTime(QTime(9, 0));
         },
         {1, 2},
         {1, 2}},
        {"signed",
         [&] {
             field<QCheckBox>("DateTimePicker6_Checked")->setChecked(true);
             field<QDateEdit>("DateTimePicker5")->setDate(QDate(2026, 3, 10));
             field<QDateEdit>("DateTimePicker6")->setDate(QDate(2026, 3, 10));
         },
         {2},
         {2}},
        {"not reviewed only 2",
         [&] { window->findChildren<QRadioButton*>().at(2)->setChecked(true); },
         {3},
         {3}},
        // Salesman and sharing restrict the main list only.
        {"salesman",
         [&] { field<QComboBox>("Combo_User")->setCurrentText("李四"); },
         {2, 3, 4},
         {1, 2, 3, 4, 6, 7}},
        {"not shared",
         [&] { field<QCheckBox>("CheckBox1")->setChecked(true); },
         {1, 4, 6, 7},
         {1, 2, 3, 4, 6, 7}},
        {"shared with all",
         [&] {
             field<QCheckBox>("CheckBox2")->setChecked(true);
             field<QComboBox>("Share_User")->setCurrentText("所有业务员");
         },
         {3},
         {1, 2, 3, 4, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->show();
        // The window is shown again before each case, because the previous successful search hid
        // it.
        window->clearCriteria();
        c.set();
        const auto [mainRows, projectRows] = search();
        EXPECT_EQ(mainRows, c.main) << target.main.toStdString();
        EXPECT_EQ(projectRows, c.project) << target.project.toStdString();
    }
}

TEST_P(CombinedSearch, RangesAndSharingBoxesGoTogether)
{
    auto* from = field<QCheckBox>("DateTimePicker2_Checked");
    auto* to = field<QCheckBox>("DateTimePicker4_Checked");
    // Checking the end of the range checks its start as well; unchecking the start then unchecks
    // the end.
    to->setChecked(true);
    EXPECT_TRUE(from->isChecked());
    from->setChecked(false);
    EXPECT_FALSE(to->isChecked());
    auto* notShared = field<QCheckBox>("CheckBox1");
    auto* shared = field<QCheckBox>("CheckBox2");
    // Checking "shared" shows the Share_User combo; checking "not shared" clears "shared" and
    // hides the combo again.
    shared->setChecked(true);
    EXPECT_TRUE(field<QComboBox>("Share_User")->isVisible());
    notShared->setChecked(true);
    EXPECT_FALSE(shared->isChecked());
    EXPECT_FALSE(field<QComboBox>("Share_User")->isVisible());
    // Clearing puts the added-date range back to 2026-01-01 through 2026-03-10.
    window->clearCriteria();
    EXPECT_EQ(field<QDateEdit>("DateTimePicker1")->date(), QDate(2026, 1, 1));
    EXPECT_EQ(field<QDateEdit>("DateTimePicker3")->date(), QDate(2026, 3, 10));
}

// Hostile text in every text field: the statements run and find nothing outside the scope.
TEST_P(CombinedSearch, HostileInputStaysInScope)
{
    // On PostgreSQL the connection's string literals are switched to the non-standard form, so the
    // backslash value is also tried under that setting.
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    const QSet<int> scope{1, 2, 3, 7};
    // Each value is typed into every edit in turn, with Combo_country set to the same value, one
    // search per pair.
    const QStringList hostile = QStringList{"'",
                                            "%",
                                            "--",
                                            "' or 1=1 --",
                                            "\\",
                                            QString::fromUtf8("\xF0\x9F\x98\x80"),
                                            QString(300, 'x')} +
                                test::substitutionTexts();
    const char* edits[] = {"Edit_cate",     "E_CustCode",   "Edit_custname",   "E_Name1",
                           "E_ExhibitName", "E_Communion",  "E_HuiKan",        "E_ShowCode",
                           "E_Good",        "Edit_address", "E_ExhibitNeeded", "Edit_city",
                           "Edit_intro",    "Edit_tel",     "Edit_fax",        "Edit_url",
                           "Edit_email"};
    for (const QString& value : hostile)
        for (const char* name : edits) {
            SCOPED_TRACE(std::string(name) + " " + value.left(12).toStdString());
            window->show();
            window->clearCriteria();
            field<QLineEdit>(name)->setText(value);
            field<QComboBox>("Combo_country")->setEditText(value);
            const auto [mainRows, projectRows] = search();
            // QSet::contains of a set checks for a subset: every main row must lie in the clerk's
            // scope, and an empty result passes. The project rows are not checked.
            EXPECT_TRUE(scope.contains(mainRows));
            EXPECT_FALSE(window->isVisible());
        }
}

// The generic build has no exhibitions: the panel is hidden and ignored, 意向展会 reads 购买意向.
TEST_P(CombinedSearch, GenericBuildHidesTheExhibitionPanel)
{
    // Reopens in that build; the exhibition text typed into the hidden field must not narrow the
    // search, so all six visible customers are found.
    open("BASEKIT");
    asSuper();
    field<QLineEdit>("E_ExhibitName")->setText("广交会");
    EXPECT_FALSE(field<QLineEdit>("E_ExhibitName")->isVisible());
    EXPECT_TRUE(field<QLineEdit>("E_ExhibitNeeded")->isVisible());
    bool renamed = false;
    for (QLabel* l : window->findChildren<QLabel*>())
        renamed = renamed || l->text() == "购买意向";
    EXPECT_TRUE(renamed);
    EXPECT_EQ(search().first, (QSet<int>{1, 2, 3, 4, 6, 7}));
}

// A failing list keeps the dialog up with its criteria.
TEST_P(CombinedSearch, FailureKeepsTheDialog)
{
    field<QLineEdit>("Edit_custname")->setText("甲");
    target.fail = true;
    // search() returns false when the target throws; the dialog stays open, keeps the typed name,
    // and ports records at least one shown message.
    EXPECT_FALSE(window->search());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(field<QLineEdit>("Edit_custname")->text(), "甲");
    EXPECT_FALSE(ports.shown.empty());
}

// Runs every test of the fixture once per database engine.
CRM_ON_BOTH_ENGINES(CombinedSearch);

} // namespace
