#include "TFrm_Main.h"

#include "BuildInfo.h"
#include "OnlineSessions.h"
#include "Ports.h"
#include "SqlHelpers.h"
#include "TFrm_Data.h"
#include "TFrm_Login.h"
#include "Termination.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace crm::client {

namespace {

TFrm_Main* g_instance = nullptr;

const int kPanelWidths[TFrm_Main::kPanelCount] = {120, 150, 160, 340, 50};

void message(QWidget* parent, const QString& text)
{
    ui::messageBox(parent, appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

} // namespace

TFrm_Main::TFrm_Main(TFrm_Data& data, QWidget* parent)
    : QMainWindow(parent), m_data(data), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("Frm_Main"));
    setWindowTitle(appTitle());
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(m_mdi);

    createActions();
    createMenus();
    createToolBar();
    createStatusBar();

    m_timer2.setObjectName(QStringLiteral("Timer2"));
    m_timer2.setInterval(kHeartbeatMs);
    connect(&m_timer2, &QTimer::timeout, this, &TFrm_Main::runHeartbeat);

    m_data.setStatusPanels(this);
    g_instance = this;
}

TFrm_Main::~TFrm_Main()
{
    m_data.setStatusPanels(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

TFrm_Main* TFrm_Main::instance()
{
    return g_instance;
}

void TFrm_Main::createActions()
{
    // One table of commands; menus, tool bar and other windows' pop-up menus share them.
    const ActionDef defs[] = {
        {"A_ReLogin", "重新登录", "注销", {}, &TFrm_Main::reLogin},
        {"A_Quit", "退出程序", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Q), &TFrm_Main::quitNow},
    };
    for (const ActionDef& d : defs) {
        auto* a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        if (d.iconText)
            a->setIconText(QString::fromUtf8(d.iconText));
        if (!d.shortcut.isEmpty())
            a->setShortcut(d.shortcut);
        connect(a, &QAction::triggered, this, d.handler);
        m_actions.insert(a->objectName(), a);
    }
}

void TFrm_Main::createMenus()
{
    QMenu* system = menuBar()->addMenu(QStringLiteral("系统设置"));
    system->setObjectName(QStringLiteral("N_System"));
    system->addAction(action(QStringLiteral("A_ReLogin")));
    system->addSeparator();
    system->addAction(action(QStringLiteral("A_Quit")));
}

void TFrm_Main::createToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(action(QStringLiteral("A_ReLogin"))); // shows "注销", hint "重新登录"
}

void TFrm_Main::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < kPanelCount; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setMinimumWidth(kPanelWidths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel, i == kPanelCount - 1 ? 1 : 0);
        m_panels[i] = panel;
    }
    setPanelText(3, QStringLiteral("红色=被驳回  橙色=没有审核  绿色＝共享给我  玫瑰＝我共享给"));
}

void TFrm_Main::setPanelText(int panel, const QString& text)
{
    if (panel >= 0 && panel < kPanelCount)
        m_panels[panel]->setText(text);
}

QString TFrm_Main::panelText(int panel) const
{
    return panel >= 0 && panel < kPanelCount ? m_panels[panel]->text() : QString();
}

void TFrm_Main::ApplyRights()
{
    // Commands that depend on the right flags are set here from m_session.rights; re-login
    // runs it again. Re-login and quitting are open to every user.
}

void TFrm_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        opening();
    }
}

void TFrm_Main::opening()
{
    m_session.custKindFilter = QStringLiteral(" and F_Custkind=0 ");
    // The account Admin may always cross project groups from its next login on.
    ExecSqlQuiet(QStringLiteral("update Admin set F_ProjectFlag=1 where UserName='Admin'"),
                 m_data.connection());
    const QDir folder(m_data.programFolder());
    for (const QString& sub : {QStringLiteral("Export"), QStringLiteral("Backup")})
        folder.mkpath(sub);
    setWindowTitle(appTitle() + QLatin1Char('(') + versionText() + QLatin1Char(')'));
    setPanelText(2, QCoreApplication::applicationFilePath());

    runHeartbeat();
    m_timer2.start();
}

QString TFrm_Main::serverTable() const
{
    return sessions::serverTableName(industryCode(), versionText());
}

void TFrm_Main::runHeartbeat()
{
    // Runs never overlap, even while one of them shows a message.
    const bool timedRun = m_timer2.isActive();
    m_timer2.stop();

    db::Connection& conn = m_data.connection();
    int result = 0;
    try {
        result = sessions::checkServerUsers(conn, serverTable(), m_session.userName);
    } catch (const db::DbError&) {
        result = 0; // no answer is the same as no console
    }

    if (result == 2 && !timedRun) {
        // The name is someone else's session: ending this program must not end theirs.
        m_registered = false;
        message(this, QStringLiteral("当前工号已经有用户登录在线，请确认后重试！"));
        requestTermination();
    } else if (result < 1) {
        m_registered = false;
        message(this, QStringLiteral("服务器没有运行，请稍后再打开软件！"));
        requestTermination();
    } else {
        m_registered = true;
        int count = -1;
        try {
            count = sessions::onlineUsers(conn, serverTable());
        } catch (const db::DbError&) {
        }
        // A session registered just now is not in the console's count yet.
        if (count >= 0)
            setPanelText(4, QStringLiteral("在线人数:%1").arg(count + (result == 1 ? 1 : 0)));
    }
    m_timer2.start();
}

void TFrm_Main::closeChildWindows()
{
    m_mdi->closeAllSubWindows();
}

void TFrm_Main::reLogin()
{
    const QString previous = m_session.userName;
    TFrm_Login login(m_data.connection(), m_data.config(), m_session, this, this);
    if (ui::dialogs().exec(login) != QDialog::Accepted || !login.loginSucceeded())
        return;

    closeChildWindows();
    try {
        sessions::logoutUser(m_data.connection(), previous);
    } catch (const db::DbError&) {
        // The console expires a session that was not ended.
    }
    m_registered = false;
    // Directly, as a first run: a new user who is online elsewhere is refused.
    m_timer2.stop();
    runHeartbeat();
    m_timer2.start();
}

void TFrm_Main::endSession()
{
    m_timer2.stop();
    if (!m_registered || m_session.userName.isEmpty())
        return;
    try {
        sessions::logoutUser(m_data.connection(), m_session.userName);
    } catch (const db::DbError&) {
    }
    m_registered = false;
}

void TFrm_Main::quitNow()
{
    requestTermination();
}

} // namespace crm::client
