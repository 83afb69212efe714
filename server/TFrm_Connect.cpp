/*
 * The console's main window keeps the server side alive with three timers. The list timer runs
 * every 2 s: it renews the heartbeat and reloads the online users. The backup timer fires one
 * second into each minute and starts the daily backup in the chosen minute on BackupRunner's
 * thread. The release timer runs every 12 hours and starts the release job on JobRunner. A restore
 * stops all of this, runs on the same BackupRunner, and then ends the program. m_restoring decides
 * which handler gets the runner's result, and m_ending keeps timers from restarting once the
 * program is closing.
 */
#include "server/TFrm_Connect.h"

#include "common/Backup.h"
#include "common/Clock.h"
#include "common/DatabaseLine.h"
#include "common/DbConfig.h"
#include "common/SqlHelpers.h"
#include "common/ui/Ports.h"
#include "server/Autostart.h"
#include "server/OnlineUserModel.h"
#include "server/ReleaseJob.h"
#include "server/ServerConstants.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace crm::server {

namespace {

// The Config.ini section that holds BakTime and AutoBak.
const QString kOther = QStringLiteral("other");

// BakTime is a date-time text of any common form; only its hours and minutes count.
QTime timeOfBakTime(const QString& text)
{
    // Only the first "h:mm" or "hh:mm" found is used: "07:30:15" gives 07:30. Anything after the
    // minutes is not read.
    static const QRegularExpression re(QStringLiteral("(\\d{1,2}):(\\d{2})"));
    const auto m = re.match(text);
    // With no match the result is an invalid QTime, and the caller falls back to the current time.
    if (!m.hasMatch())
        return {};
    // An out-of-range hour such as 25 also gives an invalid QTime, with the same fall-back.
    return QTime(m.captured(1).toInt(), m.captured(2).toInt());
}

// The restored tables carry the sessions of the moment of the backup: none of them is real.
void clearSessions(db::Connection& conn)
{
    // Each table is tried on its own and its errors are dropped, so a failure on one still clears
    // the other.
    for (const char* table : {"T_OnlineUsers", "T_ServerHeartbeat"}) {
        try {
            conn.exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        } catch (const db::DbError&) {
        }
    }
}

} // namespace

