/*
 * Checks, on both engines, that the stored F_AwokeDue column of T_Schedule picks the same
 * reminders as the minute arithmetic on F_AwokeTime and F_AwokeBefore, whatever write last changed
 * those columns. The fixture runs both selections over a grid of moments and compares the id
 * lists. The tests insert, update and overwrite rows between comparisons. They also check that the
 * poll statement is planned as a range on ix_schedule_due, and that migrating a version 7 database
 * fills the moment for rows it already holds.
 */
#include "common/SqlText.h"
#include "database/Schema.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>

using namespace crm;

namespace {

// T_Schedule.F_AwokeDue is stored for the reminder poll: whichever write sets the follow-up,
// the stored moment must select exactly the reminders the minute count selects.
class ReminderDueTest : public test::DbTest
{
protected:
    // Collects the first column as 64-bit ids in result order; both selections order by ScheduleID
    // so the lists compare element by element.
    QList<qint64> ids(const QString& sql)
    {
        QList<qint64> out;
        QSqlQuery q = conn().query(sql);
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    }
    // The reference rule: datediff counts minute boundaries from now to the follow-up, and a row
    // is due once that count is at most F_AwokeBefore. For a follow-up at 10:00 with 30 before,
    // 9:29:59 gives 31 and is not due, while 9:30:00 gives 30 and is due. A null follow-up or null
    // minute count makes the comparison null, so such rows are never selected.
    QList<qint64> dueByMinutes(const QDateTime& now)
    {
        return ids(
            QStringLiteral("select ScheduleID from T_Schedule where awoke=1 and "
                           "f_AwokeDone=0 and datediff('mi', %1, F_AwokeTime)<=F_AwokeBefore "
                           "order by ScheduleID")
                .arg(sql::dateTime(now)));
    }
    // The poll's form: a plain comparison of the stored moment with now, which an index on
    // F_AwokeDue can serve.
    QList<qint64> dueByStoredValue(const QDateTime& now)
    {
        return ids(QStringLiteral("select ScheduleID from T_Schedule where awoke=1 and "
                                  "f_AwokeDone=0 and F_AwokeDue<=%1 order by ScheduleID")
                       .arg(sql::dateTime(now)));
    }
    // The times straddle the minute boundaries before 9:30, 10:00 and 10:01, and each is tried on
    // the day before, the day itself and the day after, which exercises the midnight and
    // 1440-minute rows. The label names the write that preceded a failing comparison.
    void expectNoDrift(const QString& after)
    {
        const QDate day(2024, 3, 10);
        for (const QTime t : {QTime(9, 29, 0), QTime(9, 29, 59), QTime(9, 30, 0), QTime(9, 30, 30),
                              QTime(9, 59, 59), QTime(10, 0, 0), QTime(10, 1, 0), QTime(23, 59)}) {
            for (const QDate d : {day, day.addDays(-1), day.addDays(1)}) {
                const QDateTime now(d, t);
                EXPECT_EQ(dueByStoredValue(now), dueByMinutes(now))
                    << after.toStdString() << " at " << now.toString().toStdString();
            }
        }
    }
};

TEST_P(ReminderDueTest, TheStoredDueMomentFollowsEveryWrite)
{
    // Starts from an empty table so that only the rows below are compared.
    conn().exec(QStringLiteral("delete from T_Schedule"));
    // Follow-ups with seconds, at midnight, across a day, without minutes before, with none.
    const struct
    {
        const char* at;
        const char* before;
    } rows[] = {{"2024-03-10 10:00:00", "30"},  {"2024-03-10 10:00:45", "30"},
                {"2024-03-10 10:30:00", "0"},   {"2024-03-11 00:10:00", "15"},
                {"2024-03-10 09:45:00", "-15"}, {"2024-03-10 10:00:00", "NULL"},
                {"2024-03-11 09:30:00", "1440"}};
    // The minute count is spliced in unquoted, so "NULL" becomes an SQL null and "-15" a negative
    // count, while the follow-up goes through sql::q as a quoted literal.
    for (const auto& r : rows)
        conn().exec(QStringLiteral("insert into T_Schedule (CustCode, F_User, Awoke, F_AwokeTime, "
                                   "F_AwokeBefore, F_AwokeDone) values (1, '张三', 1, %1, %2, 0)")
                        .arg(sql::q(QString::fromLatin1(r.at)), QString::fromLatin1(r.before)));
    expectNoDrift(QStringLiteral("insert"));

    // Moves the follow-up of the two rows that have 30 minutes before.
    conn().exec(QStringLiteral("update T_Schedule set F_AwokeTime='2024-03-10 09:59:00' where "
                               "F_AwokeBefore=30"));
    expectNoDrift(QStringLiteral("follow-up moved"));
    conn().exec(QStringLiteral("update T_Schedule set F_AwokeBefore=60 where F_AwokeBefore=0"));
    conn().exec(QStringLiteral("update T_Schedule set F_AwokeBefore=NULL where F_AwokeBefore=15"));
    expectNoDrift(QStringLiteral("minutes changed"));
    // A writer that sets the stored moment itself (a copy, a whole-row edit) does not win.
    conn().exec(QStringLiteral("update T_Schedule set F_AwokeDue='2000-01-01 00:00:00'"));
    // Changed after the stored moments were overwritten, so the null follow-up must again leave
    // this row unselected by both rules.
    conn().exec(QStringLiteral("update T_Schedule set F_AwokeTime=NULL where F_AwokeBefore=1440"));
    expectNoDrift(QStringLiteral("stored moment overwritten"));
    // Guards the comparisons above from passing only because both selections came out empty.
    EXPECT_FALSE(dueByStoredValue(QDateTime(QDate(2024, 3, 10), QTime(10, 0))).isEmpty());
}

// The poll's statement reads one range of the index, not the user's every record.
TEST_P(ReminderDueTest, ThePollIsAnIndexRange)
{
    const QString poll =
        QStringLiteral("select * from T_Schedule where F_User='张三' and awoke=1 and "
                       "f_AwokeDone=0 and F_AwokeDue<='2024-03-10 10:00:00' order by F_AwokeTime");
    QString plan;
    if (engine() == db::Engine::PostgreSQL) {
        // Sequential scans are turned off so that the planner picks the index even on a tiny
        // table, then reset so later statements on this connection plan normally.
        conn().exec(QStringLiteral("set enable_seqscan to off"));
        QSqlQuery q = conn().query(QStringLiteral("explain ") + poll);
        while (q.next())
            plan += q.value(0).toString() + QLatin1Char('\n');
        conn().exec(QStringLiteral("reset enable_seqscan"));
        // The due bound must appear as an index condition, not as a filter applied after reading
        // every row of the user.
        EXPECT_TRUE(plan.contains(QStringLiteral("ix_schedule_due"))) << plan.toStdString();
        EXPECT_TRUE(plan.contains(QStringLiteral("Index Cond")) &&
                    plan.contains(QStringLiteral("f_awokedue <=")))
            << plan.toStdString();
    } else {
        QSqlQuery q = conn().query(QStringLiteral("explain query plan ") + poll);
        // Column 3 of SQLite's plan rows is the detail text that names the index and its range.
        while (q.next())
            plan += q.value(3).toString() + QLatin1Char('\n');
        EXPECT_TRUE(plan.contains(QStringLiteral("ix_schedule_due")) &&
                    plan.contains(QStringLiteral("F_AwokeDue<?")))
            << plan.toStdString();
    }
}

// A version 7 database gets the stored moment for the reminders it already holds.
TEST_P(ReminderDueTest, MigratesAVersionSevenDatabaseFillingTheDueMoments)
{
    db::ConnectionSettings s = settings();
    // Each engine gets its own database name, derived from the test database with a version
    // suffix.
    s.database += engine() == db::Engine::SQLite ? QStringLiteral(".v7") : QStringLiteral("_v7");
    database::createEmptyDatabase(s);
    {
        db::Connection c;
        QString error;
        ASSERT_TRUE(c.open(s, &error)) << error.toStdString();
        // Stops at version 7, before the stored moment existed, so the rows below are written in
        // the old schema.
        database::migrate(c, 7);
        c.exec(QStringLiteral("insert into Info (company, F_Day) values ('旧公司', 30)"));
        c.exec(QStringLiteral("insert into T_Schedule (CustCode, F_User, Awoke, F_AwokeTime, "
                              "F_AwokeBefore, F_AwokeDone) values (1, '张三', 1, "
                              "'2024-03-10 10:00:40', 30, 0), (2, '张三', 1, NULL, 30, 0)"));
        database::migrate(c);
        EXPECT_EQ(database::schemaVersion(c), database::currentSchemaVersion());
        EXPECT_EQ(database::check(c), QStringList());
        // 10:00:40 with 30 minutes before yields 09:30:00, the moment cut to the minute; the row
        // with a null follow-up must keep a null moment.
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from T_Schedule where "
                                          "F_AwokeDue='2024-03-10 09:30:00'"))
                      .toInt(),
                  1);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from T_Schedule where F_AwokeDue is "
                                          "null"))
                      .toInt(),
                  1);
    }
    database::dropDatabase(s);
}

// Runs every test of this fixture on SQLite and on PostgreSQL.
CRM_ON_BOTH_ENGINES(ReminderDueTest);

} // namespace
