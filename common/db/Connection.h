#pragma once

#include "common/db/DbError.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

struct sqlite3;
struct pg_conn;

namespace crm::db {

enum class Engine { SQLite, PostgreSQL };

// Stamped into the header of every SQLite database this system makes ("CRM1"); open() refuses
// files without it unless they hold this system's schema.
constexpr quint32 kSqliteApplicationId = 0x43524d31;

// The schema version this build reads and writes (T_SchemaVersion). crmdb creates and migrates
// databases to it; the client and the console work on no other (schemaVersionProblem).
constexpr int kSchemaVersion = 10;

QString engineName(Engine e); // "SQLite" / "PostgreSQL", the DBConn/Provider values
bool engineFromName(const QString& name, Engine* out);

struct ConnectionSettings
{
    Engine engine = Engine::SQLite;
    QString server;   // PostgreSQL host, optionally "host:port"; empty = local socket
    QString database; // SQLite: the file (absolute); PostgreSQL: the database name
    QString user;
    QString password;
    int connectTimeoutSecs = 5;

    QString describe() const; // for messages: the server and database named
};

// The engine's message in the users' words, naming the file (or the server's database) where
// that helps: a full disk, a database locked by another program, a read-only one. Messages of
// no known kind, and messages already translated, come back unchanged. Connection translates
// every failure it reports; whoever shows an engine's message from elsewhere passes it here.
QString userMessage(const QString& engineMessage, const ConnectionSettings& settings);
// What a write to a read-only database is told: which file or database it is.
QString readOnlyMessage(const ConnectionSettings& settings);

// Why the programs cannot work on a database whose stored schema version is `stored`; empty
// when it is this build's. A newer schema needs a newer program; an older one crmdb migrate.
QString schemaVersionProblem(int stored, int current = kSchemaVersion);

// How promptly the database answered a connection's writes lately. Each write (an outermost
// transaction) is noted with its time (crm::Clock) and whether the database kept it waiting.
class AnswerLog
{
public:
    static constexpr qint64 kKeepMs = 10 * 60 * 1000; // older notes are dropped
    static constexpr qsizetype kKeepNotes = 1000;     // and the oldest beyond so many

    void note(const QDateTime& at, bool late);
    void clear() { m_notes.clear(); }
    // Of the `windowMs` before `now`, the time in which writes were answered promptly: a span
    // between two notes counts only when both were prompt (the database may have been busy
    // from the moment after a late answer until just before a prompt one), the time before the
    // first note when that one was prompt. `lateNow` tells how the work at `now` went.
    qint64 promptMs(const QDateTime& now, qint64 windowMs, bool lateNow) const;

private:
    struct Note
    {
        QDateTime at;
        bool late = false;
    };
    QList<Note> m_notes; // oldest first
};

// One open database on either engine. Statements are SQL text in the portable dialect;
// failures throw DbError carrying the statement.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens; on failure returns false and sets error. A missing SQLite file is a failure,
    // never a new empty database, and so is a file that is not this system's database (an
    // empty file, another program's database): it is read, never changed. PostgreSQL
    // sessions run with standard_conforming_strings=on or fail.
    bool open(const ConnectionSettings& settings, QString* error = nullptr);
    // Creates a missing SQLite file (the init tools only).
    bool openOrCreate(const ConnectionSettings& settings, QString* error = nullptr);
    void close();
    bool isOpen() const;

    Engine engine() const { return m_settings.engine; }
    bool isSqlite() const { return m_settings.engine == Engine::SQLite; }
    const ConnectionSettings& settings() const { return m_settings; }
    QSqlDatabase database() const;
    sqlite3* sqliteHandle() const;   // null on PostgreSQL
    pg_conn* postgresHandle() const; // libpq's PGconn; null on SQLite

    void exec(const QString& sql);
    // Runs a statement that returns rows; the query is forward-only and positioned before
    // the first row.
    QSqlQuery query(const QString& sql);
    QVariant scalar(const QString& sql); // first column of the first row, null when none
    // Runs an INSERT and returns the value of keyColumn of the new row.
    qint64 insert(const QString& insertSql, const QString& keyColumn);

    // On SQLite the outermost level is "begin immediate": it waits for the write lock.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }
    // A statement run past query() failed: inside a transaction, its commit then fails.
    void statementFailed();
    // Runs fn once the work written so far is committed: at once outside a transaction, after
    // the outermost commit inside one; dropped when the level it was given in rolls back.
    // What the program tells its windows about a write waits for the write to stand.
    void afterCommit(std::function<void()> fn);

    // A statement slower than this was kept waiting (PostgreSQL gives no other sign of a lock
    // wait that ended in time).
    static constexpr int kPromptMs = 500;
    // Statements the database kept waiting: SQLite's wait for another writer's lock, a lock
    // refused (busy, lock time-out), an answer slower than kPromptMs. Callers compare counts.
    quint64 lateAnswers() const { return m_late; }
    void noteLateAnswer() { ++m_late; } // a wait the caller saw for itself
    // Whether the open transaction has been kept waiting so far; false outside one.
    bool transactionKeptWaiting() const { return m_depth > 0 && m_late > m_lateAtBegin; }
    // The writes of the last minutes, prompt or kept waiting.
    const AnswerLog& answers() const { return m_answers; }
    // SQLite: how long a statement waits for another writer's lock (10 s after open).
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }
    int busyTimeout() const { return m_busyTimeoutMs; }
    // The database takes no writes: a SQLite file opened read-only (no write permission), a
    // PostgreSQL session in read-only transactions.
    bool isReadOnly();

    bool tableExists(const QString& table);
    QStringList columns(const QString& table); // in table order, as the catalogue spells them
    QString keyColumn(const QString& table);   // the integer key, empty when none
    void forgetCatalogue();                    // after DDL

    QString literal(const QVariant& value) const; // sql::literal plus engine-specific blobs

private:
    bool openImpl(const ConnectionSettings& settings, bool create, QString* error);
    void registerSqliteFunctions();
    static int sqliteBusy(void* self, int count);
    void writeEnded(); // the outermost transaction is over: noted in the answer log

    QString m_name;
    ConnectionSettings m_settings;
    int m_depth = 0;
    int m_failedAt = 0; // outermost transaction level with a failed statement not undone
    quint64 m_late = 0;
    quint64 m_lateAtBegin = 0; // m_late when the outermost transaction began
    AnswerLog m_answers;
    int m_busyTimeoutMs = 10000;
    QElapsedTimer m_busyWait; // since the current lock wait began
    QHash<QString, QStringList> m_columns;
    QHash<QString, QString> m_keys;
    struct Pending
    {
        int level; // the transaction depth whose commit it waits for
        std::function<void()> fn;
    };
    std::vector<Pending> m_afterCommit;
};

// Commits only when told; rolls back when it goes out of scope uncommitted, so an exception
// never leaves half a change behind. Nested guards become savepoints. A statement that failed
// inside the guard (and was not undone by an inner guard) makes commit() roll back and throw.
class Transaction
{
public:
    explicit Transaction(Connection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    Connection& m_conn;
    int m_level = 0; // the connection's depth inside this guard
    bool m_done = false;
};

// The schema version stored in T_SchemaVersion, 0 when the database holds none.
int storedSchemaVersion(Connection& conn);
// schemaVersionProblem for the connection's database.
QString schemaVersionProblem(Connection& conn);

} // namespace crm::db
