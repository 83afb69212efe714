/*
 * Drives the server console window through its visible controls against a real database, with
 * message boxes, dialogs and file choices answered from queues that each test fills first. The
 * fixture builds the window lazily, so a test writes Config.ini, sets the fixed clock or inserts
 * rows, then calls window(). Resetting m_window ends that console, and the next call starts a
 * fresh one. check() plays a client logging in, and its result shows whether the console's
 * heartbeat is seen. Backup and restore run on a worker, so tests wait on isBackupRunning,
 * backupFinished or endRequested rather than expecting results when a click returns.
 */
#include "server/TFrm_Connect.h"
#include "common/Backup.h"
#include "common/Clock.h"
#include "common/DbConfig.h"
#include "common/OnlineSessions.h"
#include "common/SqlText.h"
#include "database/AppRole.h"
#include "server/Autostart.h"
#include "server/ServerConstants.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/support/TestDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimeEdit>

#include <memory>

using namespace crm;
using server::TFrm_Connect;

namespace {

// The host name and process number that every simulated client login in check() reports.
const sessions::ProcessId kClientPc{QStringLiteral("client-pc"), 77};

// Trace of the second case: the path is wrapped in double quotes. Each double quote, dollar and
// backtick gains a backslash that is itself doubled, a backslash becomes four, and a percent sign
// is doubled. So each character is escaped once for the quoting and once more for the string
// value.
TEST(Autostart, ExecValueQuotesAndEscapesThePath)
{
    EXPECT_EQ(server::autostart::execValue(QStringLiteral("/opt/crm/crmserver")),
              QStringLiteral("\"/opt/crm/crmserver\""));
    EXPECT_EQ(server::autostart::execValue(QStringLiteral("/my apps/a\"b$c`d\\e%f")),
              QStringLiteral("\"/my apps/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f\""));
}

class TFrm_ConnectTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        QString name =
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A parameterised test's name carries a slash before its parameter, so the slash is
        // replaced to keep one scratch folder per test and engine.
        m_dir = test::scratchDir() + QStringLiteral("/console-") +
                name.replace(QLatin1Char('/'), QLatin1Char('-'));
        // Starts from an empty folder, so backups, the config and the autostart entry from an
        // earlier run cannot leak into this one.
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
        // The autostart entry goes below the test's own folder, never the real home.
        m_oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (m_dir + QStringLiteral("/xdg")).toUtf8());
        // The console reads and writes this file; savedConfig() reopens the same path to see what
        // reached disk.
        m_config = IniFile(m_dir + QStringLiteral("/Config.ini"));
        // From here on the console's time comes from m_clock, which is how the backup tests pick
        // the minute and weekday.
        Clock::setInstance(&m_clock);
    }
    void TearDown() override
    {
        // The console is destroyed first, while the clock, the ports and the scratch XDG folder
        // are still in place, so its workers stop before anything they use is undone.
        m_window.reset();
        Clock::setInstance(nullptr);
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
        DbTest::TearDown();
    }

    TFrm_Connect& window()
    {
        // Built on first use, not in SetUp, so a test can write Config.ini, set the clock or
        // insert rows before the console starts; m_window.reset() makes the next call start a new
        // console.
        if (!m_window)
            m_window = std::make_unique<TFrm_Connect>(conn(), m_config, m_dir);
        return *m_window;
    }
    template <class T> T* control(const char* name)
    {
        T* w = window().findChild<T*>(QString::fromLatin1(name));
        // A missing child fails the test with the object name, but the null pointer is still
        // returned to the caller.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    IniFile savedConfig()
    {
        // A fresh IniFile on the same path, so the checks read what was written to disk and not
        // m_config's memory.
        IniFile f(m_dir + QStringLiteral("/Config.ini"));
        f.load();
        return f;
    }
    int check(const QString& user)
    {
        // The tests read a result of 1 as the console's heartbeat being seen and 0 as its absence,
        // as in the closing test.
        const QString table =
            sessions::serverTableName(server::industryCode(), QStringLiteral("v3.73.001"));
        return sessions::checkServerUsers(conn(), table, user, {}, kClientPc);
    }
    // Waits for the daily backup that checkBackup() started; false when none was started.
    bool finishBackup()
    {
        // With no backup started there is no signal to wait for, and the spy would only time out.
        if (!window().isBackupRunning())
            return false;
        // The wait returns false if backupFinished does not arrive within two minutes.
        QSignalSpy done(&window(), &TFrm_Connect::backupFinished);
        return done.wait(120000);
    }
    QString state() { return control<QLabel>("Lbl_State")->text(); }
    QString cell(int row, int column)
    {
        // Reads the displayed text of the online-users grid at a model row and column.
        const QAbstractItemModel* m = control<QTableView>("DBGrid1")->model();
        return m->data(m->index(row, column)).toString();
    }

    // Declared before m_window, so it is destroyed after the console: the ports stay installed for
    // as long as the console can show a message or dialog.
    test::ScriptedPorts m_ports;
    QString m_dir;
    QByteArray m_oldXdg;
    IniFile m_config;
    // Every backup case counts from this minute, 23:00:30 on a Monday, the weekday that names the
    // file Crm1.bak.
    FixedClock m_clock{QDateTime(QDate(2024, 6, 17), QTime(23, 0, 30))}; // a Monday
    std::unique_ptr<TFrm_Connect> m_window;
};

