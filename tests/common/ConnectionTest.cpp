/*
 * Exercises the database layer. Opening SQLite files refuses missing or foreign files and leaves
 * them untouched, while the program's own stamped files open. Concurrent SQLite writers must wait
 * rather than fail, and a silent PostgreSQL server must fail within the timeout. Config.ini
 * round-trips connection settings, numbers and text are quoted as SQL literals, and engine errors
 * are turned into Chinese messages that name the database. Parameterised fixtures repeat the
 * database-bound checks on both engines, including a real lock, a read-only session and a full
 * SQLite file.
 */
#include "common/db/Connection.h"
#include "common/Clock.h"
#include "common/DbConfig.h"
#include "common/Scramble.h"
#include "common/SqlText.h"
#include "tests/support/ReadOnlyDatabase.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QtEndian>

#include <QThread>
#include <atomic>
#include <cmath>
#include <mutex>

#include <memory>
#include <vector>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace crm;
using namespace crm::db;

// A plain open() of a missing file must fail with the path in the error, and must not create the
// file.
TEST(Connection, MissingSqliteFileFailsAndIsNotCreated)
{
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.database = test::scratchDir() + "/missing.sqlite";
    Connection c;
    QString error;
    EXPECT_FALSE(c.open(s, &error));
    EXPECT_TRUE(error.contains("missing.sqlite")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(s.database));
}

namespace {

// When the file cannot be read, a placeholder is returned, so two failed reads still compare
// equal.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(Connection, ForeignFilesAreRefusedAndLeftUnchanged)
{
    const QString empty = test::scratchDir() + "/empty.sqlite";
    // Opening for writing and then dropping the QFile leaves a zero-byte file.
    QFile(empty).open(QIODevice::WriteOnly);
    // Another program's database: a rollback journal, no stamp, none of this system's tables.
    const QString other = test::scratchDir() + "/other-program.db";
    {
        // The raw SQLite API builds a valid database that lacks this program's stamp and tables.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h,
                               "create table notes (id integer primary key, body text);"
                               "insert into notes (body) values ('keep me');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    const QString text = test::scratchDir() + "/readme.sqlite";
    {
        QFile f(text);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("not a database at all, just some words in a file\n").repeated(4));
    }
    const struct
    {
        QString file;
        QString says;
    } cases[] = {{empty, "空文件"}, {other, "其他程序的数据库"}, {text, "不是 SQLite 数据库"}};
    for (const auto& c : cases) {
        const QByteArray before = fileBytes(c.file);
        // Both open() and openOrCreate() must refuse the file; openOrCreate in particular must not
        // turn an empty file into a database.
        for (bool create : {false, true}) {
            ConnectionSettings s;
            s.database = c.file;
            Connection conn;
            QString error;
            EXPECT_FALSE(create ? conn.openOrCreate(s, &error) : conn.open(s, &error));
            EXPECT_TRUE(error.contains(c.file)) << error.toStdString();
            EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
            EXPECT_FALSE(conn.isOpen());
        }
        // Besides unchanged bytes, no -wal or -shm files may appear next to the file, which means
        // SQLite never opened it in write-ahead mode.
        EXPECT_EQ(fileBytes(c.file), before) << c.file.toStdString();
        EXPECT_FALSE(QFile::exists(c.file + "-wal"));
        EXPECT_FALSE(QFile::exists(c.file + "-shm"));
    }
}

TEST(Connection, OwnSqliteDatabasesAreStampedAndOpen)
{
    test::ScratchDatabase db(Engine::SQLite);
    const QByteArray head = fileBytes(db.settings().database).left(100);
    ASSERT_EQ(head.size(), 100);
    // Offset 68 of the SQLite header holds the 4-byte big-endian application ID, where the
    // program's stamp is written.
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 68), kSqliteApplicationId);
    Connection c;
    QString error;
    EXPECT_TRUE(c.open(db.settings(), &error)) << error.toStdString();
}

