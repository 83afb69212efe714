/*
 * Tests the session protocol that the console and its clients share through the database.
 * ConsoleSession keeps a heartbeat row in T_ServerHeartbeat. checkServerUsers returns 0 when no
 * live console is found, registers the user in T_OnlineUsers and returns 1, or returns 2 when the
 * name already has a live session. The console's count removes silent sessions, and logout or stop
 * ends them. Silence is simulated by age(), which moves stored timestamps back on the database's
 * clock. Two further tests cover simultaneous checks of one name and a database held busy by
 * another writer. A plain table test covers consoleSilentWhileAnswered.
 */
#include "common/OnlineSessions.h"
#include "common/Clock.h"
#include "common/SqlText.h"
#include "tests/support/TestDatabase.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>

using namespace crm;
using namespace crm::sessions;

namespace {

// The console registers under this name; clients may build it from a differently cased version
// (see below).
const QString kConsole = serverTableName(QStringLiteral("BASEKIT"), QStringLiteral("V3.73"));
const ProcessId kOtherPc{QStringLiteral("pc-2"), 4242};

class OnlineSessionsTest : public test::DbTest
{
protected:
    // Moves a timestamp into the past on the database's own clock, as silence would.
    void age(const QString& table, const QString& column, int secs, const QString& where = {})
    {
        // The new value is computed from databaseNow rather than the local clock, so the age in
        // seconds holds against the database's own time; an empty where updates every row.
        const QDateTime then = databaseNow(conn()).addSecs(-secs);
        conn().exec(QStringLiteral("update %1 set %2=%3%4")
                        .arg(table, column, sql::dateTime(then),
                             where.isEmpty() ? QString() : QStringLiteral(" where ") + where));
    }
    int sessionRows(const QString& user)
    {
        // sql::q quotes the user name into the literal.
        return conn()
            .scalar(QStringLiteral("select count(*) from T_OnlineUsers where F_User=%1")
                        .arg(sql::q(user)))
            .toInt();
    }
};

TEST_P(OnlineSessionsTest, NoConsoleRefusesWithoutRegistering)
{
    // With no heartbeat row, the check refuses with 0 and writes no session row.
    EXPECT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三")), 0);
    EXPECT_EQ(sessionRows(QStringLiteral("张三")), 0);
    // onlineUsers reports -1 when no console is running.
    EXPECT_EQ(onlineUsers(conn(), kConsole), -1);
}

TEST_P(OnlineSessionsTest, FirstCheckRegistersLaterChecksSeeTheLiveSession)
{
    ConsoleSession console(conn(), kConsole);
    console.start();
    // The client builds the name from "v3.73.001": names meet without regard to case.
    const QString clientTable = serverTableName(QStringLiteral("BASEKIT"), QStringLiteral("v3"));

    EXPECT_EQ(checkServerUsers(conn(), clientTable, QStringLiteral("张三")), 1);
    // A repeated check from the same process is refused with 2, and so is one from another
    // process.
    EXPECT_EQ(checkServerUsers(conn(), clientTable, QStringLiteral("张三")), 2); // own, timed run
    EXPECT_EQ(checkServerUsers(conn(), clientTable, QStringLiteral("张三"), {}, kOtherPc), 2);
    EXPECT_EQ(checkServerUsers(conn(), clientTable, QStringLiteral("admin")), 1);
    // User names also match without regard to case, so this is refused as a duplicate of the
    // earlier lowercase name.
    EXPECT_EQ(checkServerUsers(conn(), clientTable, QStringLiteral("ADMIN"), {}, kOtherPc), 2);
    EXPECT_EQ(sessionRows(QStringLiteral("张三")), 1);
    // Two sessions remain, one per distinct name; refused checks add no row.
    EXPECT_EQ(console.countOnlineUsers(), 2);
}

TEST_P(OnlineSessionsTest, SilentConsoleCountsAsNotRunningUntilItBeatsAgain)
{
    ConsoleSession console(conn(), kConsole);
    console.start();
    // Two seconds past kConsoleStaleSecs is enough for the console to count as not running.
    age(QStringLiteral("T_ServerHeartbeat"), QStringLiteral("F_Beat"), kConsoleStaleSecs + 2);
    EXPECT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三")), 0);
    EXPECT_EQ(onlineUsers(conn(), kConsole), -1);

    console.beat();
    EXPECT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三")), 1);
}

TEST_P(OnlineSessionsTest, ConsoleBeatRegistersAgainWhenItsRowVanished)
{
    ConsoleSession console(conn(), kConsole);
    console.start();
    // With the heartbeat row gone, beat() must insert it again rather than only update it.
    conn().exec(QStringLiteral("delete from T_ServerHeartbeat"));
    console.beat();
    EXPECT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三")), 1);
}

TEST_P(OnlineSessionsTest, CrashedClientSessionExpiresSoTheNameCanLogInAgain)
{
    ConsoleSession console(conn(), kConsole);
    console.start();
    ASSERT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三"), {}, kOtherPc), 1);

    // Still live: refused, and the refused start does not refresh the crashed client's row.
    age(QStringLiteral("T_OnlineUsers"), QStringLiteral("F_LastBeat"), kSessionStaleSecs - 5);
    // Five seconds short of kSessionStaleSecs, the session is still live.
    EXPECT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三")), 2);
    // Only rows older than 20 seconds are aged further; if the refused check had refreshed the row
    // to now, this update would skip it and the next check would return 2 again.
    age(QStringLiteral("T_OnlineUsers"), QStringLiteral("F_LastBeat"), kSessionStaleSecs + 1,
        QStringLiteral("F_LastBeat<") + sql::dateTime(databaseNow(conn()).addSecs(-20)));

    EXPECT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三")), 1);
    // The expired row is replaced, not duplicated.
    EXPECT_EQ(sessionRows(QStringLiteral("张三")), 1);
}

TEST_P(OnlineSessionsTest, CountExpiresSilentSessionsAndListsTheLiveOnes)
{
    ConsoleSession console(conn(), kConsole);
    console.start();
    // The memo contains a single quote, which tests that it is escaped and read back unchanged.
    for (const char* user : {"甲", "乙", "丙"})
        checkServerUsers(conn(), kConsole, QString::fromUtf8(user), QStringLiteral("备注 'x'"));
    age(QStringLiteral("T_OnlineUsers"), QStringLiteral("F_LastBeat"), kSessionStaleSecs + 1,
        QStringLiteral("F_User='乙'"));
    // 3725 seconds is 1 h 2 min 5 s; the prefix "01:02:0" leaves room for a few seconds of test
    // time.
    age(QStringLiteral("T_OnlineUsers"), QStringLiteral("F_LoginTime"), 3725,
        QStringLiteral("F_User='丙'"));

    // Counting deletes the expired session as well as excluding it.
    EXPECT_EQ(console.countOnlineUsers(), 2);
    EXPECT_EQ(sessionRows(QStringLiteral("乙")), 0);

    const QList<OnlineUser> users = console.onlineUsers();
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].user, QStringLiteral("丙")); // earliest login first
    EXPECT_TRUE(users[0].timeOnline.startsWith(QStringLiteral("01:02:0")))
        << users[0].timeOnline.toStdString();
    EXPECT_EQ(users[0].memo, QStringLiteral("备注 'x'"));
    EXPECT_EQ(users[1].user, QStringLiteral("甲"));
    EXPECT_TRUE(users[1].loginTime.isValid());
}

