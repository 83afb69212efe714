/*
 * Tests the client's online heartbeat, its reminder poll and the main frame's reaction to a lost
 * database connection, each on both engines. In Heartbeat, OnlineHeartbeat runs on the client's
 * own connection while the fixture's connection plays the console through
 * sessions::ConsoleSession, and holdWriteLock opens a third connection that blocks writers.
 * Reminders drives ReminderPoll with a label and a hidden action owned by a plain widget, and
 * counts list openings through setListOpener. LostConnection uses the whole frame and checks that,
 * whichever of the reminder poll and the heartbeat notices the loss first, the user sees one
 * message and every timer stops.
 */
#include "client/core/BuildInfo.h"
#include "client/core/SessionContext.h"
#include "client/core/Termination.h"
#include "client/main/OnlineHeartbeat.h"
#include "client/main/ReminderPoll.h"
#include "client/main/TFrm_Main.h"
#include "common/OnlineSessions.h"
#include "common/SqlText.h"
#include "tests/client/support/FrameTest.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QWidget>

#include <memory>

using namespace crm;
using namespace crm::client;

namespace {

// The console and the client build their table names from arguments that differ only in letter
// case, and the tests expect the heartbeat to find the console all the same.
const QString kConsole = sessions::serverTableName("EXPOKIT", "V3");
const QString kClientTable = sessions::serverTableName("EXPOKIT", "v3");
// A process on another host, used to log the same user name in from a second machine.
const sessions::ProcessId kElsewhere{"other-host", 4242};

// The heartbeat alone, on the client's own connection, against a console on the test's.
class Heartbeat : public test::ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // The fixed clock is installed before anything reads the time, and TearDown removes it
        // only after the heartbeat and data are gone, so the static instance never outlives the
        // fixture's clock.
        Clock::setInstance(&clock);
        data = connectedData();
        session.userName = "Admin";
        console = std::make_unique<sessions::ConsoleSession>(conn(), kConsole);
        console->start();
        beat = std::make_unique<OnlineHeartbeat>(data->connection(), session, kClientTable, &owner);
        QObject::connect(beat.get(), &OnlineHeartbeat::onlineText,
                         [this](const QString& t) { panel = t; });
    }
    void TearDown() override
    {
        // The heartbeat goes first because it uses data's connection; the lock-holding connection
        // goes before data, and the clock is cleared last.
        beat.reset();
        other.reset();
        data.reset();
        Clock::setInstance(nullptr);
        ClientTest::TearDown();
    }

    // Another client in the middle of a long write: SQLite knows only one writer at a time;
    // on PostgreSQL the session table is locked.
    void holdWriteLock()
    {
        other = std::make_unique<db::Connection>();
        ASSERT_TRUE(other->open(settings()));
        if (engine() == db::Engine::SQLite) {
            // "begin immediate" takes SQLite's write lock at once, so every write from the
            // client's connection waits or fails until the rollback.
            other->exec("begin immediate");
        } else {
            other->exec("begin");
            // Access exclusive mode blocks even reads of the session table until the rollback.
            other->exec("lock table T_OnlineUsers in access exclusive mode");
        }
    }
    void releaseWriteLock() { other->exec("rollback"); }
    // Moves the console's last beat into the past on the database's own clock.
    void silenceConsole(int secs)
    {
        // The time comes from the database rather than the fixed test clock, so the beat really
        // lies that many seconds behind the time the database compares it with.
        const QDateTime then = sessions::databaseNow(conn()).addSecs(-secs);
        conn().exec("update T_ServerHeartbeat set F_Beat=" + sql::dateTime(then));
    }

    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    std::unique_ptr<TFrm_Data> data;
    SessionContext session;
    QWidget owner;
    std::unique_ptr<sessions::ConsoleSession> console;
    std::unique_ptr<OnlineHeartbeat> beat;
    std::unique_ptr<db::Connection> other;
    QString panel;
};

TEST_P(Heartbeat, ALockedDatabaseIsAskedAgainOnlyAnOldConsoleBeatEndsTheProgram)
{
    beat->start();
    ASSERT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(panel, "在线人数:1");

    holdWriteLock();
    panel.clear();
    // A beat against the lock must fail quietly: no message, no termination, the timer still runs,
    // registration from start() is kept and the panel text is not touched.
    beat->beat();
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_FALSE(terminationRequested());
    EXPECT_TRUE(beat->timer().isActive()); // the next beat asks again
    EXPECT_TRUE(beat->isRegistered());
    EXPECT_TRUE(panel.isEmpty());

    releaseWriteLock();
    beat->beat();
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_FALSE(panel.isEmpty());

    // A console silent for longer than its limit is the one thing that means no console.
    silenceConsole(sessions::kConsoleStaleSecs + 2);
    beat->beat();
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].text, "服务器没有运行，请稍后再打开软件！");
    EXPECT_EQ(ports.shown[0].caption, appTitle());
    EXPECT_TRUE(terminationRequested());
    EXPECT_FALSE(beat->timer().isActive());
}