TEST_P(TFrm_ConnectTest, StartingTheConsoleBeatsListsUsersAndRunsTheJobs)
{
    // F_Day=10 is the limit the start-up release job measures against; the schedule inserted below
    // is 11 days old, one day past it.
    conn().exec(QStringLiteral("update Info set F_Day=10, F_UseExhibit=1, F_UseFinance=1"));
    conn().exec(QStringLiteral("delete from category"));
    // Leaves the single category A for the customer below to belong to.
    conn().exec(QStringLiteral("insert into category (Code, Name, F_Limitday) values ('A','A',0)"));
    conn().exec(QStringLiteral("insert into Custom (CustCode, Company, Category, F_User1, Trash) "
                               "values (1, '老客户', 'A', '张三', 0)"));
    // The customer's only schedule is 11 days before the fixed today, so the release job rewrites
    // its F_User1 to the value checked below.
    conn().exec(QStringLiteral("insert into T_Schedule (CustCode, StartDate) values (1, %1)")
                    .arg(sql::date(m_clock.today().addDays(-11))));

    window();
    // The release job runs on its own worker, beside the heartbeat.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window().isReleaseRunning(); }, 30000));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("客户关系管理服务器"));
    // The console creates its Backup folder inside the directory it was given.
    EXPECT_TRUE(QDir(m_dir + QStringLiteral("/Backup")).exists());
    EXPECT_EQ(
        conn().scalar(QStringLiteral("select F_User1 from Custom where CustCode=1")).toString(),
        QStringLiteral("所有业务员"));
    // Only this industry build is expected to switch the exhibit and finance options off at
    // start-up.
    if (server::industryCode() == QLatin1String("BASEKIT")) {
        EXPECT_EQ(
            conn().scalar(QStringLiteral("select F_UseExhibit+F_UseFinance from Info")).toInt(), 0);
    }
    // No client has checked in yet, so the count starts at zero.
    EXPECT_EQ(control<QLineEdit>("Edit_Count")->text(), QStringLiteral("当前有0在线用户"));

    // The count only changes after refreshOnlineUsers re-reads the table.
    ASSERT_EQ(check(QStringLiteral("张三")), 1);
    window().refreshOnlineUsers();
    EXPECT_EQ(control<QLineEdit>("Edit_Count")->text(), QStringLiteral("当前有1在线用户"));
    const QAbstractItemModel* m = control<QTableView>("DBGrid1")->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers.join(QLatin1Char(',')), QStringLiteral("序号,用户名,登录时间,在线时长,备注"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("张三"));
    // The whole start-up ran without showing a single message box.
    EXPECT_EQ(m_ports.shown.size(), 0u);
}

