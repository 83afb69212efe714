#include "common/OnlineSessions.h"

#include "common/Clock.h"
#include "common/SqlText.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSysInfo>

#include <libpq-fe.h>

namespace crm::sessions {

namespace {

// Every session time is written and compared with the database server's clock.
QString nowSql(const db::Connection& conn)
{
    return conn.isSqlite() ? QStringLiteral("datetime('now','localtime')")
                           : QStringLiteral("localtimestamp(0)");
}

QString secondsAgoSql(const db::Connection& conn, int secs)
{
    return conn.isSqlite()
               ? QStringLiteral("datetime('now','localtime','-%1 seconds')").arg(secs)
               : QStringLiteral("(localtimestamp(0) - interval '%1 seconds')").arg(secs);
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString text = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    return dt;
}

QString durationText(qint64 secs)
{
    secs = qMax<qint64>(0, secs);
    auto twoDigits = [](qint64 n) {
        return QString::number(n).rightJustified(2, QLatin1Char('0'));
    };
    return QStringLiteral("%1:%2:%3")
        .arg(twoDigits(secs / 3600), twoDigits(secs / 60 % 60), twoDigits(secs % 60));
}

QString liveConsoleCondition(const db::Connection& conn, const QString& name)
{
    return QStringLiteral("F_Name=%1 and F_Beat>=%2")
        .arg(sql::q(name), secondsAgoSql(conn, kConsoleStaleSecs));
}

bool consoleRunning(db::Connection& conn, const QString& name)
{
    return conn.scalar(QStringLiteral("select count(*) from T_ServerHeartbeat where ") +
                       liveConsoleCondition(conn, name))
               .toInt() > 0;
}

// SQLite's wait for another writer is the connection's; shortened for the check and restored.
// PostgreSQL: set for the check's own transaction only.
class ShortLockWait
{
public:
    ShortLockWait(db::Connection& conn, int ms) : m_conn(conn), m_previous(conn.busyTimeout())
    {
        conn.setBusyTimeout(ms);
    }
    ~ShortLockWait() { m_conn.setBusyTimeout(m_previous); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    db::Connection& m_conn;
    int m_previous;
};

// The console's last beat and its age on the database's clock; no beat when it has no row (it
// stopped, or never ran).
struct ConsoleBeat
{
    bool exists = false;
    qint64 ageSecs = 0;
};

ConsoleBeat lastConsoleBeat(db::Connection& conn, const QString& name)
{
    QSqlQuery q = conn.query(QStringLiteral("select max(F_Beat), %1 from T_ServerHeartbeat where "
                                            "F_Name=%2")
                                 .arg(nowSql(conn), sql::q(name)));
    ConsoleBeat beat;
    if (q.next() && !q.value(0).isNull()) {
        beat.exists = true;
        beat.ageSecs = toDateTime(q.value(0)).secsTo(toDateTime(q.value(1)));
    }
    return beat;
}

} // namespace

bool consoleSilentWhileAnswered(const db::AnswerLog& answers, const QDateTime& now,
                                qint64 beatAgeSecs, bool keptWaitingNow)
{
    if (keptWaitingNow || beatAgeSecs <= kConsoleStaleSecs)
        return false;
    return answers.promptMs(now, beatAgeSecs * 1000, false) > qint64(kConsoleStaleSecs) * 1000;
}

QString serverTableName(const QString& industryCode, const QString& versionText)
{
    return QStringLiteral("TServer_") + industryCode + QStringLiteral("_A_") + versionText.left(2);
}

QDateTime databaseNow(db::Connection& conn)
{
    return toDateTime(conn.scalar(QStringLiteral("select ") + nowSql(conn)));
}

ProcessId ProcessId::current()
{
    return {QSysInfo::machineHostName(), QCoreApplication::applicationPid()};
}

ConsoleSession::ConsoleSession(db::Connection& conn, QString name, ProcessId self)
    : m_conn(conn), m_name(std::move(name)), m_self(std::move(self))
{
}

void ConsoleSession::insertRow()
{
    m_rowId = m_conn.insert(
        QStringLiteral("insert into T_ServerHeartbeat (F_Name, F_Host, F_Pid, F_StartedAt, F_Beat) "
                       "values (%1, %2, %3, %4, %4)")
            .arg(sql::q(m_name), sql::q(m_self.host), sql::num(m_self.pid), nowSql(m_conn)),
        QStringLiteral("F_ID"));
}

void ConsoleSession::start()
{
    db::Transaction t(m_conn);
    // Rows of consoles that died without stopping, and of an earlier start of this process.
    m_conn.exec(QStringLiteral("delete from T_ServerHeartbeat where F_Beat<%1 or (F_Host=%2 and "
                               "F_Pid=%3)")
                    .arg(secondsAgoSql(m_conn, kConsoleStaleSecs), sql::q(m_self.host),
                         sql::num(m_self.pid)));
    insertRow();
    t.commit();
}

void ConsoleSession::beat()
{
    if (m_rowId > 0) {
        QSqlQuery q = m_conn.query(QStringLiteral("update T_ServerHeartbeat set F_Beat=%1 where "
                                                  "F_ID=%2")
                                       .arg(nowSql(m_conn), sql::num(m_rowId)));
        if (q.numRowsAffected() > 0)
            return;
    }
    // The row vanished (a restore, a clean-up by hand): the console is still here.
    insertRow();
}

void ConsoleSession::stop()
{
    if (m_rowId <= 0)
        return;
    db::Transaction t(m_conn);
    m_conn.exec(
        QStringLiteral("delete from T_ServerHeartbeat where F_ID=%1").arg(sql::num(m_rowId)));
    m_rowId = 0;
    // Clients end at their next check once no console beats, so their sessions go with it and
    // the users can log in again as soon as a console runs.
    if (!consoleRunning(m_conn, m_name))
        m_conn.exec(QStringLiteral("delete from T_OnlineUsers"));
    t.commit();
}

int ConsoleSession::countOnlineUsers()
{
    m_conn.exec(QStringLiteral("delete from T_OnlineUsers where F_LastBeat<%1")
                    .arg(secondsAgoSql(m_conn, kSessionStaleSecs)));
    return m_conn.scalar(QStringLiteral("select count(*) from T_OnlineUsers")).toInt();
}

QList<OnlineUser> ConsoleSession::onlineUsers()
{
    const QDateTime now = databaseNow(m_conn);
    QSqlQuery q = m_conn.query(QStringLiteral("select F_ID, F_User, F_LoginTime, F_Memo from "
                                              "T_OnlineUsers where F_LastBeat>=%1 order by "
                                              "F_LoginTime, F_ID")
                                   .arg(secondsAgoSql(m_conn, kSessionStaleSecs)));
    QList<OnlineUser> users;
    while (q.next()) {
        OnlineUser u;
        u.id = q.value(0).toLongLong();
        u.user = q.value(1).toString();
        u.loginTime = toDateTime(q.value(2));
        u.timeOnline = durationText(u.loginTime.isValid() ? u.loginTime.secsTo(now) : 0);
        u.memo = q.value(3).toString();
        users << u;
    }
    return users;
}

int checkServerUsers(db::Connection& conn, const QString& serverTable, const QString& user,
                     const QString& memo, const ProcessId& client)
{
    const ShortLockWait wait(conn, kClientLockWaitMs);
    db::Transaction t(conn);
    if (!conn.isSqlite())
        conn.exec(QStringLiteral("set local lock_timeout = %1").arg(kClientLockWaitMs));
    // Two clients checking the same name at once must not both register it. PostgreSQL: a lock
    // per name; SQLite: the delete below takes the write lock before anything is read.
    if (!conn.isSqlite())
        conn.scalar(QStringLiteral("select pg_advisory_xact_lock(7411, hashtext(lower(%1)))")
                        .arg(sql::q(user)));
    conn.exec(QStringLiteral("delete from T_OnlineUsers where F_User=%1 and F_LastBeat<%2")
                  .arg(sql::q(user), secondsAgoSql(conn, kSessionStaleSecs)));
    if (!consoleRunning(conn, serverTable)) {
        const ConsoleBeat beat = lastConsoleBeat(conn, serverTable);
        if (!beat.exists ||
            consoleSilentWhileAnswered(conn.answers(), Clock::instance().now(), beat.ageSecs,
                                       conn.transactionKeptWaiting())) {
            t.commit();
            return 0;
        }
        // Its beat went stale while the database kept writers waiting: the console is taken to
        // be running, and is judged again at the next check.
    }

    QSqlQuery live = conn.query(
        QStringLiteral("select F_ID from T_OnlineUsers where F_User=%1 and F_Host=%2 and F_Pid=%3")
            .arg(sql::q(user), sql::q(client.host), sql::num(client.pid)));
    if (live.next()) {
        const qint64 id = live.value(0).toLongLong();
        live.finish();
        conn.exec(QStringLiteral("update T_OnlineUsers set F_LastBeat=%1 where F_ID=%2")
                      .arg(nowSql(conn), sql::num(id)));
        t.commit();
        return 2;
    }
    live.finish();
    if (conn.scalar(QStringLiteral("select count(*) from T_OnlineUsers where F_User=%1")
                        .arg(sql::q(user)))
            .toInt() > 0) {
        t.commit();
        return 2;
    }

    const QString remark =
        memo.isEmpty() ? QStringLiteral("%1 (%2)").arg(client.host, QString::number(client.pid))
                       : memo;
    conn.exec(QStringLiteral("insert into T_OnlineUsers (F_User, F_Host, F_Pid, F_LoginTime, "
                             "F_LastBeat, F_Memo) values (%1, %2, %3, %4, %4, %5)")
                  .arg(sql::q(user), sql::q(client.host), sql::num(client.pid), nowSql(conn),
                       sql::q(remark)));
    t.commit();
    return 1;
}

void logoutUser(db::Connection& conn, const QString& user)
{
    conn.exec(QStringLiteral("delete from T_OnlineUsers where F_User=%1").arg(sql::q(user)));
}

int onlineUsers(db::Connection& conn, const QString& serverTable)
{
    const QVariant lastBeat =
        conn.scalar(QStringLiteral("select max(F_Beat) from T_ServerHeartbeat where ") +
                    liveConsoleCondition(conn, serverTable));
    if (lastBeat.isNull())
        return -1;
    return conn
        .scalar(QStringLiteral("select count(*) from T_OnlineUsers where F_LastBeat>=%1 and "
                               "F_LoginTime<(select max(F_Beat) from T_ServerHeartbeat where %2)")
                    .arg(secondsAgoSql(conn, kSessionStaleSecs),
                         liveConsoleCondition(conn, serverTable)))
        .toInt();
}

bool connectionLost(db::Connection& conn)
{
    if (!conn.isOpen())
        return true;
    if (!conn.isSqlite()) {
        pg_conn* handle = conn.postgresHandle();
        if (!handle || PQstatus(handle) == CONNECTION_BAD)
            return true;
    }
    // Inside a transaction a failed statement makes PostgreSQL refuse every further one, so a
    // probe there would prove nothing.
    if (conn.transactionDepth() > 0)
        return false;
    try {
        // Reads the file itself on SQLite: a vanished or replaced volume fails here.
        conn.scalar(conn.isSqlite() ? QStringLiteral("select count(*) from sqlite_master")
                                    : QStringLiteral("select 1"));
    } catch (const db::DbError&) {
        return true;
    }
    return false;
}

} // namespace crm::sessions
