/*
 * Checks that the server console, both as a window and headless, keeps writing its heartbeat and
 * stays findable by logging-in clients while the customer release job is held up, and that each
 * shows or logs the job's state. The fixture gives each test a scratch folder, its own XDG config
 * home, a Config.ini with AutoBak set to 1, and a second client connection that is used to hold
 * the job and to read the heartbeat by the database's clock. hold() must come before the job is
 * run and letGo() ends the hold; TearDown lets go of anything still held.
 */
#include "common/OnlineSessions.h"
#include "common/SqlText.h"
#include "server/HeadlessConsole.h"
#include "server/ReleaseJob.h"
#include "server/ServerConstants.h"
#include "server/TFrm_Connect.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace crm;

namespace {

// The release job held up while the console goes on: on PostgreSQL by a client's lock on
// Custom; on SQLite, where a held write lock would hold the heartbeat's write as well (writers
// take turns there), by the job waiting before it starts.
class ConsoleJobsTest : public test::DbTest
{
protected:
    // The folder is named after the test with '/' turned into '-', and XDG_CONFIG_HOME is pointed
    // inside it until TearDown restores the old value.
    void SetUp() override
    {
        DbTest::SetUp();
        QString name =
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_dir = test::scratchDir() + QStringLiteral("/jobs-") +
                name.replace(QLatin1Char('/'), QLatin1Char('-'));
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
        m_oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (m_dir + QStringLiteral("/xdg")).toUtf8());
        m_config = IniFile(m_dir + QStringLiteral("/Config.ini"));
        m_config.writeInteger(QStringLiteral("other"), QStringLiteral("AutoBak"), 1);
        ASSERT_TRUE(m_client.open(settings()));
    }
    void TearDown() override
    {
        // Clears the hold first so that a job still sleeping in its loop can finish; the rollback
        // runs only when hold() took the lock.
        m_held = false;
        if (m_client.isOpen() && m_locked)
            m_client.rollback();
        m_client.close();
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
        DbTest::TearDown();
    }

    bool pg() const { return engine() == db::Engine::PostgreSQL; }

    // The job the consoles run: the real release job, started only once the hold is let go.
    server::JobRunner::Job heldReleaseJob()
    {
        // Runs on the runner's thread and reads m_held there, hence the atomic; on PostgreSQL it
        // does not sleep but is blocked by the client's lock on Custom.
        return [this](db::Connection& c) {
            while (m_held && !pg())
                QThread::msleep(20);
            return QString::number(server::releaseNeglectedCustomers(c));
        };
    }
    void hold()
    {
        m_held = true;
        // Only PostgreSQL takes the table lock, inside a transaction that letGo() rolls back.
        if (pg()) {
            m_client.begin();
            m_client.exec(QStringLiteral("lock table Custom in access exclusive mode"));
            m_locked = true;
        }
    }
    void letGo()
    {
        m_held = false;
        if (m_locked)
            m_client.rollback();
        m_locked = false;
    }
    // Seconds since the console's last beat, by the database's clock.
    double beatAge()
    {
        // Database local time minus the newest F_Beat, in seconds: epoch extraction on PostgreSQL,
        // a Julian day difference times 86400 on SQLite.
        return m_client
            .scalar(pg() ? QStringLiteral("select extract(epoch from localtimestamp - max(F_Beat)) "
                                          "from T_ServerHeartbeat")
                         : QStringLiteral("select (julianday('now','localtime') - "
                                          "julianday(max(F_Beat))) * 86400 from T_ServerHeartbeat"))
            .toDouble();
    }
    // Waits while the job is held until the heartbeat has been written again seconds later
    // than now, checking its age at every look.
    void expectBeatsWhileHeld(const std::function<bool()>& jobRunning, int seconds)
    {
        // The database's current time to whole seconds; the query below counts beats written at
        // least seconds after it, for example since plus 3 s.
        const QString since =
            m_client
                .scalar(pg() ? QStringLiteral("select cast(localtimestamp(0) as text)")
                             : QStringLiteral("select datetime('now','localtime')"))
                .toString();
        const QString later =
            pg() ? QStringLiteral("select count(*) from T_ServerHeartbeat where F_Beat >= "
                                  "cast(%1 as timestamp) + interval '%2 seconds'")
                 : QStringLiteral("select count(*) from T_ServerHeartbeat where F_Beat >= "
                                  "datetime(%1, '+%2 seconds')");
        double oldest = 0;
        // Polls for up to 30 s, keeping the largest age seen, so the beat must never be stale at
        // any look and the job must still be running once the later beat appears.
        const bool beaten = QTest::qWaitFor(
            [&] {
                oldest = qMax(oldest, beatAge());
                return m_client.scalar(later.arg(sql::q(since), QString::number(seconds))).toInt() >
                       0;
            },
            30000);
        EXPECT_TRUE(beaten) << "no beat while the release job was held";
        EXPECT_LT(oldest, sessions::kConsoleStaleSecs) << "the heartbeat went stale";
        EXPECT_TRUE(jobRunning()) << "the job was not held up";
        // A client that logs in meanwhile finds the console running.
        EXPECT_NE(sessions::checkServerUsers(m_client, server::consoleName(),
                                             QStringLiteral("张三"), {},
                                             {QStringLiteral("client-pc"), 77}),
                  0);
    }

