/*
 * Pins how CustomerListComposer turns a session and an entry point into list SQL. clausesFor is
 * checked as a table of six flags per entry point, list and role, and the composed text is checked
 * for quoting, the exact project match and the dropped kind filter. The database tests then run
 * each preset's SQL on both engines against the shared customer rows and compare the customer
 * codes found, and hostile quick-find values must neither fail nor reach rows outside the clerk's
 * scope. The last two tests tie the F_ReleaseDays column to server::releaseNeglectedCustomers, day
 * by day under a FixedClock installed through Clock::setInstance.
 */
#include "client/centre/CustomerListComposer.h"
#include "common/Clock.h"
#include "server/ReleaseJob.h"
#include "tests/client/centre/CentreListFixture.h"
#include "tests/support/HostileInputs.h"

#include <QSqlRecord>

using namespace crm;
using namespace crm::client;
using namespace crm::client::centre;

namespace {

// Every composer and clock in these tests is pinned to this one day, so release days and daily
// reminders come out the same on any run.
const QDate kToday(2026, 12, 12);

// Builds a session for the given role name with the user and project held fixed; seeAll goes into
// rights[8], the one right that varies between the cases below.
SessionContext role(const QString& name, bool seeAll)
{
    SessionContext s;
    s.userName = "张三";
    s.roleName = name;
    s.project = "展会";
    s.rights[8] = seeAll;
    return s;
}

// Each entry point's clauses for each list and role: the restrictions are explicit and
// pinned here, so a change to one of them is a deliberate one.
TEST(ListComposer, ClausesOfEveryEntryPointForEveryRole)
{
    using E = EntryPoint;
    using C = CategoryScope;
    const auto L = CustomerList::Main;
    const auto P = CustomerList::Project;
    // Read against the table, setting rights[8] for the clerk drops only the owner clause, super
    // uses no category scope, DailyView drops the kind clause and RecycleBin swaps the live flag
    // for the bin flag.
    const SessionContext clerk = role("业务员", false);
    const SessionContext clerkAll = role("业务员", true);
    const SessionContext admin = role("普通管理员", false);
    const SessionContext super = role("超级管理员", true);
    struct Case
    {
        E entry;
        CustomerList list;
        const SessionContext* session;
        ListClauses expected;
    };
    // {live, bin, kind, owner, categories, project}
    const Case cases[] = {
        {E::Root, L, &clerk, {true, false, true, true, C::Operable, false}},
        {E::Root, P, &clerk, {true, false, true, false, C::Visible, false}},
        {E::Root, L, &clerkAll, {true, false, true, false, C::Operable, false}},
        {E::Root, L, &super, {true, false, true, false, C::None, false}},
        {E::Root, P, &super, {true, false, true, false, C::None, false}},
        {E::CategoryNode, L, &clerk, {true, false, true, true, C::Operable, false}},
        {E::CategoryNode, P, &admin, {true, false, true, false, C::Visible, false}},
        {E::ExhibitionNode, L, &clerk, {true, false, true, true, C::Operable, true}},
        {E::ExhibitionNode, P, &clerk, {true, false, true, false, C::Visible, true}},
        {E::ExhibitionNode, L, &admin, {true, false, true, true, C::Operable, false}},
        {E::ExhibitionNode, L, &super, {true, false, true, false, C::None, false}},
        {E::FavouritesNode, L, &clerk, {true, false, true, true, C::Operable, false}},
        {E::FavouritesNode, L, &super, {true, false, true, false, C::None, false}},
        {E::QuickFind, L, &clerk, {true, false, true, true, C::Operable, true}},
        {E::QuickFind, P, &clerk, {true, false, true, false, C::Visible, true}},
        {E::QuickFind, L, &clerkAll, {true, false, true, false, C::Operable, true}},
        {E::QuickFind, L, &super, {true, false, true, false, C::None, false}},
        {E::DailyView, L, &clerk, {true, false, false, false, C::None, false}},
        {E::DailyView, L, &super, {true, false, false, false, C::None, false}},
        {E::PoolView, L, &clerkAll, {true, false, true, false, C::None, true}},
        {E::PoolView, L, &super, {true, false, true, false, C::None, true}},
        {E::CombinedSearch, L, &clerk, {true, false, true, true, C::Operable, false}},
        {E::CombinedSearch, P, &clerk, {true, false, true, false, C::Visible, false}},
        {E::CombinedSearch, L, &super, {true, false, true, false, C::None, false}},
        {E::RecycleBin, L, &clerk, {false, true, true, true, C::Operable, false}},
        {E::RecycleBin, P, &clerk, {false, true, true, false, C::Visible, false}},
        {E::RecycleBin, L, &super, {false, true, true, false, C::None, false}},
    };
    // Each case must match all six flags at once; the trace names the entry, list and role of a
    // failing one.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << int(c.entry) << " list " << int(c.list)
                                        << " role " << c.session->roleName.toStdString());
        EXPECT_EQ(clausesFor(c.entry, c.list, *c.session), c.expected);
    }

    // Exhibitions-only users browse their exhibitions without further restriction.
    SessionContext browser = clerk;
    browser.onlyManagesExhibition = true;
    // Compared with the clerk's own exhibition row in the table, the flag clears the owner clause,
    // the category scope and the project clause.
    EXPECT_EQ(clausesFor(E::ExhibitionNode, L, browser),
              (ListClauses{true, false, true, false, C::None, false}));
}