TEST_P(TFrm_ConnectTest, RefreshKeepsTheSelectedUserWhenRowsMove)
{
    window();
    check(QStringLiteral("甲"));
    check(QStringLiteral("乙"));
    window().refreshOnlineUsers();
    QTableView* grid = control<QTableView>("DBGrid1");
    // Selects the second row, which holds 乙 because rows follow login order.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    ASSERT_EQ(cell(1, 1), QStringLiteral("乙"));

    check(QStringLiteral("丙"));
    // Moves 丙's login ten minutes back by the database's own clock, so 丙 sorts first and pushes 乙
    // from row 1 to row 2.
    const QDateTime earlier = sessions::databaseNow(conn()).addSecs(-600);
    conn().exec(QStringLiteral("update T_OnlineUsers set F_LoginTime=%1 where F_User='丙'")
                    .arg(sql::dateTime(earlier)));
    window().refreshOnlineUsers();

    EXPECT_EQ(cell(0, 1), QStringLiteral("丙"));
    // The selection followed 乙 to its new row instead of staying on row 1.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(cell(grid->currentIndex().row(), 1), QStringLiteral("乙"));
}

TEST_P(TFrm_ConnectTest, ClosingAsksAndOnlyYesEndsTheConsole)
{
    // Shown first, so the visibility check after a refused close means something.
    window().show();
    QSignalSpy ended(&window(), &TFrm_Connect::endRequested);

    // The queued No answers the exit question; close() then returns false and the window stays
    // open.
    m_ports.answerNext(QMessageBox::No);
    EXPECT_FALSE(window().close());
    ASSERT_EQ(m_ports.shown.size(), 1u);
    EXPECT_EQ(m_ports.shown[0].caption, QStringLiteral("确认"));
    EXPECT_EQ(m_ports.shown[0].text, QStringLiteral("你确定要退出本系统吗?\r"));
    EXPECT_EQ(m_ports.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(ended.count(), 0);
    // The heartbeat still runs after the refusal, so a client's check still succeeds.
    EXPECT_EQ(check(QStringLiteral("张三")), 1);

    // Yes closes the window, emits endRequested once and stops the heartbeat.
    m_ports.answerNext(QMessageBox::Yes);
    EXPECT_TRUE(window().close());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(check(QStringLiteral("李四")), 0); // the heartbeat went with the console
}

TEST_P(TFrm_ConnectTest, BackupTimeBoxWritesAutoBakAndThePickerWritesBakTime)
{
    auto* box = control<QCheckBox>("chk_BakTime");
    auto* picker = control<QTimeEdit>("DT_BakTime");
    EXPECT_TRUE(box->isChecked()); // AutoBak missing: the backup is on
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(picker->displayFormat(), QStringLiteral("HH:mm"));

    // AutoBak is inverted: unchecking the box writes 1 and disables the picker, and checking it
    // again writes 0.
    box->click();
    EXPECT_EQ(savedConfig().readInteger(QStringLiteral("other"), QStringLiteral("AutoBak"), -1), 1);
    EXPECT_FALSE(picker->isEnabled());
    box->click();
    EXPECT_EQ(savedConfig().readInteger(QStringLiteral("other"), QStringLiteral("AutoBak"), -1), 0);
    EXPECT_TRUE(picker->isEnabled());

    // BakTime is stored with a date part, so only its ending time of day is compared.
    picker->setTime(QTime(6, 45));
    EXPECT_TRUE(savedConfig()
                    .readString(QStringLiteral("other"), QStringLiteral("BakTime"))
                    .endsWith(QStringLiteral("06:45:00")));
}

TEST_P(TFrm_ConnectTest, TheDailyBackupRunsOnlyInItsMinute)
{
    // Each case starts a new console with BakTime at 23:00 and the clock at a given moment. The
    // backup runs only in that minute and only with AutoBak 0. The file name carries the weekday:
    // Sunday gives Crm0.bak and Monday gives Crm1.bak.
    const struct
    {
        const char* what;
        int autoBak;
        QDateTime now;
        const char* expectedFile;
    } cases[] = {
        {"Monday 23:00", 0, QDateTime(QDate(2024, 6, 17), QTime(23, 0, 30)), "Crm1.bak"},
        {"Sunday 23:00", 0, QDateTime(QDate(2024, 6, 16), QTime(23, 0, 5)), "Crm0.bak"},
        {"the next minute", 0, QDateTime(QDate(2024, 6, 17), QTime(23, 1)), nullptr},
        {"switched off", 1, QDateTime(QDate(2024, 6, 17), QTime(23, 0, 30)), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new console per case keeps one case's timer and worker from carrying over; the emptied
        // folder shows only this case's file.
        m_window.reset();
        QDir(m_dir + QStringLiteral("/Backup")).removeRecursively();
        // Only the time of day in BakTime counts; its date is long past.
        m_config.writeString(QStringLiteral("other"), QStringLiteral("BakTime"),
                             QStringLiteral("2020-01-01 23:00:00"));
        m_config.writeInteger(QStringLiteral("other"), QStringLiteral("AutoBak"), c.autoBak);
        m_clock.set(c.now);
        window().checkBackup();
        // finishBackup() is true only when checkBackup() started a worker and that worker
        // finished.
        EXPECT_EQ(finishBackup(), c.expectedFile != nullptr);
        const QStringList files =
            QDir(m_dir + QStringLiteral("/Backup")).entryList(QDir::Files | QDir::NoDotAndDotDot);
        EXPECT_EQ(files, c.expectedFile ? QStringList{QString::fromLatin1(c.expectedFile)}
                                        : QStringList{});
    }
}

TEST_P(TFrm_ConnectTest, TheBackupTimerChecksEveryMinuteOnceAndBacksUpOnce)
{
    m_config.writeString(QStringLiteral("other"), QStringLiteral("BakTime"),
                         QStringLiteral("2020-01-01 23:00:00"));
    const QString folder = m_dir + QStringLiteral("/Backup");
    auto files = [&] { return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot); };
    // Each tick sets the clock, runs the check and expects the timer re-armed for one second past
    // the next minute. 23:00:30 gives 31000 ms to 23:01:01, 23:00:59.5 gives 1500 ms, and 23:01:01
    // gives 60000 ms to 23:02:01.
    const struct
    {
        QTime now;
        int nextTickMs; // a second into the next minute
        QStringList written;
    } ticks[] = {
        {QTime(23, 0, 30), 31000, {QStringLiteral("Crm1.bak")}},
        {QTime(23, 0, 59, 500), 1500, {}}, // the same minute again: no second backup
        {QTime(23, 1, 1), 60000, {}},
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.now.toString().toStdString());
        // Emptied before each tick, so an empty list proves that this tick wrote nothing.
        QDir(folder).removeRecursively();
        m_clock.set(QDateTime(QDate(2024, 6, 17), t.now));
        window().checkBackup();
        EXPECT_EQ(finishBackup(), !t.written.isEmpty());
        EXPECT_EQ(files(), t.written);
        EXPECT_TRUE(window().backupTimer().isActive());
        EXPECT_EQ(window().backupTimer().interval(), t.nextTickMs);
        EXPECT_EQ(window().backupTimer().timerType(), Qt::PreciseTimer);
    }
    // The next day at 23:00 backs up again, as Crm2.bak for Tuesday, so the guard against a second
    // run in the same minute does not block later days.
    m_clock.set(QDateTime(QDate(2024, 6, 18), QTime(23, 0, 1)));
    window().checkBackup();
    EXPECT_TRUE(finishBackup());
    EXPECT_EQ(files(), QStringList{QStringLiteral("Crm2.bak")});
}

