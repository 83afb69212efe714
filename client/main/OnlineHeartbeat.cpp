#include "client/main/OnlineHeartbeat.h"

#include "client/core/BuildInfo.h"
#include "client/core/SessionContext.h"
#include "client/core/Termination.h"
#include "common/OnlineSessions.h"
#include "common/ui/Ports.h"

namespace crm::client {

namespace {

constexpr int kBeatMs = 5000;

} // namespace

OnlineHeartbeat::OnlineHeartbeat(db::Connection& conn, const SessionContext& session,
                                 QString serverTable, QWidget* owner)
    : QObject(owner), m_conn(conn), m_session(session), m_serverTable(std::move(serverTable)),
      m_owner(owner)
{
    setObjectName(QStringLiteral("OnlineHeartbeat"));
    m_timer.setObjectName(QStringLiteral("Timer2"));
    m_timer.setInterval(kBeatMs);
    connect(&m_timer, &QTimer::timeout, this, &OnlineHeartbeat::beat);
}

void OnlineHeartbeat::start()
{
    m_timer.stop();
    beat(); // restarts the timer unless the program is ending
}

void OnlineHeartbeat::stop()
{
    m_timer.stop();
}

void OnlineHeartbeat::beat()
{
    if (terminationRequested()) {
        stop();
        return;
    }
    // Beats never overlap, even while one of them shows a message.
    m_timer.stop();

    int result = 0;
    try {
        result = sessions::checkServerUsers(m_conn, m_serverTable, m_session.userName);
    } catch (const db::DbError&) {
        if (sessions::connectionLost(m_conn)) {
            m_registered = false; // nothing can be ended on a connection that is gone
            Q_EMIT connectionLost();
            return;
        }
        // Locked or busy: no answer about the console either way. Only a console heartbeat
        // older than its limit means no console, so the next beat asks again.
        m_timer.start();
        return;
    }

    // 2 before this program registered the name: the session is someone else's.
    if (result == 2 && !m_registered) {
        m_registered = false; // ending this program must not end the other one's session
        end(QStringLiteral("当前工号已经有用户登录在线，请确认后重试！"));
        return;
    }
    if (result < 1) {
        m_registered = false;
        end(QStringLiteral("服务器没有运行，请稍后再打开软件！"));
        return;
    }
    m_registered = true;
    int count = -1;
    try {
        count = sessions::onlineUsers(m_conn, m_serverTable);
    } catch (const db::DbError&) {
        // The count waits for the next beat.
    }
    // A session registered just now is not in the console's count yet.
    if (count >= 0)
        Q_EMIT onlineText(QStringLiteral("在线人数:%1").arg(count + (result == 1 ? 1 : 0)));
    m_timer.start();
}

void OnlineHeartbeat::end(const QString& message)
{
    Q_EMIT ending();
    ui::messageBox(m_owner, appTitle(), message, QMessageBox::NoIcon, QMessageBox::Ok);
    requestTermination();
}

void OnlineHeartbeat::switchUser(const QString& previousUser)
{
    if (m_registered) {
        try {
            sessions::logoutUser(m_conn, previousUser);
        } catch (const db::DbError&) {
            // The console expires a session that was not ended.
        }
    }
    m_registered = false;
    start();
}

void OnlineHeartbeat::logout()
{
    stop();
    if (!m_registered || m_session.userName.isEmpty())
        return;
    try {
        sessions::logoutUser(m_conn, m_session.userName);
    } catch (const db::DbError&) {
    }
    m_registered = false;
}

} // namespace crm::client
