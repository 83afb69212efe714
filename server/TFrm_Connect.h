#pragma once

#include "common/IniFile.h"
#include "common/OnlineSessions.h"
#include "common/db/Connection.h"
#include "server/BackupRunner.h"
#include "server/JobRunner.h"

#include <QTimer>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTableView;
class QTimeEdit;

namespace crm::server {

class OnlineUserModel;

// The console's window: the online users, the daily backup, restore, autostart. Creating it
// starts the console's work on the connection (heartbeat, timers, the first release job).
class TFrm_Connect : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kListIntervalMs = 2000;
    static constexpr int kBackupIntervalMs = 60000;
    static constexpr int kReleaseIntervalMs = 43200000;

    TFrm_Connect(db::Connection& conn, IniFile& config, QString programDir,
                 QWidget* parent = nullptr);
    ~TFrm_Connect() override;

    // Shows the window: minimised to the tray when there is one, otherwise normally.
    void showAtStart();
    bool hasTray() const { return m_tray != nullptr; }
    const QTimer& backupTimer() const { return m_backupTimer; }
    // A backup or restore runs on its worker thread.
    bool isBackupRunning() const { return m_runner.isRunning(); }
    // The release job runs on its own worker and connection, beside the heartbeat.
    bool isReleaseRunning() const { return m_release.isRunning(); }
    JobRunner& releaseRunner() { return m_release; }
    // What the release job does; the default releases neglected customers.
    void setReleaseJob(JobRunner::Job job) { m_releaseJob = std::move(job); }

public Q_SLOTS:
    void refreshOnlineUsers(); // list timer: beat, expire, count, list
    void checkBackup();        // backup timer: the daily backup in its minute
    void runReleaseJob();      // release timer: starts the job unless it still runs
    void restoreBackup();      // "备份还原"
    void openWindow();         // "打开", and a second start of the program

Q_SIGNALS:
    void endRequested(); // the program should end now
    // A daily backup ended; message is empty on success, otherwise the reason.
    void backupFinished(bool ok, const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildLayout();
    void buildTray();
    void loadBackupSettings();
    void scheduleBackupTick();
    void autoRunClicked(bool checked);
    void bakTimeClicked(bool checked);
    void bakTimeChanged();
    void stopConsole();
    void endProgram();
    void showProgress(const QString& state, int percent);
    void dailyBackupEnded(bool ok, const QString& message);
    void releaseEnded(bool ok, const QString& message);
    void restoreEnded(bool ok, const QString& message);
    // The login a restore runs with: the owner's, asked for when Config.ini does not hold it
    // and the programs' own login does not own the database. False when the user cancelled.
    bool restoreSettings(db::ConnectionSettings* settings);

    db::Connection& m_conn;
    IniFile& m_config;
    QString m_programDir;
    sessions::ConsoleSession m_session;
    QString m_restoreFile;
    QDateTime m_lastBackupMinute; // the minute of the last daily backup
    QString m_backupFile;         // of the daily backup that runs
    QDateTime m_backupStarted;
    bool m_restoring = false;
    bool m_ending = false;

    OnlineUserModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_count = nullptr;
    QCheckBox* m_autoRun = nullptr;
    QCheckBox* m_bakTime = nullptr;
    QTimeEdit* m_bakTimeEdit = nullptr;
    QPushButton* m_restore = nullptr;
    QLabel* m_state = nullptr;    // what the backup or restore is doing, and how it ended
    QLabel* m_jobState = nullptr; // a periodic job that takes long, and how it ended
    QAction* m_open = nullptr;
    QAction* m_close = nullptr;
    QMenu* m_menu = nullptr;
    QSystemTrayIcon* m_tray = nullptr;

    QTimer m_listTimer;
    QTimer m_backupTimer;
    QTimer m_releaseTimer;
    JobRunner::Job m_releaseJob;
    JobRunner m_release{QStringLiteral("释放客户")};
    BackupRunner m_runner; // last: destroyed first, stopping its work before the rest goes
};

} // namespace crm::server
