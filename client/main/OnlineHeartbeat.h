#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace crm::db {
class Connection;
}

namespace crm::client {

struct SessionContext;

// The client's online session with the console. The first beat (when the frame opens, after a
// re-login) registers the user and refuses a name that is online elsewhere; later beats keep
// the session alive and report the number of users online. No console running ends the
// program. A beat the database did not answer (another client holding a write lock, a busy
// server) is simply tried again at the next one; a connection that is gone is reported once.
class OnlineHeartbeat : public QObject
{
    Q_OBJECT
public:
    // owner parents the messages; serverTable names the console's session
    // (sessions::serverTableName).
    OnlineHeartbeat(db::Connection& conn, const SessionContext& session, QString serverTable,
                    QWidget* owner);

    void start(); // a first beat now, then the timer
    void stop();  // no further beats
    void beat();  // one beat (Timer2's tick)
    // After a re-login: the previous user's session is ended and the new user registered by a
    // first beat, which refuses a name online elsewhere.
    void switchUser(const QString& previousUser);
    // A normal end: the user's session is ended, but only while it is this program's own.
    void logout();
    bool isRegistered() const { return m_registered; }
    QTimer& timer() { return m_timer; }

Q_SIGNALS:
    void onlineText(const QString& text); // "在线人数:n", for the status bar
    // The program is about to end (name online elsewhere, no console): other timers stop now,
    // before the message, so that nothing else is shown over it.
    void ending();
    // The connection is gone: the beats have stopped; the frame tells the user.
    void connectionLost();

private:
    void end(const QString& message);

    db::Connection& m_conn;
    const SessionContext& m_session;
    QString m_serverTable;
    QWidget* m_owner;
    QTimer m_timer;
    bool m_registered = false; // the current user's session is ours to end
};

} // namespace crm::client