// pg_dump waiting for a client's lock must not stop the heartbeat: every client would end.
TEST_P(TFrm_ConnectTest, TheDailyBackupRunsBesideTheHeartbeatAndShowsItsState)
{
    m_config.writeString(QStringLiteral("other"), QStringLiteral("BakTime"),
                         QStringLiteral("2020-01-01 23:00:00"));
    window(); // its start-up release job writes Custom
    // On PostgreSQL a client's long change holds the table, so pg_dump waits; SQLite's readers
    // never wait for writers, and a client's write transaction there would hold every writer.
    const bool pg = engine() == db::Engine::PostgreSQL;
    db::Connection client;
    ASSERT_TRUE(client.open(settings()));
    if (pg) {
        // The client's transaction holds the exclusive lock until the rollback below, so pg_dump
        // cannot read Custom in the meantime.
        client.begin();
        client.exec(QStringLiteral("lock table Custom in access exclusive mode"));
    }

    // Returns with the worker started; the state label and the disabled restore button show that.
    window().checkBackup();
    ASSERT_TRUE(window().isBackupRunning());
    EXPECT_TRUE(state().startsWith(QStringLiteral("正在备份"))) << state().toStdString();
    EXPECT_FALSE(control<QPushButton>("Btn_Restore")->isEnabled());

    // The console's own work goes on meanwhile: the heartbeat keeps a new client's check at 1.
    conn().exec(QStringLiteral("delete from T_ServerHeartbeat"));
    window().refreshOnlineUsers();
    EXPECT_EQ(check(QStringLiteral("张三")), 1);
    if (pg) {
        // pg_dump is kept waiting by the client's lock, and the backup with it.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                // Polls the server's activity view, for up to 30 seconds, until a pg_dump session
                // for this database waits on a lock.
                return conn()
                           .scalar(QStringLiteral(
                               "select count(*) from pg_stat_activity where "
                               "application_name='pg_dump' and datname=current_database() and "
                               "wait_event_type='Lock'"))
                           .toInt() > 0;
            },
            30000));
        EXPECT_TRUE(window().isBackupRunning());
    }

    if (pg)
        client.rollback();
    ASSERT_TRUE(finishBackup());
    EXPECT_TRUE(QFile::exists(m_dir + QStringLiteral("/Backup/Crm1.bak")));
    EXPECT_TRUE(state().startsWith(QStringLiteral("备份完成"))) << state().toStdString();
    EXPECT_TRUE(control<QPushButton>("Btn_Restore")->isEnabled());
    EXPECT_TRUE(m_ports.shown.empty());
}

