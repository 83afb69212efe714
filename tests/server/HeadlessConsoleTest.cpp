/*
 * Tests the console that runs without a window. start() lets a client check report a live console
 * and register, beat() keeps it live, and stop() deletes the heartbeat row so clients see no
 * console; stop() may run twice. It also tests finding another live console and the daily backup.
 * The fixture gives each engine its own scratch directory with a Config.ini and installs a fixed
 * clock. The console is built lazily on the first console() call, so a test can write
 * configuration before the console reads it.
 */
#include "server/HeadlessConsole.h"
#include "common/Clock.h"
#include "common/OnlineSessions.h"
#include "common/SqlText.h"
#include "server/ServerConstants.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QSignalSpy>

#include <memory>

using namespace crm;
using server::HeadlessConsole;

namespace {

// Every client check passes this same host and process id, so repeated checks count as one client
// coming back.
const sessions::ProcessId kClientPc{QStringLiteral("client-pc"), 77};

class HeadlessConsoleTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The engine value is part of the directory name, so runs on the two engines never share a
        // Config.ini or Backup folder; leftovers from an earlier run are removed first.
        m_dir = test::scratchDir() + QStringLiteral("/headless-") + QString::number(int(engine()));
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
        m_config = IniFile(m_dir + QStringLiteral("/Config.ini"));
        Clock::setInstance(&m_clock);
    }
    void TearDown() override
    {
        // The console is destroyed first, while the fixed clock is still installed and the
        // connection is still open.
        m_console.reset();
        Clock::setInstance(nullptr);
        DbTest::TearDown();
    }
    HeadlessConsole& console()
    {
        if (!m_console)
            m_console = std::make_unique<HeadlessConsole>(
                conn(), m_config, m_dir, [this](const QString& line) { m_log << line; });
        return *m_console;
    }
    int clientCheck()
    {
        // Returns 0 when no live console is found, 1 when it registers a new session, and 2 when
        // the name already has a live session.
        return sessions::checkServerUsers(
            conn(), sessions::serverTableName(server::industryCode(), QStringLiteral("v3")),
            QStringLiteral("张三"), {}, kClientPc);
    }
    QStringList backups()
    {
        // Lists only the files inside Backup, so an empty or missing folder yields an empty list.
        return QDir(m_dir + QStringLiteral("/Backup"))
            .entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    QString m_dir;
    IniFile m_config;
    QStringList m_log;
    // 23:00:30 lies in the 23:00 minute that the backup test configures as BakTime.
    FixedClock m_clock{QDateTime(QDate(2024, 6, 17), QTime(23, 0, 30))}; // a Monday
    std::unique_ptr<HeadlessConsole> m_console;
};

} // namespace

// Without a window the console keeps clients logged in, and once it stops they see none.
TEST_P(HeadlessConsoleTest, BeatsForTheClientsAndStopsCleanly)
{
    EXPECT_EQ(clientCheck(), 0);
    console().start();
    EXPECT_EQ(clientCheck(), 1);
    console().beat();
    EXPECT_EQ(clientCheck(), 2); // the same client again: its session is alive
    EXPECT_TRUE(QDir(m_dir + QStringLiteral("/Backup")).exists());

    console().stop();
    console().stop(); // a second stop (signal, then destructor) changes nothing
    // stop() removes the console's heartbeat row, which is why the client check below finds no
    // console.
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from T_ServerHeartbeat")).toInt(), 0);
    EXPECT_EQ(clientCheck(), 0);
}

// A second console is refused, naming the first one's host, process and start time; its own
// process, or a console that went silent, is no reason to refuse.
TEST_P(HeadlessConsoleTest, AnotherLiveConsoleIsFoundWithItsHostAndStartTime)
{
    const sessions::ProcessId other{QStringLiteral("db-server"), 4242};
    sessions::ConsoleSession first(conn(), server::consoleName(), other);
    first.start();
    const auto found = server::otherLiveConsole(conn());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->host, QStringLiteral("db-server"));
    EXPECT_EQ(found->pid, 4242);
    // startedAt is compared with the database's clock and allowed 5 seconds of drift.
    EXPECT_LE(qAbs(found->startedAt.secsTo(sessions::databaseNow(conn()))), 5);
    const QString message = server::otherConsoleMessage(*found);
    EXPECT_TRUE(message.contains(QStringLiteral("db-server"))) << message.toStdString();
    EXPECT_TRUE(message.contains(found->startedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));

    // Passing the console's own process id excludes it from the search.
    EXPECT_FALSE(server::otherLiveConsole(conn(), other).has_value()); // itself
    // Moves the beat 60 seconds into the past, so the console counts as silent.
    conn().exec(QStringLiteral("update T_ServerHeartbeat set F_Beat=%1")
                    .arg(sql::dateTime(sessions::databaseNow(conn()).addSecs(-60))));
    EXPECT_FALSE(server::otherLiveConsole(conn()).has_value()); // gone silent
}

TEST_P(HeadlessConsoleTest, TheDailyBackupRunsInItsMinuteUnlessSwitchedOff)
{
    m_config.writeString(QStringLiteral("other"), QStringLiteral("BakTime"),
                         QStringLiteral("2020-01-01 23:00:00"));
    console().start();
    // The spy is attached before checkBackup, so a fast finish is not missed; the backup finishes
    // later, and the test waits up to 120 seconds.
    QSignalSpy done(&console(), &HeadlessConsole::backupFinished);
    console().checkBackup();
    ASSERT_TRUE(done.wait(120000));
    // The signal's first argument is success, and the second is a message printed on failure.
    EXPECT_TRUE(done.at(0).at(0).toBool()) << done.at(0).at(1).toString().toStdString();
    EXPECT_EQ(backups(), QStringList{QStringLiteral("Crm1.bak")});
    console().checkBackup(); // the same minute again: not twice
    EXPECT_FALSE(console().isBackupRunning());

    // A fresh console is built below, so it reads AutoBak=1 from the configuration; the test
    // expects that value to switch the backup off.
    m_console.reset();
    QDir(m_dir + QStringLiteral("/Backup")).removeRecursively();
    m_config.writeInteger(QStringLiteral("other"), QStringLiteral("AutoBak"), 1);
    console().start();
    console().checkBackup();
    EXPECT_FALSE(console().isBackupRunning());
    EXPECT_EQ(backups(), QStringList{});
}

// Runs every TEST_P above once on each database engine.
CRM_ON_BOTH_ENGINES(HeadlessConsoleTest);