TEST_P(Heartbeat, AFirstBeatLeftUnansweredStillRefusesANameOnlineElsewhere)
{
    holdWriteLock();
    // Starting while the lock is held leaves the client unregistered but shows no message.
    beat->start();
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_FALSE(beat->isRegistered());
    releaseWriteLock();

    // Meanwhile the name logs in on another machine: it is not this program's session.
    ASSERT_EQ(sessions::checkServerUsers(conn(), kClientTable, "Admin", {}, kElsewhere), 1);
    beat->beat();
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].text, "当前工号已经有用户登录在线，请确认后重试！");
    EXPECT_TRUE(terminationRequested());
    beat->logout(); // the refused program ends; the other session stays
    // Logging out the refused program must not remove the other host's session; the same check now
    // answers 2.
    EXPECT_EQ(sessions::checkServerUsers(conn(), kClientTable, "Admin", {}, kElsewhere), 2);
}

TEST_P(Heartbeat, TheLockWaitOfTheConnectionIsKeptForEverythingElse)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "PostgreSQL bounds the wait inside the check's own transaction";
    const int before = data->connection().busyTimeout();
    // The connection must start above the heartbeat's short lock wait, or the check below could
    // not tell whether start() changed it.
    ASSERT_GT(before, sessions::kClientLockWaitMs);
    beat->start();
    EXPECT_EQ(data->connection().busyTimeout(), before);
}

CRM_ON_BOTH_ENGINES(Heartbeat);

// The reminder poll alone: a panel and its text as the tool bar holds them.
class Reminders : public test::ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        Clock::setInstance(&clock);
        data = connectedData();
        session.userName = "Admin";
        // The bar owns the label and the action; the action starts hidden, so its visibility shows
        // only what the poll decided.
        text = new QLabel(&bar);
        panel = new QAction(&bar);
        panel->setVisible(false);
        poll = std::make_unique<ReminderPoll>(data->connection(), data->config(), session, panel,
                                              text, &bar);
        // The opener only counts calls, so no list window is made.
        poll->setListOpener([this] { ++listsOpened; });
        poll->prepare();
    }
    void TearDown() override
    {
        poll.reset();
        data.reset();
        Clock::setInstance(nullptr);
        ClientTest::TearDown();
    }
    // Inserts an unfinished reminder set for the given time with a warning "before" minutes ahead;
    // at 10:00, a reminder at 10:10 with 10 minutes of warning is due now.
    void insertReminder(const QDateTime& at, int before)
    {
        conn().exec(QString("insert into T_Schedule (CustCode, Subject, F_User, Awoke, AwokeDate, "
                            "F_AwokeTime, F_AwokeBefore, F_AwokeDone) values (1, '回访', 'Admin', "
                            "1, %1, %2, %3, 0)")
                        .arg(sql::date(at.date()), sql::dateTime(at), sql::num(qint64(before))));
    }
    bool textShown() const
    {
        // A red label counts as shown; blink changes the colour.
        return text->palette().color(QPalette::WindowText) == QColor(Qt::red);
    }

    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    std::unique_ptr<TFrm_Data> data;
    SessionContext session;
    QWidget bar;
    QLabel* text = nullptr;
    QAction* panel = nullptr;
    std::unique_ptr<ReminderPoll> poll;
    int listsOpened = 0;
};

TEST_P(Reminders, ADueReminderShowsAndBlinksUntilItIsDone)
{
    insertReminder(clock.now().addSecs(10 * 60), 10);
    poll->start();
    EXPECT_TRUE(poll->pollTimer().isActive());
    poll->poll();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(text->text(), "您有 1 条提醒未处理");
    // The "awoke" setting under "other" is not 1 here, so no list opens.
    EXPECT_EQ(listsOpened, 0); // other/awoke is not 1

    // Red on three ticks of four, hidden on the fourth.
    QList<bool> shown;
    for (int i = 0; i < 8; ++i) {
        poll->blink();
        shown << textShown();
    }
    EXPECT_EQ(shown, (QList<bool>{true, true, true, false, true, true, true, false}));
    EXPECT_TRUE(poll->blinkTimer().isActive());

    conn().exec("update T_Schedule set F_AwokeDone=1");
    poll->poll();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(poll->blinkTimer().isActive());
    // The poll timer keeps running after blinking stops, so later reminders are still found.
    EXPECT_TRUE(poll->pollTimer().isActive());
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
}

TEST_P(Reminders, TheListOpensWhenTheCountGrowsWithTheAwokeSetting)
{
    // With awoke set to 1, a list opens each time the count grows: the first poll goes from 0 to 1
    // and opens one, the second sees the same count and doesn't, and the reminder at 10:05 with 5
    // minutes of warning, due now, opens the second.
    data->config().writeInteger("other", "awoke", 1);
    insertReminder(clock.now(), 0);
    poll->poll();
    poll->poll();
    EXPECT_EQ(listsOpened, 1);
    insertReminder(clock.now().addSecs(5 * 60), 5);
    poll->poll();
    EXPECT_EQ(listsOpened, 2);
    EXPECT_EQ(text->text(), "您有 2 条提醒未处理");
}