TEST_P(TFrm_ConnectTest, AConsoleThatEndsStopsItsBackup)
{
    m_config.writeString(QStringLiteral("other"), QStringLiteral("BakTime"),
                         QStringLiteral("2020-01-01 23:00:00"));
    // A file from an earlier backup with the same weekday name; an interrupted backup must leave
    // its content as it was.
    const QString bak = m_dir + QStringLiteral("/Backup/Crm1.bak");
    QDir().mkpath(m_dir + QStringLiteral("/Backup"));
    QFile old(bak);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("last week");
    old.close();
    window(); // its start-up release job writes Custom
    db::Connection client;
    ASSERT_TRUE(client.open(settings()));
    // On SQLite a transaction begun without a statement takes no lock, so the backup there need
    // not wait.
    client.begin();
    if (engine() == db::Engine::PostgreSQL)
        client.exec(QStringLiteral("lock table Custom in access exclusive mode"));

    window().checkBackup();
    ASSERT_TRUE(window().isBackupRunning());
    m_window.reset(); // stops the worker, killing a waiting pg_dump
    // Rolled back only after the console is gone, so pg_dump cannot have finished before it was
    // stopped.
    client.rollback();

    if (engine() == db::Engine::PostgreSQL) {
        // The server sees the killed pg_dump's session go.
        int dumps = -1;
        // Polls up to 50 times, 100 ms apart, about five seconds in all, until the server no
        // longer lists a pg_dump session.
        for (int i = 0; i < 50 && dumps != 0; ++i, QThread::msleep(100))
            dumps = conn()
                        .scalar(QStringLiteral("select count(*) from pg_stat_activity where "
                                               "application_name='pg_dump' and "
                                               "datname=current_database()"))
                        .toInt();
        EXPECT_EQ(dumps, 0);
        // Killed before it finished: last week's file stays and no partial file is left.
        QFile f(bak);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("last week"));
    }
    // On either engine the folder ends with the single file name and nothing beside it.
    const QStringList files =
        QDir(m_dir + QStringLiteral("/Backup")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_EQ(files, QStringList{QStringLiteral("Crm1.bak")});
}