TEST_P(OnlineSessionsTest, LogoutEndsTheSession)
{
    ConsoleSession console(conn(), kConsole);
    console.start();
    checkServerUsers(conn(), kConsole, QStringLiteral("张三"), {}, kOtherPc);
    logoutUser(conn(), QStringLiteral("张三"));
    EXPECT_EQ(sessionRows(QStringLiteral("张三")), 0);
    EXPECT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三")), 1);
}

TEST_P(OnlineSessionsTest, PublishedCountIsAsOfTheConsolesLastBeat)
{
    ConsoleSession console(conn(), kConsole);
    console.start();
    checkServerUsers(conn(), kConsole, QStringLiteral("甲"));
    // Moving the login 5 seconds back puts it clearly before the beat that follows.
    age(QStringLiteral("T_OnlineUsers"), QStringLiteral("F_LoginTime"), 5);
    console.beat();
    // Registered after the beat: the client adds itself, so the count must not hold it yet.
    ASSERT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("乙")), 1);
    // The client registered after the beat adds itself, so the published count holds only the one
    // session seen at the beat.
    EXPECT_EQ(onlineUsers(conn(), kConsole), 1);
}

TEST_P(OnlineSessionsTest, StoppedConsoleEndsSessionsAndANewConsoleAcceptsThem)
{
    ConsoleSession console(conn(), kConsole);
    console.start();
    checkServerUsers(conn(), kConsole, QStringLiteral("张三"), {}, kOtherPc);
    // stop() deletes the sessions along with the heartbeat.
    console.stop();
    EXPECT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三")), 0);
    EXPECT_EQ(sessionRows(QStringLiteral("张三")), 0);

    ConsoleSession next(conn(), kConsole);
    next.start();
    EXPECT_EQ(checkServerUsers(conn(), kConsole, QStringLiteral("张三")), 1);
}

// Several clients starting at once under one name: exactly one may register it.
TEST_P(OnlineSessionsTest, SimultaneousChecksOfOneNameRegisterItOnce)
{
    ConsoleSession console(conn(), kConsole);
    console.start();
    constexpr int kClients = 4;
    // Three rounds make an occasional lucky ordering less likely to pass.
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> registered{0}, refused{0}, failed{0};
        QSemaphore ready, go;
        QList<QThread*> threads;
        for (int i = 0; i < kClients; ++i) {
            threads << QThread::create([&, i] {
                // Each thread opens its own connection, so the checks race inside the database.
                db::Connection c;
                const bool open = c.open(settings());
                // The ready and go semaphores hold every thread until all have connected, then
                // release them together for the widest overlap.
                ready.release();
                go.acquire();
                try {
                    const int r = open ? checkServerUsers(c, kConsole, QStringLiteral("张三"), {},
                                                          {QStringLiteral("pc"), 100 + i})
                                       : -1;
                    (r == 1 ? registered : r == 2 ? refused : failed)++;
                } catch (const db::DbError&) {
                    // A DbError counts as a failure; the test expects none, so contention must end
                    // in a 1 or a 2.
                    failed++;
                }
            });
            threads.last()->start();
        }
        ready.acquire(kClients);
        go.release(kClients);
        for (QThread* t : threads) {
            t->wait();
            // Each thread is joined before it is deleted.
            delete t;
        }
        EXPECT_EQ(registered.load(), 1) << "round " << round;
        EXPECT_EQ(refused.load(), kClients - 1);
        EXPECT_EQ(failed.load(), 0);
        EXPECT_EQ(sessionRows(QStringLiteral("张三")), 1);
        // Logging out clears the name for the next round.
        logoutUser(conn(), QStringLiteral("张三"));
    }
}