    QString m_dir;
    QByteArray m_oldXdg;
    IniFile m_config;
    db::Connection m_client;
    std::atomic_bool m_held{false};
    bool m_locked = false;
    test::ScriptedPorts m_ports;
};

TEST_P(ConsoleJobsTest, TheWindowBeatsWhileTheReleaseJobIsHeldAndSaysSo)
{
    server::TFrm_Connect window(conn(), m_config, m_dir);
    // The window runs a release job on start; that one must finish before the held job is swapped
    // in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isReleaseRunning(); }, 30000));
    auto* jobState = window.findChild<QLabel*>(QStringLiteral("Lbl_JobState"));
    ASSERT_NE(jobState, nullptr);
    EXPECT_TRUE(jobState->text().startsWith(QStringLiteral("释放客户完成")))
        << jobState->text().toStdString();

    window.releaseRunner().setSlowAfterMs(200);
    // The held job replaces the real one and hold() comes before the run, so the job starts
    // blocked.
    window.setReleaseJob(heldReleaseJob());
    hold();
    window.runReleaseJob();
    ASSERT_TRUE(window.isReleaseRunning());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return jobState->text().startsWith(QStringLiteral("正在释放客户")); }, 10000))
        << jobState->text().toStdString();
    expectBeatsWhileHeld([&] { return window.isReleaseRunning(); }, 3);

    letGo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isReleaseRunning(); }, 30000));
    EXPECT_TRUE(jobState->text().startsWith(QStringLiteral("释放客户完成")))
        << jobState->text().toStdString();
    // No port window was shown during the run.
    EXPECT_TRUE(m_ports.shown.empty());
}

TEST_P(ConsoleJobsTest, TheHeadlessConsoleBeatsWhileTheReleaseJobIsHeldAndLogsIt)
{
    QStringList log;
    // Each console line is collected so the test can search the log.
    server::HeadlessConsole console(conn(), m_config, m_dir,
                                    [&log](const QString& line) { log << line; });
    console.releaseRunner().setSlowAfterMs(200);
    console.setReleaseJob(heldReleaseJob());
    hold();
    console.start();
    ASSERT_TRUE(console.isReleaseRunning());
    expectBeatsWhileHeld([&] { return console.isReleaseRunning(); }, 3);
    EXPECT_FALSE(log.filter(QStringLiteral("释放客户仍在进行")).isEmpty())
        << log.join('\n').toStdString();

    letGo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !console.isReleaseRunning(); }, 30000));
    EXPECT_FALSE(log.filter(QStringLiteral("释放客户: ")).isEmpty())
        << log.join('\n').toStdString();
    // Stops the console before the log list and the fixture go away.
    console.stop();
}

CRM_ON_BOTH_ENGINES(ConsoleJobsTest);

} // namespace