TEST_P(TFrm_ConnectTest, CancellingTheRestoreLeavesEverythingRunning)
{
    QSignalSpy ended(&window(), &TFrm_Connect::endRequested);
    auto* button = control<QPushButton>("Btn_Restore");

    button->click(); // no file chosen, none chosen before: nothing is asked
    EXPECT_TRUE(m_ports.shown.empty());

    // A chosen name is enough for the question to be asked, and No stops the restore there.
    m_ports.fileAnswers.push_back(m_dir + QStringLiteral("/Backup/Crm3.bak"));
    m_ports.answerNext(QMessageBox::No);
    button->click();
    ASSERT_EQ(m_ports.shown.size(), 1u);
    EXPECT_EQ(m_ports.shown[0].caption, QStringLiteral("询问"));
    EXPECT_EQ(m_ports.shown[0].text, QStringLiteral("数据还原后需要重新启动程序，是否开始还原？"));
    // The chosen file's name shows in the title even though the restore was declined.
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Crm3.bak"));
    EXPECT_EQ(ended.count(), 0);
    // Declining leaves the heartbeat running, so a client's check still succeeds.
    EXPECT_EQ(check(QStringLiteral("张三")), 1);

    m_ports.answerNext(QMessageBox::No); // the earlier choice is offered again
    button->click();
    EXPECT_EQ(m_ports.shown.size(), 2u);
}

TEST_P(TFrm_ConnectTest, RestoreReportsItsOutcomeAndEndsTheProgram)
{
    conn().exec(
        QStringLiteral("insert into Custom (CustCode, Company, Trash) values (9, '原样', 0)"));
    // A real backup taken while company 9 reads 原样; each round changes the row, so a good restore
    // can be told from a failed one.
    const QString good = m_dir + QStringLiteral("/good.bak");
    backup::backupDatabase(conn(), good);
    const QString bad = m_dir + QStringLiteral("/bad.bak");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a backup");
    f.close();

    const struct
    {
        QString file;
        QString message;
        QString company;
    } cases[] = {
        {bad, QStringLiteral("数据还原出现异常，程序需要重新启动！"), QStringLiteral("改过")},
        {good, QStringLiteral("数据还原成功，程序需要重新启动！"), QStringLiteral("原样")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Each case gets a new console, since a restore ends the previous one.
        m_window.reset();
        conn().exec(QStringLiteral("update Custom set Company='改过' where CustCode=9"));
        m_ports.shown.clear();
        QSignalSpy ended(&window(), &TFrm_Connect::endRequested);
        m_ports.fileAnswers.push_back(c.file);
        m_ports.answerNext(QMessageBox::Yes);
        control<QPushButton>("Btn_Restore")->click();
        // The restore runs on the worker; the window keeps its event loop meanwhile.
        EXPECT_TRUE(ended.count() == 1 || ended.wait(120000));

        // Two messages are shown: the restore question, then the outcome.
        ASSERT_EQ(m_ports.shown.size(), 2u);
        EXPECT_EQ(m_ports.shown[1].text, c.message);
        // A failure keeps the fixed text and tells the engine's reason apart from it.
        EXPECT_EQ(m_ports.shown[1].detail.isEmpty(), c.file == good)
            << m_ports.shown[1].detail.toStdString();
        EXPECT_EQ(ended.count(), 1);
        EXPECT_EQ(
            conn().scalar(QStringLiteral("select Company from Custom where CustCode=9")).toString(),
            c.company);
        // In both cases the console leaves no heartbeat row when it ends.
        EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from T_ServerHeartbeat")).toInt(),
                  0);
    }
}