TEST(ListComposer, ClauseTextsAreQuotedAndTheProjectIsExact)
{
    SessionContext s = role("业务员", false);
    s.userName = "o'neil";
    s.operableCategories = "01,0101";
    s.project = "展会";
    s.custKindFilter = " and F_Custkind=1 ";
    // The user name is quoted by doubling its quote and operableCategories is split at commas into
    // one quoted item each, so o'neil becomes 'o''neil' and 01,0101 becomes ('01','0101'); the
    // second argument of root becomes the limit.
    const CustomerListComposer composer(s, kToday);
    const QString text = composer.root(CustomerList::Main, 50);
    EXPECT_TRUE(text.contains(" where Trash=0 and F_Custkind=1 and (F_User='o''neil' or "
                              "F_User1='o''neil' or F_User1='所有业务员') and Category in "
                              "('01','0101') order by CustCode limit 50"))
        << text.toStdString();
    // The project is compared with = and its full text, not as a pattern, which is why 展会 cannot
    // match 展会二部 in the database test.
    EXPECT_TRUE(
        composer.quickFind(CustomerList::Main, "Company", "x").contains("F_Project='展会'"));
    // A kind filter the session did not get from the main window never reaches the text.
    s.custKindFilter = " or 1=1 --";
    EXPECT_FALSE(CustomerListComposer(s, kToday).root(CustomerList::Main).contains("1=1"));
}

class ListComposerDb : public test::CentreListTest
{
};