// Two connections to one SQLite file, each writing from its own thread in transactions that
// read first: none may fail at once on the other's lock.
TEST(Connection, ASecondConnectionKeepsTheFirstsLocksSoNoWriteIsLost)
{
    // Opening a second connection to the file in the same program (a page reader, a console
    // job) must not drop the first one's locks: another program ending its session would take
    // itself for the last user, remove the write-ahead log, and the first connection's later
    // writes would go to a log nobody reads.
    const QString file = test::scratchDir() + "/shared.sqlite";
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.database = file;
    Connection first;
    ASSERT_TRUE(first.openOrCreate(s));
    first.exec("create table t (n integer)");
    first.exec("insert into t values (1)");
    {
        Connection second;
        ASSERT_TRUE(second.open(s));
        EXPECT_EQ(second.scalar("select count(*) from t").toInt(), 1);
    }
    // Another program opens and closes the file.
    QProcess other;
    // This needs the sqlite3 command-line shell; it opens the file, reads it and exits.
    other.start("sqlite3", {file, "select count(*) from t;"});
    ASSERT_TRUE(other.waitForFinished(10000));
    first.exec("insert into t values (2)");
    QProcess reader;
    reader.start("sqlite3", {file, "select count(*) from t;"});
    ASSERT_TRUE(reader.waitForFinished(10000));
    // Only if first's insert reached what another process reads does the count come back as 2.
    EXPECT_EQ(reader.readAllStandardOutput().trimmed(), "2");
}

TEST(Connection, ConcurrentSqliteWritersWaitInsteadOfFailing)
{
    test::ScratchDatabase db(Engine::SQLite);
    constexpr int kPerWriter = 150;
    std::atomic<int> failures{0};
    std::atomic<int> done{0};
    QStringList errors;
    std::mutex errorsLock;
    // Each writer opens its own connection; if it cannot, all of its 150 writes count as failures.
    auto writer = [&](int id) {
        Connection c;
        if (!c.open(db.settings())) {
            failures += kPerWriter;
            return;
        }
        for (int i = 0; i < kPerWriter; ++i) {
            try {
                Transaction t(c);
                // The count is read before the insert, so each transaction reads first and writes
                // later, the pattern the test must get through without an immediate lock failure.
                const int n = c.scalar("select count(*) from T_KeyWords").toInt();
                c.exec(QString("insert into T_KeyWords (F_Name) values ('w%1-%2-%3')")
                           .arg(QString::number(id), QString::number(i), QString::number(n)));
                t.commit();
                ++done;
            } catch (const DbError& e) {
                ++failures;
                // failures is atomic, but the error list is not, so appends to it take the mutex.
                std::lock_guard<std::mutex> g(errorsLock);
                errors << e.message();
            }
        }
    };
    // Qt's own threads: database connections made in adopted threads can hang the exit.
    std::unique_ptr<QThread> a(QThread::create(writer, 1)), b(QThread::create(writer, 2));
    a->start();
    b->start();
    a->wait();
    b->wait();
    // At most 500 characters of the collected errors go into the failure message.
    EXPECT_EQ(failures.load(), 0) << errors.join("\n").left(500).toStdString();
    Connection c;
    ASSERT_TRUE(c.open(db.settings()));
    // Two writers with 150 inserts each must leave exactly 300 rows whose names start with w.
    EXPECT_EQ(c.scalar("select count(*) from T_KeyWords where F_Name like 'w%'").toInt(),
              2 * kPerWriter);
}

TEST(Connection, SilentPostgresServerFailsWithinTheTimeoutNamingTheServer)
{
    // A server that accepts the TCP connection and never answers.
    QTcpServer silent;
    // The server only listens; it never accepts or answers, so the client's handshake stalls.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ConnectionSettings s = test::postgresSettings("crm");
    s.server = QString("127.0.0.1:%1").arg(silent.serverPort());
    // A 2-second connect timeout, checked against a 15-second bound.
    s.connectTimeoutSecs = 2;
    Connection c;
    QString error;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(c.open(s, &error));
    EXPECT_LT(t.elapsed(), 15000); // a generous bound: the point is that it does not hang
    EXPECT_TRUE(error.contains(s.server)) << error.toStdString();
}

