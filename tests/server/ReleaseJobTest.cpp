/*
 * Tests the job that releases neglected customers. releaseNeglectedCustomers sets Custom.F_User1
 * to kAll for each customer not in the recycle bin whose latest contact, taken by highest
 * T_Schedule id, is older than the category's cycle. A cycle of 0 falls back to Info.F_Day. A
 * cycle of -1, no contact records, or a category with no row leaves the owner unchanged. The job
 * returns how many customers it released. releaseCutoff turns the current time and a cycle into
 * the date before which contacts count as stale. The fixture empties the three tables and fixes
 * the clock at 10:00.
 */
#include "server/ReleaseJob.h"
#include "common/Clock.h"
#include "common/SqlText.h"
#include "tests/support/TestDatabase.h"

using namespace crm;

namespace {

const QString kAll = QStringLiteral("所有业务员");

class ReleaseJobTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Clock::setInstance(&m_clock);
        conn().exec(QStringLiteral("delete from category"));
        conn().exec(QStringLiteral("delete from T_Schedule"));
        conn().exec(QStringLiteral("delete from Custom"));
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        DbTest::TearDown();
    }

    void setDefaultDays(int days)
    {
        conn().exec(QStringLiteral("update Info set F_Day=%1").arg(days));
    }
    void addCategory(const QString& code, int limitDays)
    {
        conn().exec(
            QStringLiteral("insert into category (Code, Name, F_Limitday) values (%1, %1, %2)")
                .arg(sql::q(code), QString::number(limitDays)));
    }
    // Contact records are inserted in the order given, so the last one has the highest id.
    void addCustomer(int code, const QString& category, QList<int> contactDaysAgo, bool trash)
    {
        // Both owner columns start as the same user, so a released customer shows only as F_User1
        // changing to kAll.
        conn().exec(QStringLiteral("insert into Custom (CustCode, Company, Category, F_User, "
                                   "F_User1, Trash) values (%1, %2, %3, '张三', '张三', %4)")
                        .arg(QString::number(code), sql::q(QStringLiteral("公司%1").arg(code)),
                             sql::q(category), QString::number(trash ? 1 : 0)));
        // Contact dates are whole days before today, stored as dates, so each falls at midnight.
        for (int days : contactDaysAgo)
            conn().exec(QStringLiteral("insert into T_Schedule (CustCode, Subject, StartDate) "
                                       "values (%1, '拜访', %2)")
                            .arg(QString::number(code), sql::date(m_clock.today().addDays(-days))));
    }
    QString owner1(int code)
    {
        return conn()
            .scalar(QStringLiteral("select F_User1 from Custom where CustCode=%1").arg(code))
            .toString();
    }

    FixedClock m_clock{QDateTime(QDate(2024, 6, 15), QTime(10, 0))};
};

TEST_P(ReleaseJobTest, ReleasesCustomersWhoseLatestContactIsOlderThanTheirCategorysCycle)
{
    setDefaultDays(20);
    addCategory(QStringLiteral("A"), 30);
    addCategory(QStringLiteral("B"), 0); // follows Info.F_Day
    addCategory(QStringLiteral("C"), -1);
    addCategory(QStringLiteral("D"), 60);
    addCategory(QStringLiteral("E"), 30); // released in one statement with A

    struct Case
    {
        const char* what;
        QString category;
        QList<int> contactDaysAgo;
        bool trash;
        bool released;
    };
    const QList<Case> cases{
        {"older than the cycle", "A", {31}, false, true},
        // 30 days ago at midnight is more than 30 days before 10:00 today.
        {"the cycle's first day", "A", {30}, false, true},
        {"one day inside the cycle", "A", {29}, false, false},
        {"latest by id is old, an older id is recent", "A", {5, 100}, false, true},
        {"latest by id is recent", "A", {100, 5}, false, false},
        {"no contact records", "A", {}, false, false},
        {"in the recycle bin", "A", {31}, true, false},
        {"category 0 uses Info.F_Day", "B", {20}, false, true},
        {"within Info.F_Day", "B", {19}, false, false},
        {"category -1 never releases", "C", {1000}, false, false},
        {"a longer cycle of its own", "D", {31}, false, false},
        {"another category of A's cycle", "E", {31}, false, true},
        {"inside that cycle", "E", {29}, false, false},
        {"a category without a row", "Z", {1000}, false, false},
    };
    // Case i becomes customer 100+i, and the check below uses the same mapping.
    for (int i = 0; i < cases.size(); ++i)
        addCustomer(100 + i, cases[i].category, cases[i].contactDaysAgo, cases[i].trash);

    server::releaseNeglectedCustomers(conn());

    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(owner1(100 + i), cases[i].released ? kAll : QStringLiteral("张三"))
            << cases[i].what;
}

TEST(ReleaseCutoff, TheCyclesFirstDayCountsOnceItsMidnightHasPassed)
{
    const QDate day(2024, 6, 15);
    // At 10:00, the cutoff is 29 days back from the current day, so a contact 30 days ago is
    // already stale.
    EXPECT_EQ(server::releaseCutoff(QDateTime(day, QTime(10, 0)), 30), QDate(2024, 5, 17));
    EXPECT_EQ(server::releaseCutoff(QDateTime(day, QTime(0, 0, 1)), 30), QDate(2024, 5, 17));
    // At exactly midnight, the cutoff moves one day further back, to 30 days before the day.
    EXPECT_EQ(server::releaseCutoff(QDateTime(day, QTime(0, 0)), 30), QDate(2024, 5, 16));
}

TEST_P(ReleaseJobTest, NothingIsReleasedWhenBothCyclesAreZero)
{
    setDefaultDays(0);
    addCategory(QStringLiteral("A"), 0);
    addCustomer(1, QStringLiteral("A"), {1000}, false);
    // With both the category cycle and Info.F_Day at 0, no cycle applies, so the job releases
    // none.
    EXPECT_EQ(server::releaseNeglectedCustomers(conn()), 0);
    EXPECT_EQ(owner1(1), QStringLiteral("张三"));
}

TEST_P(ReleaseJobTest, CategoryCodesWithQuotesStayInsideTheirLiteral)
{
    setDefaultDays(10);
    // A quote in the category code must be escaped wherever the job writes it into SQL.
    addCategory(QStringLiteral("O'Neil"), 0);
    addCustomer(1, QStringLiteral("O'Neil"), {11}, false);
    EXPECT_EQ(server::releaseNeglectedCustomers(conn()), 1);
    EXPECT_EQ(owner1(1), kAll);
}

CRM_ON_BOTH_ENGINES(ReleaseJobTest);

} // namespace
