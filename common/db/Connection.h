#pragma once

#include "common/db/DbError.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct pg_conn;

namespace crm::db {

enum class Engine { SQLite, PostgreSQL };

// Stamped into the header of every SQLite database this system makes ("CRM1"); open() refuses
// files without it unless they hold this system's schema.
constexpr quint32 kSqliteApplicationId = 0x43524d31;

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

    bool tableExists(const QString& table);
    QStringList columns(const QString& table); // in table order, as the catalogue spells them
    QString keyColumn(const QString& table);   // the integer key, empty when none
    void forgetCatalogue();                    // after DDL

    QString literal(const QVariant& value) const; // sql::literal plus engine-specific blobs

private:
    bool openImpl(const ConnectionSettings& settings, bool create, QString* error);
    void registerSqliteFunctions();

    QString m_name;
    ConnectionSettings m_settings;
    int m_depth = 0;
    int m_failedAt = 0; // outermost transaction level with a failed statement not undone
    QHash<QString, QStringList> m_columns;
    QHash<QString, QString> m_keys;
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

} // namespace crm::db