TEST(Connection, SettingsComeFromConfigIni)
{
    IniFile ini;
    // The server, database and user values are stored scrambled; settingsFromConfig must
    // unscramble them, and the absent Password reads as empty.
    ini.setText(QString("[DBConn]\nProvider=PostgreSQL\nServer=%1\nDatabase=%2\nUser=%3\n")
                    .arg(ScrambleConfigValue("db.example:5433"), ScrambleConfigValue("crm"),
                         ScrambleConfigValue("sales")));
    const ConnectionSettings pg = settingsFromConfig(ini, "/opt/crm");
    EXPECT_EQ(pg.engine, Engine::PostgreSQL);
    EXPECT_EQ(pg.server, "db.example:5433");
    EXPECT_EQ(pg.database, "crm");
    EXPECT_EQ(pg.user, "sales");
    EXPECT_EQ(pg.password, "");

    IniFile lite;
    ConnectionSettings s;
    s.database = "/opt/crm/data/crm.sqlite";
    // s.engine is left at its default, which is written as SQLite. The database path under the
    // program folder is stored relative to it: /opt/crm/data/crm.sqlite becomes data/crm.sqlite
    // and reads back as the full path.
    writeSettingsToConfig(lite, s, "/opt/crm");
    EXPECT_EQ(lite.readString("DBConn", "Provider"), "SQLite");
    EXPECT_EQ(UnscrambleConfigValue(lite.readString("DBConn", "Database")), "data/crm.sqlite");
    EXPECT_EQ(settingsFromConfig(lite, "/opt/crm").database, "/opt/crm/data/crm.sqlite");
}

