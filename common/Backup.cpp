#include "common/Backup.h"

#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

namespace crm::backup {

namespace {

// A finished backup replaces the old file only once it is whole.
void replaceWithFinished(const QString& partial, const QString& file)
{
    QFile::remove(file);
    if (!QFile::rename(partial, file)) {
        QFile::remove(partial);
        throw BackupError(QStringLiteral("无法写入备份文件 %1").arg(file));
    }
}

// ---- SQLite --------------------------------------------------------------------------------

QString sqliteMessage(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

struct SqliteFile
{
    sqlite3* db = nullptr;
    ~SqliteFile() { sqlite3_close(db); }
};

void openSqliteFile(SqliteFile& f, const QString& file, int flags)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &f.db, flags, nullptr);
    if (rc != SQLITE_OK)
        throw BackupError(QStringLiteral("无法打开 %1: %2").arg(file, sqliteMessage(f.db, rc)));
    sqlite3_busy_timeout(f.db, 10000);
}

// Copies every page of one database into another. The destination is written in one
// transaction: it holds either its old content or the whole copy, never a mixture.
void copyDatabase(sqlite3* dest, sqlite3* source)
{
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    if (!b)
        throw BackupError(sqliteMessage(dest, SQLITE_ERROR));
    int rc = SQLITE_OK;
    // The source has no busy handler of its own in a backup: retry while a writer holds it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(100);
    }
    const int finish = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw BackupError(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(": ") +
                          sqliteMessage(dest, rc));
    if (finish != SQLITE_OK)
        throw BackupError(sqliteMessage(dest, finish));
}

QString scalarText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw BackupError(sqliteMessage(db, SQLITE_ERROR));
    QString value;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw BackupError(sqliteMessage(db, rc));
    return value;
}

void backupSqlite(db::Connection& conn, const QString& file)
{
    sqlite3* live = conn.sqliteHandle();
    if (!live)
        throw BackupError(QStringLiteral("数据库没有连接"));
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    {
        SqliteFile dest;
        openSqliteFile(dest, partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        try {
            copyDatabase(dest.db, live);
        } catch (...) {
            sqlite3_close(dest.db);
            dest.db = nullptr;
            QFile::remove(partial);
            throw;
        }
    }
    replaceWithFinished(partial, file);
}

void restoreSqlite(db::Connection& conn, const QString& file)
{
    sqlite3* live = conn.sqliteHandle();
    if (!live)
        throw BackupError(QStringLiteral("数据库没有连接"));
    if (conn.transactionDepth() > 0)
        throw BackupError(QStringLiteral("还原时不能有未完成的事务"));
    if (!QFileInfo(file).isFile())
        throw BackupError(QStringLiteral("备份文件不存在: %1").arg(file));

    SqliteFile source;
    openSqliteFile(source, file, SQLITE_OPEN_READWRITE);
    // Check the file before the live database is touched: a damaged file, or a database that
    // is not one of ours, is refused with the live data unchanged.
    const QString integrity = scalarText(source.db, "pragma quick_check");
    if (integrity != QLatin1String("ok"))
        throw BackupError(QStringLiteral("备份文件已损坏: %1").arg(integrity));
    if (scalarText(source.db, "select count(*) from sqlite_master where type='table' and "
                              "name in ('T_SchemaVersion','Custom') collate nocase")
            .toInt() != 2)
        throw BackupError(QStringLiteral("%1 不是本系统的备份文件").arg(file));

    copyDatabase(live, source.db);
    conn.forgetCatalogue();
}

// ---- PostgreSQL ----------------------------------------------------------------------------

struct PgTarget
{
    QString host;
    QString port;
};

PgTarget pgTarget(const db::ConnectionSettings& s)
{
    PgTarget t;
    QString server = s.server.trimmed();
    if (server == QLatin1String("(local)") || server == QLatin1String("(Local)"))
        server.clear();
    if (server.startsWith(QLatin1Char('['))) {
        const int close = server.indexOf(QLatin1Char(']'));
        t.host = server.mid(1, close - 1);
        const QString rest = server.mid(close + 1);
        if (rest.size() > 1)
            t.port = rest.mid(1);
        return t;
    }
    const int sep = server.lastIndexOf(QRegularExpression(QStringLiteral("[:,]")));
    if (sep > 0 && server.count(QLatin1Char(':')) <= 1) {
        t.host = server.left(sep);
        t.port = server.mid(sep + 1);
    } else {
        t.host = server;
    }
    return t;
}

QStringList pgConnectionArguments(const db::ConnectionSettings& s)
{
    const PgTarget t = pgTarget(s);
    QStringList args;
    if (!t.host.isEmpty())
        args << QStringLiteral("-h") << t.host;
    if (!t.port.isEmpty())
        args << QStringLiteral("-p") << t.port;
    if (!s.user.isEmpty())
        args << QStringLiteral("-U") << s.user;
    args << QStringLiteral("-w"); // never wait for a password prompt
    return args;
}

QString findTool(const QString& name)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        throw BackupError(QStringLiteral("找不到 %1 (postgresql-client)").arg(name));
    return path;
}

