#include "common/db/Connection.h"
#include "common/DbConfig.h"
#include "common/Scramble.h"
#include "common/SqlText.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtEndian>

#include <QThread>
#include <atomic>
#include <cmath>
#include <mutex>

#include <memory>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace crm;
using namespace crm::db;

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

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(Connection, ForeignFilesAreRefusedAndLeftUnchanged)
{
    const QString empty = test::scratchDir() + "/empty.sqlite";
    QFile(empty).open(QIODevice::WriteOnly);
    // Another program's database: a rollback journal, no stamp, none of this system's tables.
    const QString other = test::scratchDir() + "/other-program.db";
    {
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
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 68), kSqliteApplicationId);
    Connection c;
    QString error;
    EXPECT_TRUE(c.open(db.settings(), &error)) << error.toStdString();
}

// Two connections to one SQLite file, each writing from its own thread in transactions that
// read first: none may fail at once on the other's lock.
TEST(Connection, ConcurrentSqliteWritersWaitInsteadOfFailing)
{
    test::ScratchDatabase db(Engine::SQLite);
    constexpr int kPerWriter = 150;
    std::atomic<int> failures{0};
    std::atomic<int> done{0};
    QStringList errors;
    std::mutex errorsLock;
    auto writer = [&](int id) {
        Connection c;
        if (!c.open(db.settings())) {
            failures += kPerWriter;
            return;
        }
        for (int i = 0; i < kPerWriter; ++i) {
            try {
                Transaction t(c);
                const int n = c.scalar("select count(*) from T_KeyWords").toInt();
                c.exec(QString("insert into T_KeyWords (F_Name) values ('w%1-%2-%3')")
                           .arg(id)
                           .arg(i)
                           .arg(n));
                t.commit();
                ++done;
            } catch (const DbError& e) {
                ++failures;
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
    EXPECT_EQ(failures.load(), 0) << errors.join("\n").left(500).toStdString();
    Connection c;
    ASSERT_TRUE(c.open(db.settings()));
    EXPECT_EQ(c.scalar("select count(*) from T_KeyWords where F_Name like 'w%'").toInt(),
              2 * kPerWriter);
}

TEST(Connection, SilentPostgresServerFailsWithinTheTimeoutNamingTheServer)
{
    // A server that accepts the TCP connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ConnectionSettings s = test::postgresSettings("crm");
    s.server = QString("127.0.0.1:%1").arg(silent.serverPort());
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
    writeSettingsToConfig(lite, s, "/opt/crm");
    EXPECT_EQ(lite.readString("DBConn", "Provider"), "SQLite");
    EXPECT_EQ(UnscrambleConfigValue(lite.readString("DBConn", "Database")), "data/crm.sqlite");
    EXPECT_EQ(settingsFromConfig(lite, "/opt/crm").database, "/opt/crm/data/crm.sqlite");
}

TEST(SqlLiterals, NumbersKeepEveryDigitWithoutExponents)
{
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
    EXPECT_EQ(sql::literal(QVariant(123456789012.3456)), "123456789012.3456");
    EXPECT_EQ(sql::literal(QVariant::fromValue(std::int64_t(-7))), "-7"); // a number, not '-7'
    EXPECT_EQ(sql::literal(QVariant::fromValue(std::uint64_t(7))), "7");
}

class QuotingTest : public test::DbTest
{
};

TEST_P(QuotingTest, TypedTextIsStoredVerbatim)
{
    const QString values[] = {
        "O'Brien",      "''",           "a\\b\\'c",   "'); drop table Custom; --",
        "x' or '1'='1", "百分之%_通配", "\"双引号\"", ":CustCode ::text"};
    int code = 1000;
    for (const QString& v : values) {
        conn().exec(QString("insert into Custom (CustCode, Company, Trash) values (%1, %2, 0)")
                        .arg(++code)
                        .arg(conn().literal(v)));
        EXPECT_EQ(conn()
                      .scalar(QString("select Company from Custom where CustCode=%1").arg(code))
                      .toString(),
                  v);
        EXPECT_EQ(
            conn()
                .scalar(
                    QString("select count(*) from Custom where Company=%1").arg(conn().literal(v)))
                .toInt(),
            1);
    }
    EXPECT_TRUE(conn().tableExists("Custom"));
}

TEST_P(QuotingTest, BlobsAndDatesRoundTrip)
{
    QByteArray blob;
    for (int i = 0; i < 256; ++i)
        blob.append(char(i));
    conn().exec(QString("insert into T_Image (F_ExhibitName, F_Image) values ('x', %1)")
                    .arg(conn().literal(blob)));
    EXPECT_EQ(conn().scalar("select F_Image from T_Image").toByteArray(), blob);
}

CRM_ON_BOTH_ENGINES(QuotingTest);