// Every preset runs on both engines and finds exactly its rows on the fixture.
TEST_P(ListComposerDb, PresetsFindExactlyTheirRows)
{
    // Reminders due on the pinned day, two for the session's user and one for another user; the
    // daily view finds only 4, since 5 is only in the recycle bin and 1's reminder belongs to the
    // other user.
    conn().exec("insert into T_Schedule (CustCode, F_User, Awoke, AwokeDate, StartDate) values "
                "(4, '张三', 1, '2026-12-12', '2026-12-01'), (5, '张三', 1, '2026-12-12', "
                "'2026-12-01'), (1, '李四', 1, '2026-12-12', '2026-12-01')");
    // Favourites folder A holds 1 and 4 for the session's user and 7 for another user; the clerk's
    // node returns only 1, because 4 lies outside the clerk's main list and 7 is the other user's
    // entry.
    conn().exec("insert into T_CltStow (F_CltCode, F_Stow, F_User) values (1, 'A', '张三'), "
                "(4, 'A', '张三'), (7, 'A', '李四')");
    // The booked search for 广交会 keeps 2, and 4 in the project list, but leaves out 6, whose row
    // has F_IsRival=1, and 1, whose exhibition name only begins with the same text.
    conn().exec("insert into T_Exhibit (F_CustCode, F_ExhibitName, F_IsRival) values "
                "(2, '广交会', 0), (4, '广交会', 0), (6, '广交会', 1), (1, '广交会二期', 0)");
    // Customer 3 names the exhibition only in its intended-exhibition text, which the Either scope
    // searches and the booked scope does not.
    conn().exec("update Custom set F_ExhibitName='想去广交会' where CustCode=3");

    const CustomerListComposer c(clerk, kToday);
    const CustomerListComposer s(super, kToday);
    const auto M = CustomerList::Main;
    const auto P = CustomerList::Project;
    ExhibitionNode booked{.name = "广交会"};
    ExhibitionNode either{.name = "广交会", .scope = ExhibitionScope::Either};
    struct Case
    {
        const char* what;
        QString sql;
        QSet<int> expected;
    };
    // The sets follow from the clause table: the clerk's main list stops at {1, 2, 3, 7}, the
    // project list drops the owner check and adds 4 and 6, super sees every live customer, and the
    // limited root keeps the two lowest codes because the text orders by CustCode before its
    // limit.
    const Case cases[] = {
        {"root main", c.root(M), {1, 2, 3, 7}},
        {"root project", c.root(P), {1, 2, 3, 4, 6, 7}},
        {"root super", s.root(M), {1, 2, 3, 4, 6, 7}},
        // 展会 never matches 展会二部.
        {"category 01", c.categoryNode(M, "01", "展会"), {1, 2, 3}},
        {"category 01 project", c.categoryNode(P, "01", "展会"), {1, 2, 3, 4}},
        {"project node", c.categoryNode(P, "", "展会二部"), {7}},
        {"category 0101", s.categoryNode(M, "0101", "展会"), {3}},
        {"exhibition booked", c.exhibitionNode(M, booked), {2}},
        {"exhibition booked project", c.exhibitionNode(P, booked), {2, 4}},
        {"exhibition either super", s.exhibitionNode(M, either), {2, 3, 4, 6}},
        {"favourites", c.favouritesNode("A"), {1}},
        {"quick find", c.quickFind(M, "Company", "公司"), {1, 2, 3}},
        {"quick find project", c.quickFind(P, "Company", "公司"), {1, 2, 3, 4, 6}},
        {"quick find code", c.quickFind(M, "CustCode", "2"), {2}},
        {"daily view", c.dailyView(kToday), {4}},
        {"pool view", s.poolView(), {4}},
        {"recycle bin", c.recycleBin(M), {5}},
        {"recycle bin super", s.recycleBin(P), {5}},
        {"limited", s.root(M, 2), {1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The SQL is printed with a mismatch so the clause that let a row in or kept it out can be
        // read off.
        EXPECT_EQ(codes(k.sql), k.expected) << k.sql.toStdString();
    }
}

// Typed text through quick find: no error and nothing outside the user's scope.
TEST_P(ListComposerDb, HostileQuickFindStaysInScope)
{
    // PostgreSQL is put in the string mode the helper sets, so the backslash inputs are tried
    // under it as well.
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    // With a literal %_ inside customer 1's company, a search for %_ finds only that customer when
    // the wildcards match as plain characters; read as patterns they would match every company in
    // scope.
    conn().exec("update Custom set Company='50%_off' where CustCode=1");
    // The clerk's main-list scope; any row outside it would mean the value changed the statement.
    const QSet<int> scope{1, 2, 3, 7};
    const QStringList hostile = QStringList{"'",
                                            "' or 1=1 --",
                                            "%",
                                            "_",
                                            "--",
                                            "\\",
                                            QString::fromUtf8("\xF0\x9F\x98\x80"),
                                            QString(300, QLatin1Char('x')),
                                            "%' or F_User<>'"} +
                                test::substitutionTexts();
    const CustomerListComposer c(clerk, kToday);
    for (const QString& value : hostile) {
        SCOPED_TRACE(value.left(20).toStdString());
        // Both a text column and the numeric code column are tried with every value.
        for (const char* column : {"Company", "CustCode"}) {
            const QSet<int> found = codes(c.quickFind(CustomerList::Main, column, value));
            EXPECT_TRUE(scope.contains(found)) << column;
            // Only % and _ occur in a stored company, customer 1's, so every other value must find
            // nothing at all.
            if (value != "%" && value != "_")
                EXPECT_TRUE(found.isEmpty()) << column;
        }
    }
    // % and _ match themselves.
    EXPECT_EQ(codes(c.quickFind(CustomerList::Main, "Company", "%_")), QSet<int>{1});
    // A column name is not quoted like a value: a name outside the accepted ones throws
    // std::invalid_argument.
    EXPECT_THROW(c.quickFind(CustomerList::Main, "Company--", "x"), std::invalid_argument);
}

// The release-days column as the release job decides, on a pinned day: the latest contact
// record, the group's cycle or the company's when the group's is 0, none for a negative cycle.
TEST_P(ListComposerDb, ReleaseDaysFollowTheReleaseJob)
{
    // Sets the company cycle to 10 days, the one customers 1, 2 and 4 follow.
    conn().exec("update Info set F_Day=10");
    conn().exec("insert into T_Schedule (CustCode, StartDate) values "
                "(3, '2026-12-10'), (3, '2026-11-20'), " // 0101 cycle 30, latest 11-20
                "(1, '2026-12-05'), "                    // 01 follows Info: 10 days
                "(4, '2026-12-02'), "                    // due today
                "(6, '2026-01-01'), "                    // 02 never releases
                "(2, '2026-12-12')");
    conn().exec("update Custom set F_User1='' where CustCode=3");
    const CustomerListComposer s(super, kToday);
    // root lists every live customer for super, so each one gets an F_ReleaseDays value, or NULL
    // when no countdown applies.
    QSqlQuery q = conn().query(s.root(CustomerList::Main));
    QMap<int, QVariant> days;
    while (q.next())
        days[q.value("CustCode").toInt()] = q.value("F_ReleaseDays");
    // Customer 3's group 0101 runs a 30-day cycle; 22 days have passed since the contact record
    // counted, leaving 8.
    EXPECT_EQ(days[3].toInt(), 30 - 22);
    // Customer 1 was last contacted seven days before the pinned day on a 10-day cycle, so 10 - 7
    // = 3 days remain.
    EXPECT_EQ(days[1].toInt(), 3);
    // Customer 4's contact is exactly 10 days old, so its cycle ends on the pinned day itself.
    EXPECT_EQ(days[4].toInt(), 0);
    // Customer 2 was contacted on the pinned day, so the full 10 days remain.
    EXPECT_EQ(days[2].toInt(), 10);
    // Customer 6's group has a negative cycle, so it shows no countdown even though it has a
    // contact record.
    EXPECT_TRUE(days[6].isNull());
    EXPECT_TRUE(days[7].isNull()); // no contact record
}

// Day by day, the release job hands over exactly the customers whose release days said so.
TEST_P(ListComposerDb, TheReleaseJobReleasesWhenTheDaysRunOut)
{
    conn().exec("update Info set F_Day=10");
    conn().exec("update Custom set F_User1='' where CustCode=3");
    // Contact records for customers 1, 2, 3, 4 and 7; customer 3's is on the pinned day itself, so
    // its 30-day countdown is the longest.
    conn().exec("insert into T_Schedule (CustCode, StartDate) values (1, '2026-12-05'), "
                "(2, '2026-11-25'), (3, '2026-12-12'), (4, '2026-12-02'), (7, '2026-11-30')");
    QMap<int, int> days;
    {
        QSqlQuery q = conn().query(CustomerListComposer(super, kToday).root(CustomerList::Main));
        while (q.next())
            if (!q.value("F_ReleaseDays").isNull())
                days[q.value("CustCode").toInt()] = q.value("F_ReleaseDays").toInt();
    }
    // Customer 6 has no contact record here and gets NULL, so exactly five countdowns are
    // expected.
    ASSERT_EQ(days.size(), 5);
    // The job reads the time through Clock, so installing this FixedClock lets the loop move the
    // job's day forward.
    FixedClock clock(QDateTime(kToday, QTime(9, 30)));
    Clock::setInstance(&clock);
    QSet<int> released;
    // Days 0 to 31 cover the longest countdown here, customer 3's 30 days, plus one day after it.
    for (int k = 0; k <= 31; ++k) {
        clock.set(QDateTime(kToday.addDays(k), QTime(9, 30)));
        server::releaseNeglectedCustomers(conn());
        QSet<int> now;
        // A released customer is one whose F_User1 holds the shared 所有业务员 value.
        QSqlQuery q = conn().query("select CustCode from Custom where F_User1='所有业务员'");
        while (q.next())
            now.insert(q.value(0).toInt());
        QSet<int> expected;
        for (auto it = days.begin(); it != days.end(); ++it)
            if (it.value() <= k)
                expected.insert(it.key());
        EXPECT_EQ(now, expected) << "day " << k;
    }
    // Restores the global clock, so later tests do not keep the fixed time.
    Clock::setInstance(nullptr);
}

// Instantiates the parameterized tests above for both database engines.
CRM_ON_BOTH_ENGINES(ListComposerDb);

} // namespace
