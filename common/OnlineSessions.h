#pragma once

#include "db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Online sessions between crmserver and the clients, the same on both engines. The console
// proves it is alive by refreshing a heartbeat row; clients register and refresh a row per
// user; rows whose heartbeat stopped expire. Times are the database server's clock, so
// machines with different clocks agree.
namespace crm::sessions {

constexpr int kConsoleBeatSecs = 2;     // the console refreshes its row this often
constexpr int kConsoleStaleSecs = 10;   // a console silent this long is not running
constexpr int kSessionStaleSecs = 30;   // a client silent this long has gone (crash)

// "TServer_" + industry code + "_A_" + first two characters of the version text; compared
// without regard to case, so the client's "v3" and the console's "V3" meet.
QString serverTableName(const QString& industryCode, const QString& versionText);

struct OnlineUser
{
    QString user;
    QDateTime loginTime;
    QString timeOnline; // "hh:mm:ss", hours may exceed 24
    QString memo;       // host and process of the client
};

// The console's side.
class ConsoleSession
{
public:
    ConsoleSession(db::Connection& conn, QString name);
    void start();              // registers (or takes over) the heartbeat row
    void beat();               // refreshes it; call every kConsoleBeatSecs
    void stop();               // removes it: clients then see no console
    int countOnlineUsers();    // expires stale sessions, returns the count
    QList<OnlineUser> onlineUsers();

private:
    db::Connection& m_conn;
    QString m_name;
};

// The client's side. Returns 1 when the user's session has just been registered, 2 when the
// name already has a live session, 0 when no console is running.
int checkServerUsers(db::Connection& conn, const QString& serverTable, const QString& user,
                     const QString& memo = {});
void logoutUser(db::Connection& conn, const QString& user);
// The count the console last published, -1 when no console is running.
int onlineUsers(db::Connection& conn, const QString& serverTable);

} // namespace crm::sessions
