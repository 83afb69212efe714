/*
 * Runs the server console without a window. runHeadless() connects, refuses to go on while another
 * console beats on the same database, and then lets a HeadlessConsole drive three timers on the
 * main thread. The list timer writes the heartbeat and counts online users; the backup timer wakes
 * once a minute and starts the daily backup on a BackupRunner in the configured minute; the
 * release timer hands the release job to a JobRunner at start and every 12 hours. All output goes
 * through one log function to standard error, including the data module's messages via LogPorts,
 * and SIGTERM or SIGINT reach the event loop through a self-pipe.
 */
#include "server/HeadlessConsole.h"

#include "common/AppFolders.h"
#include "common/Backup.h"
#include "common/Clock.h"
#include "common/DatabaseLine.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/ui/Ports.h"
#include "server/ReleaseJob.h"
#include "server/ServerConstants.h"
#include "server/ServerDataModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace crm::server {

namespace {

const QString kOther = QStringLiteral("other");

// A value that is not already a QDateTime, such as a text column, is parsed from its first 19
// characters, so a trailing fraction of a second is dropped.
QDateTime asDateTime(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    return QDateTime::fromString(v.toString().trimmed().left(19),
                                 QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// BakTime is a date-time text of any common form; only its hours and minutes count.
QTime timeOfBakTime(const QString& text)
{
    // Takes the first h:mm or hh:mm in the text, so the seconds after it are never read. With no
    // match, or with an out-of-range hour such as 25:00, the QTime is invalid and start() falls
    // back to the current minute.
    static const QRegularExpression re(QStringLiteral("(\\d{1,2}):(\\d{2})"));
    const auto m = re.match(text);
    return m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt()) : QTime();
}

// Messages of the data module (a refused server, a failed connection) go to the log; its
// question is answered No and nothing is started, since nobody sits at a service.
class LogPorts : public ui::MessagePort, public ui::DesktopPort
{
public:
    explicit LogPorts(HeadlessConsole::Log log) : m_log(std::move(log))
    {
        ui::installMessagePort(this);
        ui::installDesktopPort(this);
    }
    ~LogPorts() override
    {
        ui::installMessagePort(nullptr);
        ui::installDesktopPort(nullptr);
    }
    QMessageBox::StandardButton show(const ui::MessageRequest& r) override
    {
        // The detail goes in parentheses so that the whole message stays on one log line.
        m_log(r.detail.isEmpty() ? r.text
                                 : r.text + QStringLiteral(" (") + r.detail + QLatin1Char(')'));
        // Any question that offers No is declined; a plain message is acknowledged with Ok.
        return r.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    }
    // Nothing is opened, started or found on a service.
    bool openUrl(const QUrl&) override { return false; }
    bool startProgram(const QString&, const QStringList&, const QString&) override { return false; }
    QString findProgram(const QString&) override { return {}; }

private:
    HeadlessConsole::Log m_log;
};

// Self-pipe: the handler only writes one byte, and a QSocketNotifier on the read end turns that
// byte into an event-loop call.
int g_signalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char c = 1;
    // write() is allowed inside a signal handler. Its result is ignored, because a full pipe
    // already holds a pending stop.
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

std::optional<RunningConsole> otherLiveConsole(db::Connection& conn,
                                               const sessions::ProcessId& self)
{
    // The live threshold is written in each engine's own SQL: a beat newer than kConsoleStaleSecs
    // before now, in local time.
    const QString live = conn.isSqlite()
                             ? QStringLiteral("datetime('now','localtime','-%1 seconds')")
                             : QStringLiteral("(localtimestamp(0) - interval '%1 seconds')");
    // Excludes this process by host and pid and returns the earliest-started of the others. With
    // several live consoles, the message names the oldest one.
    QSqlQuery q = conn.query(
        QStringLiteral("select F_Host, F_Pid, F_StartedAt from T_ServerHeartbeat where F_Beat>=%1 "
                       "and not (F_Host=%2 and F_Pid=%3) order by F_StartedAt limit 1")
            .arg(live.arg(sessions::kConsoleStaleSecs), sql::q(self.host), sql::num(self.pid)));
    if (!q.next())
        return std::nullopt;
    return RunningConsole{q.value(0).toString(), q.value(1).toLongLong(), asDateTime(q.value(2))};
}

QString otherConsoleMessage(const RunningConsole& other)
{
    return QStringLiteral("另一个服务器控制台正在运行此数据库：主机 %1，进程 %2，启动于 %3。"
                          "一个数据库只能运行一个服务器控制台。")
        .arg(other.host, QString::number(other.pid),
             other.startedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

HeadlessConsole::HeadlessConsole(db::Connection& conn, IniFile& config, QString dataDir, Log log,
                                 QObject* parent)
    : QObject(parent), m_conn(conn), m_config(config), m_dataDir(std::move(dataDir)),
      m_log(std::move(log)), m_session(conn, consoleName())
{
    m_listTimer.setInterval(sessions::kConsoleBeatSecs * 1000);
    // 43,200,000 ms is 12 hours.
    m_releaseTimer.setInterval(43200000);
    // Single-shot and precise, because scheduleBackupTick() re-arms it every minute to land one
    // second past the minute boundary.
    m_backupTimer.setSingleShot(true);
    m_backupTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_listTimer, &QTimer::timeout, this, &HeadlessConsole::beat);
    connect(&m_backupTimer, &QTimer::timeout, this, &HeadlessConsole::checkBackup);
    connect(&m_releaseTimer, &QTimer::timeout, this, &HeadlessConsole::runReleaseJob);
    // m_backupFile is set only when no backup runs, so here it still names the file of the job
    // that just ended.
    connect(&m_runner, &BackupRunner::finished, this, [this](bool ok, const QString& message) {
        if (ok)
            m_log(QStringLiteral("备份完成: ") + QDir::toNativeSeparators(m_backupFile));
        else
            m_log(QStringLiteral("备份失败: ") + message);
        Q_EMIT backupFinished(ok, message);
    });
    // This is the default job, and setReleaseJob() can replace it before the next tick. The count
    // it returns becomes the message that finished() logs.
    m_releaseJob = [](db::Connection& c) { return QString::number(releaseNeglectedCustomers(c)); };
    connect(&m_release, &JobRunner::slow, this, [this](qint64 ms) {
        m_log(QStringLiteral("释放客户仍在进行（已用 %1 秒），心跳照常")
                  .arg(QString::number(ms / 1000)));
    });
    connect(&m_release, &JobRunner::finished, this, [this](bool ok, const QString& message) {
        if (ok)
            m_log(QStringLiteral("释放客户: %1 个交给所有业务员").arg(message));
        else
            m_log(QStringLiteral("释放客户失败: ") + message);
    });
}

HeadlessConsole::~HeadlessConsole()
{
    stop();
}

void HeadlessConsole::start()
{
    clearServiceModulesAtConsoleStart(industryCode(), m_conn);
    // A failed registration does not stop the start; the timers are still armed below.
    try {
        m_session.start();
    } catch (const db::DbError& e) {
        m_log(QStringLiteral("心跳登记失败，下次再试: ") + e.message());
    }
    // AutoBak 0, or a missing key, means backups are on; any other value turns them off.
    m_backupOn = m_config.readInteger(kOther, QStringLiteral("AutoBak"), 0) == 0;
    m_bakTime = timeOfBakTime(m_config.readString(kOther, QStringLiteral("BakTime")));
    // With no usable BakTime, the backup minute becomes the current minute. The first tick comes
    // in the following minute, so the first backup is then about a day away.
    if (!m_bakTime.isValid()) {
        const QTime now = Clock::instance().now().time();
        m_bakTime = QTime(now.hour(), now.minute());
    }
    QDir().mkpath(backup::backupFolder(m_dataDir));
    m_log(m_backupOn ? QStringLiteral("每日备份: %1 到 %2")
                           .arg(m_bakTime.toString(QStringLiteral("HH:mm")),
                                QDir::toNativeSeparators(backup::backupFolder(m_dataDir)))
                     : QStringLiteral("每日备份已关闭 (other/AutoBak=1)"));
    // beat() is not called here; the first beat comes one interval after start.
    m_listTimer.start();
    scheduleBackupTick();
    runReleaseJob();
    m_releaseTimer.start();
}

void HeadlessConsole::stop()
{
    // The guard turns the destructor's call, which follows runHeadless()'s own call, into a no-op.
    if (m_stopped)
        return;
    m_stopped = true;
    m_listTimer.stop();
    m_backupTimer.stop();
    m_releaseTimer.stop();
    // The backup is only cancelled here. The runner's destructor, which runs first among the
    // members, then waits for its thread.
    if (m_runner.isRunning()) {
        m_log(QStringLiteral("正在停止备份，保留上一个完整的备份文件"));
        m_runner.cancel();
    }
    try {
        m_session.stop();
    } catch (const db::DbError&) {
        // A lost connection: the heartbeat goes stale on its own.
    }
}

void HeadlessConsole::beat()
{
    // Stopped during the work and started again after it, so the next beat comes a full interval
    // after this one ends, however long the database took.
    m_listTimer.stop();
    try {
        m_session.beat();
        m_session.countOnlineUsers();
        // Only the changes between failing and working are logged, so an outage gives one error
        // line and one recovery line.
        if (m_beatFailing)
            m_log(QStringLiteral("数据库又可以访问了"));
        m_beatFailing = false;
    } catch (const db::DbError& e) {
        // Keep beating: the console recovers by itself when the database returns.
        if (!m_beatFailing)
            m_log(QStringLiteral("数据库出错: ") + db::userMessage(e.message(), m_conn.settings()));
        m_beatFailing = true;
    }
    if (!m_stopped)
        m_listTimer.start();
}

// One second into the next minute, so that every minute is looked at exactly once.
void HeadlessConsole::scheduleBackupTick()
{
    // Example: at 08:30:20 the minute starts at 08:30:00, so next is 08:31:01, 41 s away. The
    // bound keeps the delay between 1 s and 61 s even if the clock jumps.
    const QDateTime now = Clock::instance().now();
    const QDateTime next =
        QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addSecs(61);
    m_backupTimer.start(int(qBound(qint64(1000), now.msecsTo(next), qint64(61000))));
}

void HeadlessConsole::checkBackup()
{
    const QDateTime now = Clock::instance().now();
    // The minute carries its date, so a second tick in the same minute, which a clock set back can
    // cause, starts no second backup.
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    // If a backup is still running in the backup minute, that day's backup is skipped, because the
    // next tick is already past the minute.
    if (m_backupOn && minute != m_lastBackupMinute && !m_runner.isRunning() &&
        QTime(now.time().hour(), now.time().minute()) == m_bakTime) {
        m_lastBackupMinute = minute;
        m_backupFile = backup::dailyBackupFileName(m_dataDir);
        m_log(QStringLiteral("正在备份到 ") + QDir::toNativeSeparators(m_backupFile));
        // Only the settings are passed; the worker opens its own connection from them.
        m_runner.start(BackupRunner::Kind::Backup, m_conn.settings(), m_backupFile);
    }
    if (!m_stopped)
        scheduleBackupTick();
}

void HeadlessConsole::runReleaseJob()
{
    // On its worker: the heartbeat goes on whatever the job waits for.
    if (!m_stopped && !m_release.start(m_conn.settings(), m_releaseJob))
        m_log(QStringLiteral("释放客户上次还没有结束，这次跳过"));
}

int runHeadless(int argc, char** argv)
{
    // A stop signal that arrives while the console still connects waits in the pipe.
    if (::pipe(g_signalPipe) != 0)
        return 1;
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    QCoreApplication app(argc, argv);
    app.setApplicationName(applicationTitle());
    // Under systemd the journal reads a priority from the start of each line.
    const bool journal = !qEnvironmentVariableIsEmpty("JOURNAL_STREAM");
    auto log = [journal](const QString& text) {
        static QTextStream err(stderr);
        // With the journal, every line starts with the informational priority <6>.
        err << (journal ? QStringLiteral("<6>") : QString()) << QStringLiteral("crmserver: ")
            << text << Qt::endl;
    };
    // Lives until runHeadless() returns, so the data module's messages are logged and its
    // questions declined during open() and afterwards.
    LogPorts ports(log);

    const AppFolders folders = appFolders();
    prepareAppFolders(folders);
    log(QStringLiteral("产品线 %1，配置文件 %2").arg(industryCode(), folders.configFile));
    ServerDataModule data(folders.programDir, folders.configFile, folders.dataDir);
    // Any outcome other than Connected exits with 1, after LogPorts has logged the reason.
    if (data.open() != ServerDataModule::Outcome::Connected)
        return 1;
    setDefaultConnection(&data.connection());
    log(QStringLiteral("已连接 ") + data.connection().settings().describe());
    // Checked before any console work starts; another live console gives exit code 3.
    if (const auto other = otherLiveConsole(data.connection())) {
        log(otherConsoleMessage(*other));
        return 3;
    }

    HeadlessConsole console(data.connection(), data.config(), folders.dataDir, log);
    // activated runs on the main thread, where stopping the console and quitting the loop are
    // allowed.
    QSocketNotifier stopper(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopper, &QSocketNotifier::activated, &app, [&] {
        char c;
        // One byte is read per activation. Several quick signals each call stop(), which returns
        // at once after the first call.
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &c, 1);
        log(QStringLiteral("收到停止信号"));
        console.stop();
        app.quit();
    });
    console.start();
    log(QStringLiteral("服务器控制台已启动（无窗口）"));
    const int rc = app.exec();
    // Also reached when the loop ends some other way; stop() does its work only once.
    console.stop();
    log(QStringLiteral("服务器控制台已停止"));
    return rc;
}

} // namespace crm::server