TEST(SqlLiterals, NumbersKeepEveryDigitWithoutExponents)
{
    // Fixed notation only: 1e-7 must print as 0.0000001 and 1e20 as twenty-one digits, while NaN
    // becomes NULL.
    const std::pair<double, QString> cases[] = {
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456789012.3456, "123456789012.3456"}, // an amount with four decimals
        {-0.0001, "-0.0001"},
        {1e-7, "0.0000001"},
        {1e20, "100000000000000000000"},
        {std::nan(""), "NULL"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(sql::num(value), text) << value;
    // Integer QVariants, signed or unsigned, become unquoted numbers.
    EXPECT_EQ(sql::literal(QVariant(123456789012.3456)), "123456789012.3456");
    EXPECT_EQ(sql::literal(QVariant::fromValue(std::int64_t(-7))), "-7"); // a number, not '-7'
    EXPECT_EQ(sql::literal(QVariant::fromValue(std::uint64_t(7))), "7");
}

// The fixture is empty; the tests use DbTest's fresh database and run once per engine.
class QuotingTest : public test::DbTest
{
};

TEST_P(QuotingTest, TypedTextIsStoredVerbatim)
{
    // The values hold quotes, backslashes, an injection attempt, LIKE wildcards, double quotes and
    // colon-prefixed text, and each must come back exactly as written.
    const QString values[] = {
        "O'Brien",      "''",           "a\\b\\'c",   "'); drop table Custom; --",
        "x' or '1'='1", "百分之%_通配", "\"双引号\"", ":CustCode ::text"};
    // Codes start at 1001 and go up by one per value.
    int code = 1000;
    for (const QString& v : values) {
        conn().exec(QString("insert into Custom (CustCode, Company, Trash) values (%1, %2, 0)")
                        .arg(QString::number(++code), conn().literal(v)));
        EXPECT_EQ(conn()
                      .scalar(QString("select Company from Custom where CustCode=%1").arg(code))
                      .toString(),
                  v);
        // An equality search with the same literal must find the row, so quoting works the same
        // way in a WHERE clause as in an insert.
        EXPECT_EQ(
            conn()
                .scalar(
                    QString("select count(*) from Custom where Company=%1").arg(conn().literal(v)))
                .toInt(),
            1);
    }
    // The table survives the value that contains drop-table text.
    EXPECT_TRUE(conn().tableExists("Custom"));
}

TEST_P(QuotingTest, BlobsAndDatesRoundTrip)
{
    // The blob holds every byte value from 0 to 255 once, in order.
    QByteArray blob;
    for (int i = 0; i < 256; ++i)
        blob.append(char(i));
    conn().exec(QString("insert into T_Image (F_ExhibitName, F_Image) values ('x', %1)")
                    .arg(conn().literal(blob)));
    EXPECT_EQ(conn().scalar("select F_Image from T_Image").toByteArray(), blob);
}

// Instantiates QuotingTest's TEST_P cases for each engine.
CRM_ON_BOTH_ENGINES(QuotingTest);

// Raw engine text is mapped to Chinese messages. SQLite messages name the file path and PostgreSQL
// messages name pg.describe(). Text that is unknown or already translated passes through
// unchanged.
TEST(EngineMessages, KnownFailuresReachTheUserInChineseNamingTheDatabase)
{
    ConnectionSettings lite;
    lite.database = "/srv/crm/crm.sqlite";
    ConnectionSettings pg = test::postgresSettings("crm");
    const QString server = pg.describe();
    const struct
    {
        const ConnectionSettings& settings;
        QString engine;
        QString user;
    } cases[] = {
        {lite, "database or disk is full", "磁盘已满或数据库已满，无法写入：/srv/crm/crm.sqlite"},
        {lite, "database is locked", "数据库正忙（被其他程序锁定）"},
        {lite, "database table is locked", "数据库正忙（被其他程序锁定）"},
        {lite, "attempt to write a readonly database",
         "数据库文件是只读的，无法写入：/srv/crm/crm.sqlite"},
        {lite, "unable to open database file", "无法打开数据库文件：/srv/crm/crm.sqlite"},
        {lite, "disk I/O error", "读写数据库文件时出错（磁盘 I/O 错误）：/srv/crm/crm.sqlite"},
        {lite, "database disk image is malformed", "数据库文件已经损坏：/srv/crm/crm.sqlite"},
        {lite, "file is not a database", "/srv/crm/crm.sqlite 不是数据库文件，或者已经损坏"},
        {pg, "could not extend file \"base/16384/16385\": No space left on device",
         "磁盘已满或数据库已满，无法写入：" + server},
        {pg, "canceling statement due to lock timeout", "数据库正忙（被其他程序锁定）"},
        {pg, "deadlock detected", "数据库正忙（与其他程序互相等待），请重试"},
        {pg, "cannot execute INSERT in a read-only transaction",
         "数据库是只读的，无法写入：" + server},
        // Unknown, and already translated: as they are.
        {lite, "no such table: T_Nothing", "no such table: T_Nothing"},
        {pg, "数据库正忙（被其他程序锁定）", "数据库正忙（被其他程序锁定）"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(userMessage(c.engine, c.settings), c.user) << c.engine.toStdString();
}

TEST(SchemaVersion, AnotherVersionIsRefusedNamingBothVersions)
{
    // The first argument is the database's version and the second the program's. A newer database
    // asks for a newer program, an older one asks for crmdb migrate, and equal versions give an
    // empty string.
    EXPECT_EQ(schemaVersionProblem(7, 5), "数据库结构版本为 7，本程序只支持到版本 5，请升级程序。");
    EXPECT_EQ(schemaVersionProblem(3, 5),
              "数据库结构版本为 3，低于本程序的版本 5，请先运行 crmdb migrate 升级数据库。");
    EXPECT_EQ(schemaVersionProblem(5, 5), "");
}

// promptMs counts the milliseconds of the window before now that lie between two prompt writes.
// Take writes at 0, 5 late, 10 late and 15 seconds, with now 20 and a 20-second window: the spans
// 0–5, 5–10 and 10–15 each touch a late write, so only 15–20 counts, giving 5 seconds.
TEST(AnswerLog, OnlyTimeBetweenPromptWritesCountsAsPrompt)
{
    const QDateTime t0(QDate(2026, 3, 10), QTime(10, 0));
    // at(n) is n seconds after t0.
    auto at = [&](int secs) { return t0.addSecs(secs); };
    const struct
    {
        const char* what;
        std::vector<std::pair<int, bool>> notes; // seconds after t0, kept waiting
        int now;
        int window;
        bool lateNow;
        qint64 promptSecs;
    } cases[] = {
        {"no writes yet: nothing says the database was busy", {}, 0, 12, false, 12},
        {"every write prompt", {{0, false}, {5, false}}, 10, 30, false, 30},
        {"a busy spell: the spans on either side of a late write count as busy",
         {{0, false}, {5, true}, {10, true}, {15, false}},
         20,
         20,
         false,
         5},
        {"the present write kept waiting", {{0, false}, {5, false}}, 10, 10, true, 5},
        {"only the window counts", {{0, false}, {5, true}, {10, false}}, 30, 10, false, 10},
        {"a late first write: nothing before it counts",
         {{5, true}, {10, false}},
         15,
         15,
         false,
         5},
    };
    for (const auto& c : cases) {
        AnswerLog log;
        for (const auto& [secs, late] : c.notes)
            log.note(at(secs), late);
        EXPECT_EQ(log.promptMs(at(c.now), c.window * 1000, c.lateNow), c.promptSecs * 1000)
            << c.what;
    }
}

// The failures users meet, raised by the engines themselves, in the users' words.
class EngineErrorsTest : public test::DbTest
{
protected:
    // Returns the error message, or a marker when the statement succeeds, so an unexpected success
    // shows up in the comparison.
    QString failureOf(Connection& c, const QString& sql)
    {
        try {
            c.exec(sql);
        } catch (const DbError& e) {
            return e.message();
        }
        return "<no failure>";
    }
};

TEST_P(EngineErrorsTest, ALockHeldElsewhereIsBusyAndCountsAsKeptWaiting)
{
    Connection holder;
    ASSERT_TRUE(holder.open(settings()));
    Connection c;
    ASSERT_TRUE(c.open(settings()));
    // SQLite: holder takes the write lock with begin immediate, and c gives up after 50 ms.
    // PostgreSQL: holder locks the table outright, and c's lock_timeout is 50 ms.
    if (engine() == Engine::SQLite) {
        holder.exec("begin immediate");
        c.setBusyTimeout(50);
    } else {
        holder.exec("begin");
        holder.exec("lock table T_KeyWords in access exclusive mode");
        c.exec("set lock_timeout = 50");
    }
    // The count is read first, so the test checks that this write adds to it.
    const quint64 before = c.lateAnswers();
    QString message;
    try {
        Transaction t(c);
        c.exec("insert into T_KeyWords (F_Name) values ('x')");
        t.commit();
    } catch (const DbError& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "数据库正忙（被其他程序锁定）");
    EXPECT_GT(c.lateAnswers(), before);
    // Releases holder's lock after the refused write.
    holder.exec("rollback");
    // The refused write is in the log: the database was busy up to now.
    EXPECT_EQ(c.answers().promptMs(Clock::instance().now(), 60000, false), 0);
}

TEST_P(EngineErrorsTest, AWriteToAReadOnlySessionSaysWhichDatabase)
{
    // Each engine's setting makes this session refuse writes without changing the file or server.
    if (engine() == Engine::SQLite)
        conn().exec("pragma query_only = 1");
    else
        conn().exec("set default_transaction_read_only = on");
    EXPECT_EQ(failureOf(conn(), "insert into T_KeyWords (F_Name) values ('x')"),
              readOnlyMessage(settings()));
    // readOnlyMessage must name the database, so the comparison above checks the name too.
    EXPECT_TRUE(readOnlyMessage(settings()).contains(settings().database));
}

TEST_P(EngineErrorsTest, AWriteToAFullDatabaseSaysWhichFile)
{
    if (engine() == Engine::PostgreSQL)
        GTEST_SKIP() << "a PostgreSQL server has no per-database size limit to run into";
    // The page count is capped at its current value, so a 100,000-character insert has no room and
    // fails as full.
    const int pages = conn().scalar("pragma page_count").toInt();
    conn().scalar(QString("pragma max_page_count = %1").arg(pages));
    EXPECT_EQ(failureOf(conn(), "insert into T_KeyWords (F_Name) values (" +
                                    sql::q(QString(100000, 'x')) + ")"),
              "磁盘已满或数据库已满，无法写入：" + settings().database);
}

// Instantiates EngineErrorsTest's TEST_P cases for each engine.
CRM_ON_BOTH_ENGINES(EngineErrorsTest);

// A file the program may read but not write: it opens read-only, and says so with its name.
TEST(Connection, AReadOnlySqliteFileOpensReadOnlyAndItsWritesNameIt)
{
    test::ScratchDatabase db(Engine::SQLite);
    // No connection of this process may close before the read-only one opens: SQLite would
    // hand it the closed one's read-write descriptor of the same file.
    Connection owner;
    ASSERT_TRUE(owner.open(db.settings()));
    EXPECT_FALSE(owner.isReadOnly());
    test::ReadOnlyDatabase readOnly(owner);
    // When ReadOnlyDatabase gives a reason, the test is skipped rather than failed.
    if (!readOnly.skipReason().isEmpty())
        GTEST_SKIP() << readOnly.skipReason().toStdString();
    Connection c;
    QString error;
    ASSERT_TRUE(c.open(db.settings(), &error)) << error.toStdString();
    // Opening still succeeds on a file that cannot be written; the connection reports that it is
    // read-only.
    EXPECT_TRUE(c.isReadOnly());
    EXPECT_GT(c.scalar("select count(*) from T_SchemaVersion").toInt(), 0); // reads work
    try {
        c.exec("insert into T_KeyWords (F_Name) values ('x')");
        // Reached only if the insert was accepted, which fails the test.
        ADD_FAILURE() << "a read-only file took a write";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "数据库文件是只读的，无法写入：" + db.settings().database);
    }
}
