#pragma once

#include "common/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Online sessions between crmserver and the clients, the same on both engines. The console
// proves it is alive by refreshing a heartbeat row (T_ServerHeartbeat); clients register and
// refresh a row per user (T_OnlineUsers); rows whose heartbeat stopped expire. Times are the
// database server's clock, so machines with different clocks agree.
namespace crm::sessions {

constexpr int kConsoleBeatSecs = 2;   // the console refreshes its row this often
constexpr int kConsoleStaleSecs = 10; // a console silent this long is not running
constexpr int kSessionStaleSecs = 30; // a client silent this long has gone (crash)
// How long a client's check waits for another writer before it gives up for this beat: the
// check runs on the window's thread, and a busy database is no reason to freeze it.
constexpr int kClientLockWaitMs = 1000;

// "TServer_" + industry code + "_A_" + first two characters of the version text; compared
// without regard to case, so the client's "v3" and the console's "V3" meet.
QString serverTableName(const QString& industryCode, const QString& versionText);

// "Now" on the database server, the clock every session time is taken from.
QDateTime databaseNow(db::Connection& conn);

// Who holds a session or a heartbeat: the machine and the process. A client refreshes only
// its own session, so a refused second start cannot keep a crashed client's session alive.
struct ProcessId
{
    QString host;
    qint64 pid = 0;
    static ProcessId current();
};

struct OnlineUser
{
    qint64 id = 0;
    QString user;
    QDateTime loginTime;
    QString timeOnline; // "hh:mm:ss", hours may exceed 24
    QString memo;       // host and process of the client unless the client gave a remark
};

// The console's side.
class ConsoleSession
{
public:
    ConsoleSession(db::Connection& conn, QString name, ProcessId self = ProcessId::current());
    void start();           // registers (or takes over) the heartbeat row
    void beat();            // refreshes it (re-registers when it vanished); every kConsoleBeatSecs
    void stop();            // removes it: clients then see no console
    int countOnlineUsers(); // expires stale sessions, returns the count
    QList<OnlineUser> onlineUsers();
    bool isStarted() const { return m_rowId > 0; }

private:
    void insertRow();

    db::Connection& m_conn;
    QString m_name;
    ProcessId m_self;
    qint64 m_rowId = 0;
};

// Whether a console whose last beat is beatAgeSecs old has really stopped. Behind another
// writer's lock the console's beats wait like everybody's writes, so its beat going stale
// proves nothing unless the database answered promptly meanwhile: it has stopped only when
// the writes of this connection (answers, at `now`) were answered promptly for longer than
// kConsoleStaleSecs of that time, and the present one was not kept waiting either.
bool consoleSilentWhileAnswered(const db::AnswerLog& answers, const QDateTime& now,
                                qint64 beatAgeSecs, bool keptWaitingNow);

// The client's side. Returns 1 when the user's session has just been registered, 2 when the
// name already has a live session (refreshed when it is the caller's own), 0 when no console
// is running: none has a heartbeat row, or its beat went silent while the database answered
// (consoleSilentWhileAnswered; a beat stale behind a busy database counts as running).
// Expired sessions are replaced. Throws DbError when the database did not answer, among
// others when another writer held it longer than kClientLockWaitMs: that says nothing about
// the console, and the caller asks again at its next beat.
int checkServerUsers(db::Connection& conn, const QString& serverTable, const QString& user,
                     const QString& memo = {}, const ProcessId& client = ProcessId::current());
void logoutUser(db::Connection& conn, const QString& user);
// The count as of the console's last beat (sessions registered since are not in it yet),
// -1 when no console is running.
int onlineUsers(db::Connection& conn, const QString& serverTable);

// True when the connection can no longer run statements: closed, dropped by the server (a
// restore, a restart) or its database unreadable. A statement that failed on a connection that
// still answers (a lock, a busy database) leaves it false.
bool connectionLost(db::Connection& conn);

} // namespace crm::sessions