// Another program writes for a long while: the console's beats wait behind its lock like the
// client's checks, so a beat that went stale meanwhile says nothing about the console. One
// that stays silent while the database answers does.
TEST_P(OnlineSessionsTest, ABeatStaleBehindABusyDatabaseIsNotTakenForNoConsole)
{
    // Restore resets the clock on every exit path, including an early return from a failed ASSERT.
    FixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    Clock::setInstance(&clock);
    struct Restore
    {
        ~Restore() { Clock::setInstance(nullptr); }
    } restore;
    ConsoleSession console(conn(), kConsole);
    console.start();
    db::Connection client;
    ASSERT_TRUE(client.open(settings()));
    auto check = [&] { return checkServerUsers(client, kConsole, QStringLiteral("张三")); };
    ASSERT_EQ(check(), 1);

    db::Connection writer;
    ASSERT_TRUE(writer.open(settings()));
    if (engine() == db::Engine::SQLite) {
        // On SQLite, begin immediate takes the write lock; on PostgreSQL, an access exclusive lock
        // blocks even reads of T_OnlineUsers.
        writer.exec(QStringLiteral("begin immediate"));
    } else {
        writer.exec(QStringLiteral("begin"));
        writer.exec(QStringLiteral("lock table T_OnlineUsers in access exclusive mode"));
    }
    for (int refused = 0; refused < 2; ++refused) {
        clock.advanceSecs(5);
        // While the writer holds the lock, each check fails with DbError; two such checks span 10
        // seconds of fixed clock.
        EXPECT_THROW(check(), db::DbError);
    }
    writer.exec(QStringLiteral("rollback"));

    // The database answers again before the console's waiting beat got through.
    int silentSecs = 15;
    clock.advanceSecs(5);
    // The beat is now 15 seconds old, but the client was just kept waiting, so the check still
    // sees a console and refuses with 2.
    age(QStringLiteral("T_ServerHeartbeat"), QStringLiteral("F_Beat"), silentSecs);
    EXPECT_EQ(check(), 2);

    int answeredSecs = 0;
    int result = 2;
    // Each step adds 5 seconds of silence while the database answers; the loop stops at 0 or after
    // 30 seconds.
    while (result != 0 && answeredSecs < 30) {
        clock.advanceSecs(5);
        answeredSecs += 5;
        silentSecs += 5;
        age(QStringLiteral("T_ServerHeartbeat"), QStringLiteral("F_Beat"), silentSecs);
        result = check();
    }
    EXPECT_EQ(result, 0) << "a console silent while the database answers is not running";
    // The console is declared gone only after answered silence exceeds kConsoleStaleSecs.
    EXPECT_GT(answeredSecs, kConsoleStaleSecs);
}

CRM_ON_BOTH_ENGINES(OnlineSessionsTest);

TEST(ConsoleSilence, OnlyABeatStaleWhileTheDatabaseAnsweredMeansNoConsole)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    // A write every 5 s: all answered at once, or the last 20 s kept waiting.
    db::AnswerLog prompt, busy;
    // Twelve writes, 60 down to 5 seconds ago; in busy, the ones at 20 seconds and newer are
    // marked as kept waiting.
    for (int s = 60; s > 0; s -= 5) {
        prompt.note(now.addSecs(-s), false);
        busy.note(now.addSecs(-s), s <= 20);
    }
    const struct
    {
        const char* what;
        const db::AnswerLog& log;
        qint64 beatAgeSecs;
        bool keptWaitingNow;
        bool silent;
    } cases[] = {
        {"stale while every write was answered", prompt, kConsoleStaleSecs + 2, false, true},
        {"fresh enough", prompt, kConsoleStaleSecs, false, false},
        {"the check itself was kept waiting", prompt, 60, true, false},
        {"stale by less than the client was kept waiting", busy, 25, false, false},
        {"silent long before the busy spell", busy, 60, false, true},
    };
    // For example, case four has a 25-second-old beat, but the last 20 seconds were busy, so the
    // console is not called silent.
    for (const auto& c : cases)
        EXPECT_EQ(consoleSilentWhileAnswered(c.log, now, c.beatAgeSecs, c.keptWaitingNow), c.silent)
            << c.what;
}

} // namespace
