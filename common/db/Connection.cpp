#include "common/db/Connection.h"

#include "common/Clock.h"
#include "common/SqlText.h"
#include "common/db/SqliteFunctions.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace crm::db {

QString engineName(Engine e)
{
    return e == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

bool engineFromName(const QString& name, Engine* out)
{
    const QString n = name.trimmed().toLower();
    if (n.isEmpty() || n == QLatin1String("sqlite") || n == QLatin1String("sqlite3")) {
        *out = Engine::SQLite;
        return true;
    }
    if (n == QLatin1String("postgresql") || n == QLatin1String("postgres") ||
        n == QLatin1String("psql") || n == QLatin1String("pgsql")) {
        *out = Engine::PostgreSQL;
        return true;
    }
    return false;
}

QString ConnectionSettings::describe() const
{
    if (engine == Engine::SQLite)
        return QStringLiteral("SQLite 数据库文件 %1").arg(database);
    return QStringLiteral("PostgreSQL 服务器 %1 上的数据库 %2")
        .arg(server.isEmpty() ? QStringLiteral("(local)") : server, database);
}

namespace {

// The file, or the server's database, that a message is about.
QString whereText(const ConnectionSettings& settings)
{
    return settings.engine == Engine::SQLite ? settings.database : settings.describe();
}

bool mentions(const QString& text, std::initializer_list<const char*> phrases)
{
    for (const char* p : phrases)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString readOnlyMessage(const ConnectionSettings& settings)
{
    return settings.engine == Engine::SQLite
               ? QStringLiteral("数据库文件是只读的，无法写入：%1").arg(whereText(settings))
               : QStringLiteral("数据库是只读的，无法写入：%1").arg(whereText(settings));
}

QString userMessage(const QString& engineMessage, const ConnectionSettings& settings)
{
    const QString& m = engineMessage;
    const QString where = whereText(settings);
    // SQLite's words first, then PostgreSQL's ("could not extend file ...: No space left on
    // device", "canceling statement due to lock timeout", "... in a read-only transaction").
    if (mentions(m, {"database or disk is full", "no space left on device"}))
        return QStringLiteral("磁盘已满或数据库已满，无法写入：%1").arg(where);
    if (mentions(m, {"database is locked", "database table is locked", "database schema is locked",
                     "lock timeout", "could not obtain lock"}))
        return QStringLiteral("数据库正忙（被其他程序锁定）");
    if (mentions(m, {"deadlock detected"}))
        return QStringLiteral("数据库正忙（与其他程序互相等待），请重试");
    if (mentions(m, {"readonly database", "read-only transaction", "read-only file system"}))
        return readOnlyMessage(settings);
    if (mentions(m, {"unable to open database file"}))
        return QStringLiteral("无法打开数据库文件：%1").arg(where);
    if (mentions(m, {"disk i/o error"}))
        return QStringLiteral("读写数据库文件时出错（磁盘 I/O 错误）：%1").arg(where);
    if (mentions(m, {"database disk image is malformed"}))
        return QStringLiteral("数据库文件已经损坏：%1").arg(where);
    if (mentions(m, {"file is not a database"}))
        return QStringLiteral("%1 不是数据库文件，或者已经损坏").arg(where);
    return engineMessage;
}

QString schemaVersionProblem(int stored, int current)
{
    if (stored > current)
        return QStringLiteral("数据库结构版本为 %1，本程序只支持到版本 %2，请升级程序。")
            .arg(QString::number(stored), QString::number(current));
    if (stored < current)
        return QStringLiteral("数据库结构版本为 %1，低于本程序的版本 %2，请先运行 crmdb migrate "
                              "升级数据库。")
            .arg(QString::number(stored), QString::number(current));
    return {};
}

void AnswerLog::note(const QDateTime& at, bool late)
{
    m_notes.append({at, late});
    const QDateTime keepFrom = at.addMSecs(-kKeepMs);
    while (m_notes.size() > kKeepNotes || (m_notes.size() > 1 && m_notes.first().at < keepFrom))
        m_notes.removeFirst();
}

qint64 AnswerLog::promptMs(const QDateTime& now, qint64 windowMs, bool lateNow) const
{
    if (windowMs <= 0)
        return 0;
    const QDateTime from = now.addMSecs(-windowMs);
    // The part of [a, b] inside the window.
    auto overlap = [&](const QDateTime& a, const QDateTime& b) -> qint64 {
        const QDateTime start = qMax(a, from);
        const QDateTime end = qMin(b, now);
        return start < end ? start.msecsTo(end) : 0;
    };
    QList<Note> notes = m_notes;
    notes.append({now, lateNow});
    qint64 prompt = 0;
    if (!notes.first().late)
        prompt += overlap(from, notes.first().at);
    for (qsizetype i = 1; i < notes.size(); ++i)
        if (!notes[i - 1].late && !notes[i].late)
            prompt += overlap(notes[i - 1].at, notes[i].at);
    return prompt;
}

namespace {

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    return t;
}

QAtomicInt g_counter;

// Why a SQLite file is not this system's database, empty when it is. Reads the file only:
// opening it for real would switch another program's file to WAL for good, and would turn an
// empty file into a database. Read through SQLite alone: opening and closing the file any
// other way drops the locks that this program's other connections hold on it (POSIX locks
// belong to the process), and another program ending its session would then take itself for
// the last user and remove the write-ahead log under them.
QString foreignFileReason(const QString& file)
{
    const QFileInfo info(file);
    if (info.exists() && info.size() == 0)
        return QStringLiteral("%1 是空文件，不是本系统的数据库，没有打开").arg(file);
    const QString foreign =
        QStringLiteral("%1 是其他程序的数据库，不是本系统的数据库，没有打开").arg(file);
    sqlite3* h = nullptr;
    const auto unreadable = [&] {
        return QStringLiteral("无法读取数据库文件 %1: %2")
            .arg(file, QString::fromUtf8(h ? sqlite3_errmsg(h) : "out of memory"));
    };
    struct Closer
    {
        sqlite3*& h;
        ~Closer() { sqlite3_close_v2(h); }
    } closer{h};
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return unreadable();
    // A single value read through the handle; SQLITE_NOTADB when the file is no database.
    const auto number = [&](const char* sql, int* rc) {
        sqlite3_stmt* st = nullptr;
        qint64 value = -1;
        *rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        if (*rc == SQLITE_OK) {
            *rc = sqlite3_step(st);
            if (*rc == SQLITE_ROW) {
                value = sqlite3_column_int64(st, 0);
                *rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        return value;
    };
    int rc = SQLITE_OK;
    const quint32 appId = quint32(number("pragma application_id", &rc));
    if (rc == SQLITE_NOTADB)
        return QStringLiteral("%1 不是 SQLite 数据库文件，没有打开").arg(file);
    if (rc != SQLITE_OK)
        return unreadable();
    if (appId == kSqliteApplicationId)
        return {};
    if (appId != 0)
        return foreign;
    // Databases made before the stamp are known by their schema-version table.
    const qint64 tables = number("select count(*) from sqlite_master where type='table' and "
                                 "lower(name)='t_schemaversion'",
                                 &rc);
    if (rc == SQLITE_NOTADB)
        return QStringLiteral("%1 不是 SQLite 数据库文件，没有打开").arg(file);
    if (rc != SQLITE_OK)
        return unreadable();
    return tables == 0 ? foreign : QString();
}

// Names the file, and says so when it is read-only: the usual reason why the journal or the
// first write cannot be made.
QString sqliteOpenFailure(const ConnectionSettings& settings, const QString& engineMessage)
{
    QString why = userMessage(engineMessage, settings);
    if (why == engineMessage)
        why = QStringLiteral("无法打开 %1: %2").arg(settings.describe(), engineMessage);
    const QFileInfo file(settings.database);
    const QFileInfo folder(file.absolutePath());
    if (!why.contains(QStringLiteral("只读"))) {
        if (file.exists() && !file.isWritable())
            why += QStringLiteral("（数据库文件是只读的）");
        else if (!folder.isWritable())
            why += QStringLiteral("（数据库文件所在的文件夹 %1 是只读的）").arg(folder.filePath());
    }
    return why;
}

} // namespace

Connection::Connection()
    : m_name(QStringLiteral("crm-connection-%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
}

bool Connection::open(const ConnectionSettings& settings, QString* error)
{
    return openImpl(settings, false, error);
}

bool Connection::openOrCreate(const ConnectionSettings& settings, QString* error)
{
    return openImpl(settings, true, error);
}

bool Connection::openImpl(const ConnectionSettings& settings, bool create, QString* error)
{
    close();
    m_settings = settings;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        close();
        return false;
    };

    if (settings.engine == Engine::SQLite) {
        if (settings.database.isEmpty())
            return fail(QStringLiteral("没有指定数据库文件"));
        const bool exists = QFileInfo::exists(settings.database);
        if (!create && !exists)
            return fail(QStringLiteral("数据库文件不存在: %1").arg(settings.database));
        if (exists) {
            const QString why = foreignFileReason(settings.database);
            if (!why.isEmpty())
                return fail(why);
        }
        QString openError;
        {
            // The handle must be gone before fail() removes the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(settings.database);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open())
                openError = errorText(db.lastError());
        }
        if (!openError.isEmpty())
            return fail(sqliteOpenFailure(settings, openError));
        registerSqliteFunctions();
        if (sqlite3* h = sqliteHandle()) {
            // Our own wait for another writer's lock, so that the wait is seen (lateAnswers).
            m_busyTimeoutMs = 10000;
            sqlite3_busy_handler(h, &Connection::sqliteBusy, this);
        }
        try {
            if (!exists)
                exec(QStringLiteral("pragma application_id=%1").arg(kSqliteApplicationId));
            query(QStringLiteral("pragma journal_mode=WAL"));
            exec(QStringLiteral("pragma synchronous=NORMAL"));
            // Searches through an index read scattered pages: from a memory map each costs a
            // memory access instead of a read call.
            query(QStringLiteral("pragma mmap_size=268435456"));
        } catch (const DbError& e) {
            return fail(sqliteOpenFailure(settings, e.message()));
        }
        return true;
    }

    QString openError;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        QString host = settings.server.trimmed();
        if (host == QLatin1String("(local)") || host == QLatin1String("(Local)"))
            host.clear();
        int port = 0;
        const int sep = host.lastIndexOf(QRegularExpression(QStringLiteral("[:,]")));
        if (sep > 0 && !host.contains(QLatin1Char(']')) && host.count(QLatin1Char(':')) <= 1) {
            port = host.mid(sep + 1).toInt();
            host = host.left(sep);
        }
        if (!host.isEmpty())
            db.setHostName(host);
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(
            QStringLiteral("connect_timeout=%1").arg(qMax(1, settings.connectTimeoutSecs)));
        if (!db.open())
            openError = errorText(db.lastError());
    }
    if (!openError.isEmpty())
        return fail(QStringLiteral("无法连接 %1: %2")
                        .arg(settings.describe(), userMessage(openError, settings)));
    try {
        exec(QStringLiteral("set client_min_messages to warning"));
        exec(QStringLiteral("set datestyle to ISO, YMD"));
        // Interactive statements: JIT compiling a whole-selection sort or count costs more than
        // it saves there (docs/benchmarks.md, "Session settings").
        exec(QStringLiteral("set jit to off"));
        // Literals are written for standard strings: a server configured otherwise would read
        // a backslash as an escape. sql::q stays safe there too, this is the first line.
        exec(QStringLiteral("set standard_conforming_strings to on"));
        const QString scs = scalar(QStringLiteral("show standard_conforming_strings")).toString();
        if (scs != QLatin1String("on"))
            return fail(QStringLiteral("%1 不接受 standard_conforming_strings=on (现为 %2)")
                            .arg(settings.describe(), scs));
    } catch (const DbError& e) {
        return fail(e.message());
    }
    return true;
}

void Connection::close()
{
    m_columns.clear();
    m_keys.clear();
    m_depth = 0;
    m_failedAt = 0;
    m_afterCommit.clear(); // the open work is lost with the connection
    m_answers.clear();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

sqlite3* Connection::sqliteHandle() const
{
    if (!isSqlite() || !isOpen())
        return nullptr;
    const QVariant v = database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

pg_conn* Connection::postgresHandle() const
{
    if (isSqlite() || !isOpen())
        return nullptr;
    const QVariant v = database().driver()->handle();
    // The driver registers the handle's type under either spelling.
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<pg_conn* const*>(v.data());
}

void Connection::registerSqliteFunctions()
{
    if (sqlite3* h = sqliteHandle())
        registerCrmSqliteFunctions(h);
}

void Connection::exec(const QString& sql)
{
    query(sql);
}

QSqlQuery Connection::query(const QString& sql)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库没有连接"), sql);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    QElapsedTimer took;
    took.start();
    const bool ok = q.exec(sql);
    if (took.elapsed() >= kPromptMs)
        ++m_late;
    if (!ok) {
        const QSqlError e = q.lastError();
        const QString why = errorText(e);
        // SQLITE_BUSY / SQLITE_LOCKED, PostgreSQL's lock_not_available and deadlock_detected.
        const QString code = e.nativeErrorCode();
        if (code == QLatin1String("5") || code == QLatin1String("6") ||
            code == QLatin1String("55P03") || code == QLatin1String("40P01") ||
            mentions(why, {"database is locked", "database table is locked", "lock timeout"}))
            ++m_late;
        statementFailed();
        throw DbError(userMessage(why, m_settings), sql);
    }
    return q;
}

int Connection::sqliteBusy(void* self, int count)
{
    auto* c = static_cast<Connection*>(self);
    if (count == 0) {
        ++c->m_late;
        c->m_busyWait.start();
    }
    const qint64 waited = c->m_busyWait.elapsed();
    if (waited >= c->m_busyTimeoutMs)
        return 0;
    // SQLite's own steps: short sleeps first, a lock held for a moment costs little.
    static const int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = kDelays[qMin<int>(count, std::size(kDelays) - 1)];
    sqlite3_sleep(int(qMin<qint64>(step, c->m_busyTimeoutMs - waited)));
    return 1;
}

bool Connection::isReadOnly()
{
    if (!isOpen())
        return false;
    if (sqlite3* h = sqliteHandle())
        return sqlite3_db_readonly(h, "main") == 1;
    try {
        return scalar(QStringLiteral("show transaction_read_only")).toString() ==
               QLatin1String("on");
    } catch (const DbError&) {
        return false;
    }
}

void Connection::writeEnded()
{
    m_answers.note(Clock::instance().now(), m_late > m_lateAtBegin);
}

QVariant Connection::scalar(const QString& sql)
{
    QSqlQuery q = query(sql);
    return q.next() ? q.value(0) : QVariant();
}

qint64 Connection::insert(const QString& insertSql, const QString& keyColumn)
{
    QString sql = insertSql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    QSqlQuery q = query(sql + QStringLiteral(" returning ") + keyColumn);
    if (!q.next())
        throw DbError(QStringLiteral("插入后没有返回 %1").arg(keyColumn), sql);
    return q.value(0).toLongLong();
}

void Connection::statementFailed()
{
    if (m_depth > 0 && (m_failedAt == 0 || m_depth < m_failedAt))
        m_failedAt = m_depth;
}

void Connection::begin()
{
    // SQLite: a deferred begin that reads and then writes fails at once with SQLITE_BUSY when
    // another writer got in between; an immediate one takes the write lock first, so the busy
    // time-out applies. Transactions here are for writing; readers need none under WAL.
    if (m_depth == 0) {
        m_lateAtBegin = m_late;
        try {
            exec(isSqlite() ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
        } catch (const DbError&) {
            writeEnded(); // refused: noted like any other write
            throw;
        }
    } else {
        exec(QStringLiteral("savepoint crm_sp%1").arg(m_depth));
    }
    ++m_depth;
}

void Connection::commit()
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("没有进行中的事务"), QStringLiteral("commit"));
    // PostgreSQL would turn this commit into a silent rollback and SQLite would keep only the
    // statements that worked: both engines refuse it instead, and nothing is half-written.
    if (m_failedAt > 0) {
        try {
            rollback();
        } catch (const DbError&) {
            // The connection is gone; the server has dropped the work already.
        }
        throw DbError(QStringLiteral("事务中有语句执行失败,已全部撤销"), QStringLiteral("commit"));
    }
    const QString sql = m_depth == 1
                            ? QStringLiteral("commit")
                            : QStringLiteral("release savepoint crm_sp%1").arg(m_depth - 1);
    try {
        exec(sql);
    } catch (const DbError&) {
        // A commit that fails ends its level all the same, never leaving it open.
        try {
            rollback();
        } catch (const DbError&) {
        }
        throw;
    }
    --m_depth;
    for (Pending& p : m_afterCommit)
        p.level = std::min(p.level, m_depth);
    if (m_depth == 0) {
        writeEnded();
        // The work stands now; what waited for it runs, and may itself write.
        std::vector<Pending> ready;
        ready.swap(m_afterCommit);
        for (Pending& p : ready)
            p.fn();
    }
}

void Connection::afterCommit(std::function<void()> fn)
{
    if (m_depth == 0)
        fn();
    else
        m_afterCommit.push_back({m_depth, std::move(fn)});
}

void Connection::rollback()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    std::erase_if(m_afterCommit, [this](const Pending& p) { return p.level > m_depth; });
    if (m_failedAt > m_depth)
        m_failedAt = 0; // the failed statement is undone with its level
    if (m_depth == 0) {
        writeEnded();
        exec(QStringLiteral("rollback"));
    } else {
        exec(QStringLiteral("rollback to savepoint crm_sp%1").arg(m_depth));
        exec(QStringLiteral("release savepoint crm_sp%1").arg(m_depth));
    }
}

bool Connection::tableExists(const QString& table)
{
    return !columns(table).isEmpty();
}

QStringList Connection::columns(const QString& table)
{
    const QString key = table.toLower();
    auto it = m_columns.constFind(key);
    if (it != m_columns.constEnd())
        return *it;
    QStringList cols;
    QSqlQuery q =
        isSqlite()
            ? query(QStringLiteral("select name from pragma_table_info(%1)").arg(sql::q(table)))
            : query(QStringLiteral("select column_name from information_schema.columns "
                                   "where table_schema=current_schema() and table_name=%1 "
                                   "order by ordinal_position")
                        .arg(sql::q(key)));
    while (q.next())
        cols << q.value(0).toString();
    if (!cols.isEmpty())
        m_columns.insert(key, cols);
    return cols;
}

QString Connection::keyColumn(const QString& table)
{
    const QString key = table.toLower();
    auto it = m_keys.constFind(key);
    if (it != m_keys.constEnd())
        return *it;
    QString col;
    if (isSqlite()) {
        QSqlQuery q = query(
            QStringLiteral("select name from pragma_table_info(%1) where pk=1").arg(sql::q(table)));
        if (q.next())
            col = q.value(0).toString();
    } else {
        QSqlQuery q = query(QStringLiteral("select a.attname from pg_index i join pg_attribute a "
                                           "on a.attrelid=i.indrelid and a.attnum=any(i.indkey) "
                                           "where i.indrelid=to_regclass(%1) and i.indisprimary")
                                .arg(sql::q(key)));
        if (q.next())
            col = q.value(0).toString();
    }
    m_keys.insert(key, col);
    return col;
}

void Connection::forgetCatalogue()
{
    m_columns.clear();
    m_keys.clear();
}

QString Connection::literal(const QVariant& value) const
{
    if (value.metaType().id() == QMetaType::QByteArray && !value.isNull()) {
        const QString hex = QString::fromLatin1(value.toByteArray().toHex());
        return isSqlite() ? QStringLiteral("X'%1'").arg(hex)
                          : QStringLiteral("decode('%1','hex')").arg(hex);
    }
    // sql::q writes a backslash as chr(92), a text expression; PostgreSQL keeps a literal of
    // unknown type (compared as citext, cast to dates...) with the E'' form instead.
    if (!isSqlite() && !value.isNull() &&
        (value.metaType().id() == QMetaType::QString ||
         value.metaType().id() == QMetaType::QChar) &&
        value.toString().contains(QLatin1Char('\\')))
        return sql::escapeLiteral(value.toString());
    return sql::literal(value);
}

Transaction::Transaction(Connection& conn) : m_conn(conn)
{
    m_conn.begin();
    m_level = m_conn.transactionDepth();
}

Transaction::~Transaction()
{
    try {
        rollback();
    } catch (...) {
        // A destructor must not throw; a broken connection has already lost the work.
    }
}

void Transaction::commit()
{
    // A guard ends its own level once: a second commit, or one after a rollback, would
    // otherwise end the enclosing transaction.
    if (m_done)
        throw DbError(QStringLiteral("事务已经结束,不能再提交"), QStringLiteral("commit"));
    if (m_conn.transactionDepth() != m_level) {
        rollback(); // an inner level left open (or a reopened connection): commit nothing
        throw DbError(QStringLiteral("事务已不在进行中,不能提交"), QStringLiteral("commit"));
    }
    m_done = true;
    m_conn.commit();
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    // Levels a closed connection has dropped are gone already; inner ones left open go too.
    while (m_conn.transactionDepth() >= m_level)
        m_conn.rollback();
}

int storedSchemaVersion(Connection& conn)
{
    if (!conn.tableExists(QStringLiteral("T_SchemaVersion")))
        return 0;
    return conn.scalar(QStringLiteral("select max(F_Version) from T_SchemaVersion")).toInt();
}

QString schemaVersionProblem(Connection& conn)
{
    return schemaVersionProblem(storedSchemaVersion(conn));
}

} // namespace crm::db
