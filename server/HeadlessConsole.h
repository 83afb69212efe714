#pragma once

#include "common/IniFile.h"
#include "common/OnlineSessions.h"
#include "common/db/Connection.h"
#include "server/BackupRunner.h"
#include "server/JobRunner.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace crm::server {

// Another console that beats on the database: its host, process and start time.
struct RunningConsole
{
    QString host;
    qint64 pid = 0;
    QDateTime startedAt;
};
// The live console of another process on this database, of either line: only one console may
// run on a database, with a window or without.
std::optional<RunningConsole>
otherLiveConsole(db::Connection& conn,
                 const sessions::ProcessId& self = sessions::ProcessId::current());
// "另一个服务器控制台正在运行此数据库：主机 …，进程 …，启动于 …"
QString otherConsoleMessage(const RunningConsole& other);

// The console's jobs without a window or tray, for a server without a desktop: the service
// modules of the generic line, the heartbeat and the expiry of sessions (every 2 s), the daily
// backup at other/BakTime unless other/AutoBak is 1, and the release job (at start, then every
// 12 hours, on a worker of its own beside the heartbeat). It reports through log lines, a job
// that takes long among them.
class HeadlessConsole : public QObject
{
    Q_OBJECT
public:
    using Log = std::function<void(const QString&)>;

    HeadlessConsole(db::Connection& conn, IniFile& config, QString dataDir, Log log,
                    QObject* parent = nullptr);
    ~HeadlessConsole() override;

    void start();
    // Ends the work: a running backup is cancelled and its thread waited for (the last whole
    // backup file stays), the timers stop and the heartbeat is removed. Idempotent.
    void stop();

    void beat();        // list timer
    void checkBackup(); // backup timer: the daily backup in its minute
    void runReleaseJob();
    bool isBackupRunning() const { return m_runner.isRunning(); }
    bool isReleaseRunning() const { return m_release.isRunning(); }
    JobRunner& releaseRunner() { return m_release; }
    void setReleaseJob(JobRunner::Job job) { m_releaseJob = std::move(job); }

Q_SIGNALS:
    void backupFinished(bool ok, const QString& message);

private:
    void scheduleBackupTick();

    db::Connection& m_conn;
    IniFile& m_config;
    QString m_dataDir;
    Log m_log;
    sessions::ConsoleSession m_session;
    QTime m_bakTime; // the minute of the daily backup
    bool m_backupOn = true;
    bool m_stopped = false;
    bool m_beatFailing = false;
    QDateTime m_lastBackupMinute;
    QString m_backupFile;
    QTimer m_listTimer;
    QTimer m_backupTimer;
    QTimer m_releaseTimer;
    JobRunner::Job m_releaseJob;
    JobRunner m_release{QStringLiteral("释放客户")};
    BackupRunner m_runner; // last: destroyed first
};

// `crmserver --headless`: the console as a service. Logs to standard error (the journal under
// systemd), ends cleanly on SIGTERM and SIGINT. Returns the exit code.
int runHeadless(int argc, char** argv);

} // namespace crm::server