// On a team server the console logs in as the programs' role, which cannot replace tables: the
// restore uses the owner's login from Config.ini, or asks for the owner's password.
TEST_P(TFrm_ConnectTest, ARestoreRunsAsTheDatabaseOwner)
{
    if (engine() == db::Engine::SQLite)
        GTEST_SKIP() << "a SQLite database is a file without roles or owners";
    if (!database::canCreateRoles(conn()))
        GTEST_SKIP() << "the test login " << settings().user.toStdString()
                     << " may not create roles (CREATEROLE): the owner's restore is not tested";
    // The process id keeps the role name apart from other test runs on the same server.
    const QString role = QStringLiteral("crmt-console-%1").arg(QCoreApplication::applicationPid());
    database::createAppRole(conn(), role, QStringLiteral("app-pw"));
    // Drops what the role owns and then the role itself whenever the test leaves, failed
    // assertions included; a failing step is reported instead of thrown.
    struct DropRole
    {
        db::ConnectionSettings owner;
        QString role;
        ~DropRole()
        {
            db::Connection c;
            if (!c.open(owner))
                return;
            for (const char* sql : {"drop owned by %1", "drop role %1"}) {
                try {
                    c.exec(QString::fromLatin1(sql).arg(database::quoteIdentifier(role)));
                } catch (const db::DbError& e) {
                    ADD_FAILURE() << e.message().toStdString();
                }
            }
        }
    } dropRole{settings(), role};
    // The console logs in as this role, the way the programs do.
    db::ConnectionSettings programs = settings();
    programs.user = role;
    programs.password = QStringLiteral("app-pw");
    conn().exec(
        QStringLiteral("insert into Custom (CustCode, Company, Trash) values (9, '原样', 0)"));
    const QString good = m_dir + QStringLiteral("/good.bak");
    backup::backupDatabase(conn(), good);

    enum class Owner { InConfig, Asked, Refused };
    // Refused runs first and InConfig last, because the owner written into Config.ini stays there
    // and would stop the later rounds from asking.
    for (Owner owner : {Owner::Refused, Owner::Asked, Owner::InConfig}) {
        SCOPED_TRACE(int(owner));
        db::Connection check;
        ASSERT_TRUE(check.open(settings()));
        // The owner's own connection changes the row, so a successful restore shows as the
        // original text coming back.
        check.exec(QStringLiteral("update Custom set Company='改过' where CustCode=9"));
        if (owner == Owner::InConfig)
            writeOwnerToConfig(m_config, settings().user, settings().password);
        m_ports.shown.clear();
        m_ports.dialogsShown.clear();
        // Rejects an unexpected dialog or, in the Refused round, the password dialog; otherwise
        // types the owner's real password and accepts.
        m_ports.onNextDialog([&](QDialog& d) {
            auto* password = d.findChild<QLineEdit*>(QStringLiteral("Edit_OwnerPassword"));
            if (!password || owner == Owner::Refused)
                return int(QDialog::Rejected);
            password->setText(settings().password);
            return int(QDialog::Accepted);
        });
        db::Connection app;
        ASSERT_TRUE(app.open(programs));
        {
            // A console on the programs' role, scoped so that it ends before the role's new
            // connection re-reads the table.
            TFrm_Connect console(app, m_config, m_dir);
            QSignalSpy ended(&console, &TFrm_Connect::endRequested);
            m_ports.fileAnswers.push_back(good);
            m_ports.answerNext(QMessageBox::Yes);
            console.findChild<QPushButton*>(QStringLiteral("Btn_Restore"))->click();
            // Declining the password leaves the console as it was, and no restore begins.
            if (owner == Owner::Refused) {
                EXPECT_EQ(m_ports.dialogsShown.size(), 1);
                EXPECT_FALSE(console.isBackupRunning()); // nothing was stopped or started
                EXPECT_EQ(ended.count(), 0);
                // Drops any handler left unused before the next round.
                m_ports.dialogHandlers.clear();
                continue;
            }
            EXPECT_TRUE(ended.count() == 1 || ended.wait(120000));
            ASSERT_EQ(m_ports.shown.size(), 2u);
            EXPECT_EQ(m_ports.shown[1].text, QStringLiteral("数据还原成功，程序需要重新启动！"))
                << m_ports.shown[1].detail.toStdString();
            // The password dialog appears only when Config.ini holds no owner login.
            EXPECT_EQ(m_ports.dialogsShown.size(), owner == Owner::Asked ? 1 : 0);
        }
        m_ports.dialogHandlers.clear();
        db::Connection after;
        ASSERT_TRUE(after.open(programs));
        EXPECT_EQ(
            after.scalar(QStringLiteral("select Company from Custom where CustCode=9")).toString(),
            QStringLiteral("原样"));
        // The restored tables keep the programs' rights.
        after.exec(QStringLiteral("update Custom set Company='又改' where CustCode=9"));
    }
}

