#include "common/Backup.h"

#include "common/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace crm::backup {

namespace {

bool cancelled(const Control& c)
{
    return c.cancel && c.cancel->load();
}

void report(const Control& c, const QString& state, int percent)
{
    if (c.progress)
        c.progress(state, percent);
}

const QString kCancelled = QStringLiteral("备份或还原已取消");

// Each run writes its own partial file, so it never touches what an earlier, interrupted run
// left behind until it has a whole backup of its own.
QString partialName(const QString& file)
{
    return QStringLiteral("%1.%2.part")
        .arg(file, QString::number(QCoreApplication::applicationPid()));
}

// Partial files and their SQLite journals of earlier runs, and the name of the old scheme.
void removeLeftovers(const QString& file)
{
    const QFileInfo info(file);
    QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList(
        {info.fileName() + QStringLiteral(".part*"), info.fileName() + QStringLiteral(".*.part*")},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        dir.remove(name);
}

// One rename(2) replaces the old file by the finished one: at every moment the file holds
// either the old or the new backup.
void replaceWithFinished(const QString& partial, const QString& file)
{
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(file).constData()) !=
        0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        throw BackupError(QStringLiteral("无法写入备份文件 %1: %2").arg(file, reason));
    }
    removeLeftovers(file);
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

// Copies every page of one database into another, a few hundred pages a step, so progress can
// be shown and a cancel is seen between steps. The destination is written in one transaction,
// held from the first step to the last: it holds either its old content or the whole copy.
void copyDatabase(sqlite3* dest, sqlite3* source, const Control& control, const QString& state)
{
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    if (!b)
        throw BackupError(sqliteMessage(dest, SQLITE_ERROR));
    int rc = SQLITE_OK;
    int busy = 0;
    for (;;) {
        if (cancelled(control)) {
            rc = SQLITE_INTERRUPT;
            break;
        }
        rc = sqlite3_backup_step(b, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // The source has no busy handler of its own in a backup: retry while a writer
            // holds it, for as long as the busy time-out of a connection.
            if (++busy > 100)
                break;
            QThread::msleep(100);
            continue;
        }
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            break;
        busy = 0;
        const int total = sqlite3_backup_pagecount(b);
        if (total > 0)
            report(control, state, int(100LL * (total - sqlite3_backup_remaining(b)) / total));
        if (rc == SQLITE_DONE)
            break;
    }
    const int finish = sqlite3_backup_finish(b);
    if (rc == SQLITE_INTERRUPT)
        throw BackupError(kCancelled);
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

void backupSqlite(db::Connection& conn, const QString& file, const Control& control)
{
    sqlite3* live = conn.sqliteHandle();
    if (!live)
        throw BackupError(QStringLiteral("数据库没有连接"));
    const QString partial = partialName(file);
    QFile::remove(partial);
    // A read transaction on the source for the whole copy: every step reads the same
    // snapshot, and writers of other connections (WAL) neither wait for it nor restart it.
    const bool ownRead = sqlite3_get_autocommit(live) != 0;
    if (ownRead) {
        sqlite3_exec(live, "begin", nullptr, nullptr, nullptr);
        sqlite3_exec(live, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    try {
        SqliteFile dest;
        openSqliteFile(dest, partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copyDatabase(dest.db, live, control, QStringLiteral("正在备份"));
    } catch (...) {
        if (ownRead)
            sqlite3_exec(live, "rollback", nullptr, nullptr, nullptr);
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
        throw;
    }
    if (ownRead)
        sqlite3_exec(live, "rollback", nullptr, nullptr, nullptr);
    replaceWithFinished(partial, file);
}

void restoreSqlite(db::Connection& conn, const QString& file, const Control& control)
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

    copyDatabase(live, source.db, control, QStringLiteral("正在还原"));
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

// Runs a PostgreSQL client tool to its end; a failure carries the tool's own message. The tool
// is killed when the work is cancelled. With onLine, every line the tool writes to its standard
// error (its verbose progress) is passed on as it comes.
QByteArray runTool(const QString& name, const QStringList& args, const db::ConnectionSettings& s,
                   const Control& control, const QStringList& extraEnv = {},
                   const std::function<void(const QString&)>& onLine = {})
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
    QByteArray out;
    QByteArray errors;
    QByteArray pendingLine;
    auto readErrors = [&] {
        const QByteArray chunk = p.readAllStandardError();
        errors += chunk;
        if (!onLine)
            return;
        pendingLine += chunk;
        int nl;
        while ((nl = pendingLine.indexOf('\n')) >= 0) {
            onLine(QString::fromLocal8Bit(pendingLine.left(nl)).trimmed());
            pendingLine.remove(0, nl + 1);
        }
    };
    while (!p.waitForFinished(100)) {
        if (p.state() == QProcess::NotRunning)
            break;
        out += p.readAllStandardOutput();
        readErrors();
        if (cancelled(control)) {
            p.kill();
            p.waitForFinished(5000);
            throw BackupError(kCancelled);
        }
    }
    out += p.readAllStandardOutput();
    readErrors();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // The verbose progress is not the reason: keep the tool's error lines when it has some.
        QStringList lines =
            QString::fromLocal8Bit(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList reasons;
        for (const QString& l : std::as_const(lines))
            if (l.contains(QLatin1String("error"), Qt::CaseInsensitive) ||
                l.contains(QLatin1String("fatal"), Qt::CaseInsensitive) ||
                l.contains(QLatin1String("detail"), Qt::CaseInsensitive))
                reasons << l.trimmed();
        if (reasons.isEmpty())
            reasons = lines.mid(qMax(0, int(lines.size()) - 3));
        const QString err = reasons.join(QLatin1Char('\n')).trimmed();
        throw BackupError(
            QStringLiteral("%1 失败 (%2): %3")
                .arg(name, QString::number(p.exitCode()), err.isEmpty() ? p.errorString() : err));
    }
    return out;
}

void backupPostgres(db::Connection& conn, const QString& file, const Control& control)
{
    const db::ConnectionSettings& s = conn.settings();
    const QString partial = partialName(file);
    QFile::remove(partial);
    // A lock held by a client makes the dump fail after lockWaitSecs instead of waiting for
    // ever. The verbose lines name the table being dumped, which is the progress shown.
    const QStringList args =
        pgConnectionArguments(s)
        << QStringLiteral("--lock-wait-timeout=%1").arg(qMax(1, control.lockWaitSecs) * 1000)
        << QStringLiteral("-v") << QStringLiteral("-Fc") << QStringLiteral("-f") << partial
        << s.database;
    static const QRegularExpression table(
        QStringLiteral("dumping contents of table \"?([^\"]+)\"?"));
    try {
        report(control, QStringLiteral("正在备份"), -1);
        runTool(QStringLiteral("pg_dump"), args, s, control, {}, [&](const QString& line) {
            const auto m = table.match(line);
            if (m.hasMatch())
                report(control, QStringLiteral("正在备份 %1").arg(m.captured(1)), -1);
        });
    } catch (const BackupError& e) {
        QFile::remove(partial);
        // pg_dump enforces the lock wait through a statement time-out: say what was waited for.
        if (e.message().contains(QLatin1String("statement timeout")))
            throw BackupError(
                QStringLiteral("等待表锁超过 %1 秒（另一个会话正占用表）: %2")
                    .arg(QString::number(qMax(1, control.lockWaitSecs)), e.message()));
        throw;
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    replaceWithFinished(partial, file);
}

void restorePostgres(db::Connection& conn, const QString& file, const Control& control)
{
    const db::ConnectionSettings& s = conn.settings();
    if (conn.transactionDepth() > 0)
        throw BackupError(QStringLiteral("还原时不能有未完成的事务"));
    if (!QFileInfo(file).isFile())
        throw BackupError(QStringLiteral("备份文件不存在: %1").arg(file));
    // Reading the archive's table of contents refuses a file that is not a dump before any
    // session is ended; a dump without the data of this system's tables (another program's,
    // or only some tables) would leave the database as it was and still report success.
    const QString toc = QString::fromUtf8(
        runTool(QStringLiteral("pg_restore"), {QStringLiteral("-l"), file}, s, control));
    for (const char* table : {"custom", "t_schemaversion"}) {
        const QRegularExpression data(
            QStringLiteral("^\\d+; \\d+ \\d+ TABLE DATA \\S+ %1 ").arg(QLatin1String(table)),
            QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        if (!data.match(toc).hasMatch())
            throw BackupError(QStringLiteral("%1 不是本系统的备份文件").arg(file));
    }

    QString keep;
    for (int pid : control.keepSessions)
        keep += QStringLiteral(" and pid<>%1").arg(pid);
    try {
        conn.query(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where "
                                  "datname=current_database() and pid<>pg_backend_pid()") +
                   keep);
    } catch (const db::DbError& e) {
        throw BackupError(QStringLiteral("无法断开其它连接: %1").arg(e.message()));
    }
    // One transaction: an error anywhere leaves the database as it was. A client that
    // reconnects and holds a lock makes the restore fail instead of waiting for ever.
    report(control, QStringLiteral("正在还原"), -1);
    runTool(
        QStringLiteral("pg_restore"),
        pgConnectionArguments(s) << QStringLiteral("--clean") << QStringLiteral("--if-exists")
                                 << QStringLiteral("--no-owner")
                                 << QStringLiteral("--single-transaction") << QStringLiteral("-d")
                                 << s.database << file,
        s, control,
        {QStringLiteral("PGOPTIONS=-c lock_timeout=%1").arg(qMax(1, control.lockWaitSecs) * 1000)});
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

void backupDatabase(db::Connection& conn, const QString& file, const Control& control)
{
    if (!conn.isOpen())
        throw BackupError(QStringLiteral("数据库没有连接"));
    if (cancelled(control))
        throw BackupError(kCancelled);
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (conn.isSqlite())
        backupSqlite(conn, file, control);
    else
        backupPostgres(conn, file, control);
}

void restoreDatabase(db::Connection& conn, const QString& file, const Control& control)
{
    if (!conn.isOpen())
        throw BackupError(QStringLiteral("数据库没有连接"));
    if (cancelled(control))
        throw BackupError(kCancelled);
    if (conn.isSqlite())
        restoreSqlite(conn, file, control);
    else
        restorePostgres(conn, file, control);
}

} // namespace crm::backup