// Runs a PostgreSQL client tool to its end; a failure carries the tool's own message.
QByteArray runTool(const QString& name, const QStringList& args, const db::ConnectionSettings& s,
                   const QStringList& extraEnv = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(qMax(1, s.connectTimeoutSecs)));
    for (const QString& kv : extraEnv)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.start(findTool(name), args);
    if (!p.waitForStarted())
        throw BackupError(QStringLiteral("无法启动 %1: %2").arg(name, p.errorString()));
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        throw BackupError(QStringLiteral("%1 失败 (%2): %3")
                              .arg(name)
                              .arg(p.exitCode())
                              .arg(err.isEmpty() ? p.errorString() : err));
    }
    return out;
}

void backupPostgres(db::Connection& conn, const QString& file)
{
    const db::ConnectionSettings& s = conn.settings();
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        runTool(QStringLiteral("pg_dump"),
                pgConnectionArguments(s)
                    << QStringLiteral("-Fc") << QStringLiteral("-f") << partial << s.database,
                s);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    replaceWithFinished(partial, file);
}

void restorePostgres(db::Connection& conn, const QString& file)
{
    const db::ConnectionSettings& s = conn.settings();
    if (conn.transactionDepth() > 0)
        throw BackupError(QStringLiteral("还原时不能有未完成的事务"));
    if (!QFileInfo(file).isFile())
        throw BackupError(QStringLiteral("备份文件不存在: %1").arg(file));
    // Reading the archive's table of contents refuses a file that is not a dump before any
    // session is ended; a dump without the data of this system's tables (another program's,
    // or only some tables) would leave the database as it was and still report success.
    const QString toc =
        QString::fromUtf8(runTool(QStringLiteral("pg_restore"), {QStringLiteral("-l"), file}, s));
    for (const char* table : {"custom", "t_schemaversion"}) {
        const QRegularExpression data(
            QStringLiteral("^\\d+; \\d+ \\d+ TABLE DATA \\S+ %1 ").arg(QLatin1String(table)),
            QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        if (!data.match(toc).hasMatch())
            throw BackupError(QStringLiteral("%1 不是本系统的备份文件").arg(file));
    }

    try {
        conn.query(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where "
                                  "datname=current_database() and pid<>pg_backend_pid()"));
    } catch (const db::DbError& e) {
        throw BackupError(QStringLiteral("无法断开其它连接: %1").arg(e.message()));
    }
    // One transaction: an error anywhere leaves the database as it was. A client that
    // reconnects and holds a lock makes the restore fail instead of waiting for ever.
    runTool(QStringLiteral("pg_restore"),
            pgConnectionArguments(s)
                << QStringLiteral("--clean") << QStringLiteral("--if-exists")
                << QStringLiteral("--no-owner") << QStringLiteral("--single-transaction")
                << QStringLiteral("-d") << s.database << file,
            s, {QStringLiteral("PGOPTIONS=-c lock_timeout=60000")});
    conn.forgetCatalogue();
}

} // namespace

QString backupFolder(const QString& programDir)
{
    return programDir + QStringLiteral("/Backup");
}

QString backupFileName(const QString& programDir, const QDate& day)
{
    return backupFolder(programDir) + QStringLiteral("/Crm") +
           QString::number(day.dayOfWeek() % 7) + QStringLiteral(".bak");
}

QString dailyBackupFileName(const QString& programDir)
{
    return backupFileName(programDir, Clock::instance().today());
}

void backupDatabase(db::Connection& conn, const QString& file)
{
    if (!conn.isOpen())
        throw BackupError(QStringLiteral("数据库没有连接"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (conn.isSqlite())
        backupSqlite(conn, file);
    else
        backupPostgres(conn, file);
}

void restoreDatabase(db::Connection& conn, const QString& file)
{
    if (!conn.isOpen())
        throw BackupError(QStringLiteral("数据库没有连接"));
    if (conn.isSqlite())
        restoreSqlite(conn, file);
    else
        restorePostgres(conn, file);
}

} // namespace crm::backup