TEST_P(Reminders, ATickThatFindsNothingNewReadsNoRows)
{
    int reads = 0;
    // Every re-read of the reminders dataset counts once.
    QObject::connect(&poll->reminders(), &db::Dataset::afterOpen, [&] { ++reads; });
    insertReminder(clock.now(), 0);
    poll->poll();
    EXPECT_EQ(reads, 1);
    poll->poll(); // the same reminders are due
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(text->text(), "您有 1 条提醒未处理");

    // A reminder falls due, one is done, a minute passes: each reads the list again.
    insertReminder(clock.now().addSecs(-60), 0);
    poll->poll();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(text->text(), "您有 2 条提醒未处理");
    conn().exec("update T_Schedule set F_AwokeDone=1 where ScheduleID=(select min(ScheduleID) "
                "from T_Schedule)");
    poll->poll();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(text->text(), "您有 1 条提醒未处理");
    // The clock crosses into the next minute, so the list is read again although no row changed.
    clock.advanceSecs(61);
    poll->poll();
    EXPECT_EQ(reads, 4);
}

TEST_P(Reminders, NothingIsAskedOrShownOnceTheProgramEnds)
{
    insertReminder(clock.now(), 0);
    poll->start();
    // Termination is requested before the poll, which must then show nothing and stop both timers.
    requestTermination();
    poll->poll();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(poll->pollTimer().isActive());
    EXPECT_FALSE(poll->blinkTimer().isActive());
}

CRM_ON_BOTH_ENGINES(Reminders);

// The whole frame when its connection goes (a restore, a database restart).
class LostConnection : public test::FrameTest
{
protected:
    enum class Loss { Closed, DroppedByServer };
    void lose(Loss how)
    {
        if (how == Loss::Closed) {
            data->connection().close();
            return;
        }
        // The client connection's own server process is ended from the test's connection.
        const QString pid = data->connection().scalar("select pg_backend_pid()").toString();
        conn().exec("select pg_terminate_backend(" + pid + ")");
        // The backend ends a moment after the signal.
        QElapsedTimer waited;
        waited.start();
        // Polls every 5 ms, up to 10 seconds, until the backend has gone, so the frame meets a
        // dead connection rather than one still closing.
        while (conn().scalar("select count(*) from pg_stat_activity where pid=" + pid).toInt() >
                   0 &&
               waited.elapsed() < 10000)
            QThread::msleep(5);
    }
    void expectToldOnce(Loss how)
    {
        // A due reminder makes the blink timer run, so the loss must also stop it; messages shown
        // while opening are cleared.
        insertDueReminder();
        open();
        main->pollReminders();
        ASSERT_TRUE(main->blinkTimer().isActive());
        ports.shown.clear();

        lose(how);
        // Whichever of them notices first, the other one stays quiet.
        main->pollReminders();
        main->runHeartbeat();
        main->pollReminders();
        ASSERT_EQ(ports.shown.size(), 1u) << ports.texts().join('\n').toStdString();
        EXPECT_EQ(ports.shown[0].text, "与数据库的连接已断开，请稍后再打开软件！");
        EXPECT_EQ(ports.shown[0].caption, appTitle());
        EXPECT_TRUE(terminationRequested());
        EXPECT_FALSE(main->heartbeatTimer().isActive());
        EXPECT_FALSE(main->reminderTimer().isActive());
        EXPECT_FALSE(main->blinkTimer().isActive());
    }
    void insertDueReminder()
    {
        conn().exec(QString("insert into T_Schedule (CustCode, Subject, F_User, Awoke, AwokeDate, "
                            "F_AwokeTime, F_AwokeBefore, F_AwokeDone) values (1, '回访', 'Admin', "
                            "1, %1, %2, 0, 0)")
                        .arg(sql::date(clock.now().date()), sql::dateTime(clock.now())));
    }
};

TEST_P(LostConnection, EveryTimerStopsAndTheUserIsToldOnce)
{
    expectToldOnce(Loss::Closed);
}

TEST_P(LostConnection, DroppedByTheServerIsToldTheSameWay)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server to drop the connection";
    expectToldOnce(Loss::DroppedByServer);
}

TEST_P(LostConnection, NoConsoleStopsTheReminderPollBeforeItsMessage)
{
    insertDueReminder();
    open();
    main->pollReminders();
    ports.shown.clear();
    // With the console stopped, the heartbeat's "no server" message must come with the reminder
    // and blink timers already stopped.
    console->stop();
    main->runHeartbeat();
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].text, "服务器没有运行，请稍后再打开软件！");
    EXPECT_FALSE(main->reminderTimer().isActive());
    EXPECT_FALSE(main->blinkTimer().isActive());
    EXPECT_FALSE(main->heartbeatTimer().isActive());
}

CRM_ON_BOTH_ENGINES(LostConnection);

} // namespace