TEST_P(TFrm_ConnectTest, AutostartBoxWritesAndRemovesTheEntry)
{
    auto* box = control<QCheckBox>("chk_AutoRun");
    EXPECT_FALSE(box->isChecked());

    // Checking the box writes the entry at once.
    box->click();
    ASSERT_TRUE(QFile::exists(server::autostart::entryFile()));
    // The entry lands under the XDG_CONFIG_HOME set in SetUp, inside the test folder.
    EXPECT_TRUE(server::autostart::entryFile().startsWith(m_dir));
    QFile entry(server::autostart::entryFile());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The Exec line carries this program's own path, quoted as execValue's test shows.
    EXPECT_TRUE(
        QString::fromUtf8(entry.readAll())
            .contains(QStringLiteral("Exec=") +
                      server::autostart::execValue(QCoreApplication::applicationFilePath())));
    entry.close();

    m_window.reset(); // a new start finds the entry
    EXPECT_TRUE(control<QCheckBox>("chk_AutoRun")->isChecked());
    // Unchecking removes the file again without any message.
    control<QCheckBox>("chk_AutoRun")->click();
    EXPECT_FALSE(QFile::exists(server::autostart::entryFile()));
    EXPECT_TRUE(m_ports.shown.empty());
}

TEST_P(TFrm_ConnectTest, AnAutostartFolderThatCannotBeWrittenIsReported)
{
    QDir().mkpath(m_dir + QStringLiteral("/xdg"));
    QFile blocker(m_dir + QStringLiteral("/xdg/autostart")); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto* box = control<QCheckBox>("chk_AutoRun");
    // Creating the autostart folder fails because a file holds its name; the console reports the
    // error and the box stays unchecked.
    box->click();
    ASSERT_EQ(m_ports.shown.size(), 1u);
    EXPECT_EQ(m_ports.shown[0].caption, QStringLiteral("错误信息"));
    EXPECT_EQ(m_ports.shown[0].text, QStringLiteral("系统出错,请检查！"));
    EXPECT_FALSE(box->isChecked());
}

CRM_ON_BOTH_ENGINES(TFrm_ConnectTest);

} // namespace