TFrm_Connect::TFrm_Connect(db::Connection& conn, IniFile& config, QString programDir,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_conn(conn), m_config(config), m_programDir(std::move(programDir)),
      m_session(conn, consoleName())
{
    setObjectName(QStringLiteral("TFrm_Connect"));
    setWindowTitle(QStringLiteral("客户关系管理服务器"));
    buildLayout();
    buildTray();

    // Runs before the session starts.
    clearServiceModulesAtConsoleStart(industryCode(), m_conn);

    try {
        // A failed start is not fatal: the window still opens, and its count line shows the error
        // on the next refresh.
        m_session.start();
    } catch (const db::DbError&) {
        // The next tick of the list timer registers the heartbeat again.
    }

    m_listTimer.setInterval(kListIntervalMs);
    m_backupTimer.setInterval(kBackupIntervalMs);
    m_releaseTimer.setInterval(kReleaseIntervalMs);
    connect(&m_listTimer, &QTimer::timeout, this, &TFrm_Connect::refreshOnlineUsers);
    connect(&m_backupTimer, &QTimer::timeout, this, &TFrm_Connect::checkBackup);
    connect(&m_releaseTimer, &QTimer::timeout, this, &TFrm_Connect::runReleaseJob);
    connect(&m_runner, &BackupRunner::progress, this, &TFrm_Connect::showProgress);
    // The default job's text is what releaseEnded shows, for example "3 个客户交给所有业务员".
    m_releaseJob = [](db::Connection& c) {
        return QStringLiteral("%1 个客户交给所有业务员")
            .arg(QString::number(releaseNeglectedCustomers(c)));
    };
    // The elapsed time is whole seconds by integer division: 12500 ms shows 12.
    connect(&m_release, &JobRunner::slow, this, [this](qint64 ms) {
        m_jobState->setText(
            QStringLiteral("正在释放客户（已用 %1 秒）…").arg(QString::number(ms / 1000)));
    });
    connect(&m_release, &JobRunner::finished, this, &TFrm_Connect::releaseEnded);
    // One runner serves both backup and restore, so m_restoring chooses the handler.
    connect(&m_runner, &BackupRunner::finished, this, [this](bool ok, const QString& message) {
        if (m_restoring)
            restoreEnded(ok, message);
        else
            dailyBackupEnded(ok, message);
    });
    m_listTimer.start();
    // A coarse 60 s timer drifts by up to a second a tick and can skip the chosen minute.
    m_backupTimer.setTimerType(Qt::PreciseTimer);
    scheduleBackupTick();

    // Runs after the signals are connected; loadBackupSettings blocks timeChanged itself, so
    // loading does not write BakTime back.
    loadBackupSettings();
    // The backup folder is created at start so the restore dialog can open in it.
    QDir().mkpath(backup::backupFolder(m_programDir));

    if (autostart::isEnabled()) {
        m_autoRun->setChecked(true);
        autoRunClicked(true); // keeps the entry pointing at this program
    }

    // The list and the release job run once right away instead of waiting 2 s or 12 h for their
    // first tick.
    refreshOnlineUsers();
    runReleaseJob();
    m_releaseTimer.start();
}

TFrm_Connect::~TFrm_Connect()
{
    // Stops the timers and ends the console session when the window goes.
    stopConsole();
}

void TFrm_Connect::buildLayout()
{
    auto* group = new QGroupBox(QStringLiteral("在线用户列表："), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    m_model = new OnlineUserModel(this);
    m_grid = new QTableView(group);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Fixed widths for the first four columns; the last one takes the rest.
    m_grid->setColumnWidth(0, 50);
    m_grid->setColumnWidth(1, 100);
    m_grid->setColumnWidth(2, 150);
    m_grid->setColumnWidth(3, 90);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_grid);

    m_count = new QLineEdit(this);
    m_count->setObjectName(QStringLiteral("Edit_Count"));
    m_count->setEnabled(false);
    m_autoRun = new QCheckBox(QStringLiteral("开机自动运行"), this);
    m_autoRun->setObjectName(QStringLiteral("chk_AutoRun"));
    m_bakTime = new QCheckBox(QStringLiteral("备份时间"), this);
    m_bakTime->setObjectName(QStringLiteral("chk_BakTime"));
    m_bakTimeEdit = new QTimeEdit(this);
    m_bakTimeEdit->setObjectName(QStringLiteral("DT_BakTime"));
    m_bakTimeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    m_restore = new QPushButton(QStringLiteral("备份还原"), this);
    m_restore->setObjectName(QStringLiteral("Btn_Restore"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("Lbl_State"));
    m_jobState = new QLabel(this);
    m_jobState->setObjectName(QStringLiteral("Lbl_JobState"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_count, 1);
    bar->addWidget(m_autoRun);
    bar->addWidget(m_bakTime);
    bar->addWidget(m_bakTimeEdit);
    bar->addWidget(m_restore);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(bar);
    layout->addWidget(m_state);
    layout->addWidget(m_jobState);
    resize(640, 400);

    connect(m_autoRun, &QCheckBox::clicked, this, &TFrm_Connect::autoRunClicked);
    connect(m_bakTime, &QCheckBox::clicked, this, &TFrm_Connect::bakTimeClicked);
    connect(m_bakTimeEdit, &QTimeEdit::timeChanged, this, &TFrm_Connect::bakTimeChanged);
    connect(m_restore, &QPushButton::clicked, this, &TFrm_Connect::restoreBackup);

    m_open = new QAction(QStringLiteral("打开"), this);
    m_open->setObjectName(QStringLiteral("N1"));
    m_close = new QAction(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("N2"));
    connect(m_open, &QAction::triggered, this, &TFrm_Connect::openWindow);
    connect(m_close, &QAction::triggered, this, &QWidget::close);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->addAction(m_open);
    m_menu->addAction(m_close);
    // The same Open and Close actions serve the tray menu and the window's right-click menu.
    addAction(m_open);
    addAction(m_close);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TFrm_Connect::buildTray()
{
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    setWindowIcon(icon);
    // Without a tray the window stays an ordinary window: hiding it would lose it.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(icon, this);
    m_tray->setToolTip(QStringLiteral("客户关系管理系统 - 服务器设置"));
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    openWindow();
            });
}

void TFrm_Connect::showAtStart()
{
    // With a tray the window itself is not shown; openWindow() shows it later.
    if (m_tray) {
        m_tray->show(); // minimised: only the tray icon is visible
        return;
    }
    show();
}

void TFrm_Connect::loadBackupSettings()
{
    // Stops setTime from firing bakTimeChanged and rewriting BakTime while loading.
    const QSignalBlocker blockTime(m_bakTimeEdit);
    QTime t = timeOfBakTime(m_config.readString(kOther, QStringLiteral("BakTime")));
    if (!t.isValid())
        t = Clock::instance().now().time();
    // Seconds are dropped, so the "hh:mm" comparison in checkBackup matches the whole minute.
    m_bakTimeEdit->setTime(QTime(t.hour(), t.minute()));
    // AutoBak is inverted: 0 (also the default when the key is missing) means the daily backup is
    // on, and 1 means it is off.
    const bool on = m_config.readInteger(kOther, QStringLiteral("AutoBak"), 0) == 0;
    m_bakTime->setChecked(on);
    m_bakTimeEdit->setEnabled(on);
}

void TFrm_Connect::refreshOnlineUsers()
{
    // Stopped during the work so a slow query does not pile up ticks. It is started again at the
    // end unless the program is ending.
    m_listTimer.stop();
    const QModelIndex current = m_grid->currentIndex();
    const int oldRow = current.isValid() ? current.row() : -1;
    // The selected session's id is remembered so the selection follows that user when rows move.
    const qint64 oldId = oldRow >= 0 ? m_model->users().value(oldRow).id : 0;
    try {
        m_session.beat();
        const int count = m_session.countOnlineUsers();
        m_model->setUsers(m_session.onlineUsers());
        m_count->setText(QStringLiteral("当前有%1在线用户").arg(count));
        m_count->setToolTip({});
        int row = m_model->rowOfSession(oldId);
        // If that session has gone, the same row number is kept when it still exists. With row 3
        // selected and 5 rows left, row 3 stays; with 3 rows left (0–2), nothing is selected.
        if (row < 0 && oldRow >= 0 && oldRow < m_model->rowCount())
            row = oldRow;
        if (row >= 0)
            m_grid->setCurrentIndex(m_model->index(row, current.column()));
    } catch (const db::DbError& e) {
        // The heartbeat depends on this timer: keep trying, so the console recovers by itself
        // when the database comes back, instead of letting every client end.
        const QString why = db::userMessage(e.message(), m_conn.settings());
        m_count->setText(QStringLiteral("数据库出错: ") + why);
        m_count->setToolTip(why);
    }
    if (!m_ending)
        m_listTimer.start();
}

void TFrm_Connect::checkBackup()
{
    m_backupTimer.stop();
    const QDateTime now = Clock::instance().now();
    const QString format = QStringLiteral("hh:mm");
    // The current minute without seconds. Comparing it with m_lastBackupMinute allows only one
    // backup per minute, even if two ticks land in the same minute.
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    // All four conditions must hold: the daily backup is on, it has not run this minute, the
    // runner is idle, and the chosen HH:mm equals now.
    if (m_bakTime->isChecked() && minute != m_lastBackupMinute && !m_runner.isRunning() &&
        m_bakTimeEdit->time().toString(format) == now.time().toString(format)) {
        m_lastBackupMinute = minute;
        m_backupFile = backup::dailyBackupFileName(m_programDir);
        m_backupStarted = now;
        // On the runner's thread: pg_dump may wait for a lock, and the heartbeat must not.
        m_runner.start(BackupRunner::Kind::Backup, m_conn.settings(), m_backupFile);
        // -1 means no percentage is shown.
        showProgress(QStringLiteral("正在备份"), -1);
        // Restore is disabled while the backup runs; dailyBackupEnded enables it again.
        m_restore->setEnabled(false);
    }
    if (!m_ending)
        scheduleBackupTick();
}

void TFrm_Connect::showProgress(const QString& state, int percent)
{
    // ("正在备份", 40) gives "正在备份… 40%", and -1 gives just "正在备份…".
    m_state->setText(percent >= 0 ? QStringLiteral("%1… %2%").arg(state, QString::number(percent))
                                  : state + QStringLiteral("…"));
}

void TFrm_Connect::dailyBackupEnded(bool ok, const QString& message)
{
    m_restore->setEnabled(true);
    const QString when = m_backupStarted.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    // Nobody waits at the console for a message; the box and the state line tell.
    if (ok) {
        m_bakTime->setToolTip(
            QStringLiteral("上次备份: %1 %2").arg(when, QDir::toNativeSeparators(m_backupFile)));
        m_state->setText(
            QStringLiteral("备份完成: %1 %2").arg(when, QDir::toNativeSeparators(m_backupFile)));
    } else {
        m_bakTime->setToolTip(QStringLiteral("上次备份失败: ") + message);
        m_state->setText(QStringLiteral("备份失败 (%1): %2").arg(when, message));
    }
    // Emitted for both outcomes; message carries the reason on failure.
    Q_EMIT backupFinished(ok, message);
}

void TFrm_Connect::scheduleBackupTick()
{
    // One tick a second into every minute: each minute is checked exactly once.
    const QTime t = Clock::instance().now().time();
    // At 10:15:20.300 the delay is 60000 − 20300 + 1000 = 40700 ms, so the next tick lands at
    // 10:16:01.000.
    m_backupTimer.start(kBackupIntervalMs - (t.second() * 1000 + t.msec()) + 1000);
}

void TFrm_Connect::runReleaseJob()
{
    // Off the window's thread: a job kept waiting by a lock or scanning a large register must
    // not hold up the heartbeat, or every client would be told the server is not running.
    if (!m_ending && !m_restoring)
        m_release.start(m_conn.settings(), m_releaseJob);
}

void TFrm_Connect::releaseEnded(bool ok, const QString& message)
{
    const QString when = Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    if (ok) {
        m_jobState->setText(QStringLiteral("释放客户完成 (%1): %2").arg(when, message));
        return;
    }
    m_jobState->setText(QStringLiteral("释放客户失败 (%1): %2").arg(when, message));
    // Only a failure raises a message box, and not while the program is ending.
    if (!m_ending)
        ui::ShowMsg(message, ui::MsgError, this);
}

void TFrm_Connect::restoreBackup()
{
    if (m_runner.isRunning())
        return; // the daily backup runs; the button is disabled meanwhile
    const QString chosen =
        ui::files().openFileName(this, QStringLiteral("打开"), backup::backupFolder(m_programDir),
                                 QStringLiteral("备份文件 (*.bak)"));
    // A cancelled file dialog keeps the file chosen earlier; if none was ever chosen, nothing
    // happens.
    if (!chosen.isEmpty()) {
        m_restoreFile = chosen;
        setWindowTitle(QFileInfo(chosen).fileName());
    }
    if (m_restoreFile.isEmpty())
        return;
    if (ui::messageBox(this, QStringLiteral("询问"),
                       QStringLiteral("数据还原后需要重新启动程序，是否开始还原？"),
                       QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    db::ConnectionSettings settings;
    // Cancelling the owner's password stops here, before any timer or the session is touched.
    if (!restoreSettings(&settings))
        return;

    backup::Control control;
    // On PostgreSQL this connection's backend pid goes into keepSessions. If the query fails the
    // list stays empty.
    if (!m_conn.isSqlite()) {
        // The console's own connection stays: it is idle, and reports the outcome afterwards.
        try {
            control.keepSessions
                << m_conn.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
        } catch (const db::DbError&) {
        }
    }
    // Everything is stopped before m_restoring is set, and runReleaseJob checks m_restoring, so no
    // periodic work starts during the restore.
    m_backupTimer.stop();
    m_listTimer.stop();
    stopConsole();
    m_restoring = true;
    m_restore->setEnabled(false);
    m_bakTime->setEnabled(false);
    showProgress(QStringLiteral("正在还原"), -1);
    // clearSessions is passed to the runner together with the chosen file and the kept sessions.
    m_runner.start(BackupRunner::Kind::Restore, settings, m_restoreFile, control, clearSessions);
}

void TFrm_Connect::restoreEnded(bool ok, const QString& message)
{
    m_conn.forgetCatalogue();
    // The sessions restored from the backup are deleted on the console's own connection too;
    // errors on each table are dropped.
    clearSessions(m_conn);
    m_state->setText(ok ? QStringLiteral("还原完成") : QStringLiteral("还原失败: ") + message);
    ui::MessageRequest r;
    r.parent = this;
    r.caption = applicationTitle();
    r.text = ok ? QStringLiteral("数据还原成功，程序需要重新启动！")
                : QStringLiteral("数据还原出现异常，程序需要重新启动！");
    r.detail = message; // the engine's or the tool's own reason
    ui::messages().show(r);
    // The program ends whatever the outcome, as the question before the restore announced.
    endProgram();
}

bool TFrm_Connect::restoreSettings(db::ConnectionSettings* settings)
{
    *settings = m_conn.settings();
    // SQLite restores with the connection's own settings.
    if (m_conn.isSqlite())
        return true;
    // An owner login in Config.ini wins whenever it names a user.
    const db::ConnectionSettings owner = ownerSettingsFromConfig(m_config, *settings);
    if (!owner.user.isEmpty()) {
        *settings = owner;
        return true;
    }
    // Without an owner login in Config.ini: the programs' login will do when it owns the
    // database (a database set up without a role of its own); otherwise ask for the password.
    QString ownerName;
    try {
        // Returns '' when the current login owns the database or is a superuser, otherwise the
        // owner's name. A failed query also leaves the name empty, and the programs' login is then
        // used.
        const QVariant row = m_conn.scalar(
            QStringLiteral("select case when d.datdba=r.oid or r.rolsuper then '' else "
                           "pg_get_userbyid(d.datdba) end from pg_database d, pg_roles r "
                           "where d.datname=current_database() and r.rolname=current_user"));
        ownerName = row.toString();
    } catch (const db::DbError&) {
    }
    if (ownerName.isEmpty())
        return true;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OwnerLogin"));
    dialog.setWindowTitle(QStringLiteral("数据库所有者"));
    auto* label =
        new QLabel(QStringLiteral("还原需要数据库所有者 %1 的密码：").arg(ownerName), &dialog);
    auto* password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("Edit_OwnerPassword"));
    password->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(password);
    layout->addWidget(buttons);
    // Cancel returns false and the restore does not start.
    if (ui::dialogs().exec(dialog) != QDialog::Accepted)
        return false;
    settings->user = ownerName;
    // The password is taken as typed; an empty one is passed on as it is.
    settings->password = password->text();
    return true;
}

void TFrm_Connect::openWindow()
{
    showNormal();
    raise();
    activateWindow();
    // The tray icon is hidden while the window is shown; changeEvent shows it again on minimise.
    if (m_tray)
        m_tray->hide();
}

void TFrm_Connect::closeEvent(QCloseEvent* event)
{
    // Set by endProgram or an earlier confirmed close, so no question is asked then.
    if (m_ending) {
        event->accept();
        return;
    }
    if (ui::messageBox(this, QStringLiteral("确认"), QStringLiteral("你确定要退出本系统吗?\r"),
                       QMessageBox::Information,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    // The session and timers stop before endRequested, so nothing ticks while the program ends.
    stopConsole();
    m_ending = true;
    Q_EMIT endRequested();
}

void TFrm_Connect::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_tray && isMinimized()) {
        m_tray->show();
        // Hiding is deferred until the state change has been handled.
        QTimer::singleShot(0, this, &QWidget::hide); // off the task bar, into the tray
    }
}

void TFrm_Connect::autoRunClicked(bool checked)
{
    if (!autostart::setEnabled(checked, QCoreApplication::applicationFilePath()))
        ui::ShowMsg(QStringLiteral("系统出错,请检查！"), ui::MsgError, this);
    // The box is set from the real autostart state, so after a failure it shows what is in effect.
    m_autoRun->setChecked(autostart::isEnabled());
}

void TFrm_Connect::bakTimeClicked(bool checked)
{
    // Inverted on purpose to match loadBackupSettings: checked writes 0.
    m_config.writeInteger(kOther, QStringLiteral("AutoBak"), checked ? 0 : 1);
    m_bakTimeEdit->setEnabled(checked);
}

void TFrm_Connect::bakTimeChanged()
{
    // Written as today's full date and time; timeOfBakTime reads back only the hours and minutes.
    const QDateTime value(Clock::instance().today(), m_bakTimeEdit->time());
    m_config.writeString(kOther, QStringLiteral("BakTime"),
                         value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TFrm_Connect::stopConsole()
{
    m_listTimer.stop();
    m_backupTimer.stop();
    m_releaseTimer.stop();
    try {
        m_session.stop();
    } catch (const db::DbError&) {
        // A lost connection: the heartbeat goes stale on its own within kConsoleStaleSecs.
    }
}

void TFrm_Connect::endProgram()
{
    // Set before close() so closeEvent accepts without asking.
    m_ending = true;
    Q_EMIT endRequested();
    close();
}

} // namespace crm::server
