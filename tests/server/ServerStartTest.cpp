/*
 * Tests the console's start-up checks. isLocalServerName decides from a table of spellings whether
 * the configured server is this machine. ServerDataModule::open reads Config.ini and returns
 * NotLocal, Failed, Connected or Incompatible. test::ScriptedPorts records each message box and
 * started program, and answers boxes as the test scripts. A failed connection may retry through an
 * address lookup when IsInternet is set. A schema version mismatch or a read-only database is
 * refused. SingleInstance keeps one console per database through a named lock and a local server
 * that a second start can ask to show the first.
 */
#include "common/DbConfig.h"
#include "common/SqlText.h"
#include "server/ServerDataModule.h"
#include "server/SingleInstance.h"
#include "tests/support/ReadOnlyDatabase.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QSet>
#include <QSignalSpy>

using namespace crm;
using server::isLocalServerName;

namespace {

TEST(ServerName, OnlyThisMachineMayHostTheConsolesDatabase)
{
    // The machine's name and address list are passed in, so the result does not depend on the real
    // host.
    const QList<QHostAddress> mine{QHostAddress(QStringLiteral("192.168.1.10"))};
    const struct
    {
        const char* server;
        bool local;
    } cases[] = {
        {"", true},
        {"  ", true},
        {"(local)", true},
        {"(Local)", true},
        {"(LOCAL)", false},
        {"localhost", true},
        {"LocalHost:5432", true},
        {"127.0.0.1", true},
        {"127.0.0.1:5433", true},
        {"127.1.2.3", true},
        {"::1", true},
        {"[::1]:5432", true},
        {"mypc", true},
        {"mypc:5432", true},
        {"mypc,5432", true},
        {"MYPC", false}, // the machine's name compares exactly
        {"mypc2", false},
        {"otherpc", false},
        {"192.168.1.10:5432", true},
        {"192.168.1.20", false},
        {"mypc.example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLocalServerName(QString::fromUtf8(c.server), QStringLiteral("mypc"), mine),
                  c.local)
            << c.server;
}

class ServerDataModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own program directory, named after the test.
        m_dir =
            test::scratchDir() + QStringLiteral("/prog-") +
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
    }
    void writeConfig(const db::ConnectionSettings& s)
    {
        IniFile ini(m_dir + QStringLiteral("/Config.ini"));
        writeSettingsToConfig(ini, s, m_dir);
    }
    void addWizard()
    {
        // An empty executable script is enough for ConnWizard to count as installed.
        QFile f(m_dir + QStringLiteral("/ConnWizard"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }

    QString m_dir;
    test::ScriptedPorts m_ports;
};

TEST_F(ServerDataModuleTest, ARemoteServerIsRefusedWithoutConnecting)
{
    db::ConnectionSettings s = test::postgresSettings(QStringLiteral("crm"));
    s.server = QStringLiteral("db.example.invalid:5432"); // connecting would fail slowly
    writeConfig(s);

    server::ServerDataModule data(m_dir);
    // A non-local server is refused before any connection is tried, and one warning box is shown.
    EXPECT_EQ(data.open(), server::ServerDataModule::Outcome::NotLocal);
    ASSERT_EQ(m_ports.shown.size(), 1u);
    EXPECT_EQ(m_ports.shown[0].caption, QStringLiteral("警示信息"));
    EXPECT_EQ(m_ports.lastText(),
              QStringLiteral("该软件只能在本机的服务器端运行！现在连的是客户端，软件不能运行！"));
    EXPECT_FALSE(data.connection().isOpen());
}

TEST_F(ServerDataModuleTest, AFailedConnectionOffersTheConfigurationProgram)
{
    const struct
    {
        const char* what;
        QMessageBox::StandardButton answer;
        bool wizardInstalled;
        bool started;
    } cases[] = {
        {"Yes starts ConnWizard", QMessageBox::Yes, true, true},
        {"No starts nothing", QMessageBox::No, true, false},
        {"a missing ConnWizard does nothing", QMessageBox::Yes, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again for each case, so the directory is emptied and a ConnWizard from the
        // previous case does not remain.
        SetUp();
        db::ConnectionSettings s;
        // The file does not exist, so the connection fails; the box's detail must name this path.
        s.database = m_dir + QStringLiteral("/missing.sqlite");
        writeConfig(s);
        if (c.wizardInstalled)
            addWizard();
        m_ports.shown.clear();
        m_ports.startedPrograms.clear();
        // The next message box receives this answer.
        m_ports.answerNext(c.answer);

        server::ServerDataModule data(m_dir);
        EXPECT_EQ(data.open(), server::ServerDataModule::Outcome::Failed);
        ASSERT_EQ(m_ports.shown.size(), 1u);
        EXPECT_EQ(m_ports.shown[0].caption, QStringLiteral("失败"));
        EXPECT_EQ(m_ports.shown[0].text, QStringLiteral("连接数据库失败,是否要重新配置数据库?"));
        EXPECT_EQ(m_ports.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(m_ports.shown[0].detail.contains(s.database)) // which file, and why
            << m_ports.shown[0].detail.toStdString();
        // ConnWizard starts only when the answer is Yes and the program is present.
        ASSERT_EQ(m_ports.startedPrograms.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_EQ(m_ports.startedPrograms[0].value(0), m_dir + QStringLiteral("/ConnWizard"));
        }
    }
}

TEST_F(ServerDataModuleTest, TheAddressServiceGivesASecondChanceWhenAllowed)
{
    test::ScratchDatabase db(db::Engine::PostgreSQL);
    const QString realServer = db.settings().server;
    // Rounds with IsInternet 1 and then 0.
    for (int isInternet : {1, 0}) {
        SCOPED_TRACE(isInternet);
        db::ConnectionSettings s = db.settings();
        // Port 1 makes the first connection fail quickly.
        s.server = QStringLiteral("127.0.0.1:1"); // nothing listens there
        writeConfig(s);
        IniFile ini(m_dir + QStringLiteral("/Config.ini"));
        ini.load();
        ini.writeInteger(QStringLiteral("config"), QStringLiteral("IsInternet"), isInternet);
        ini.writeString(QStringLiteral("config"), QStringLiteral("IpUrl"),
                        QStringLiteral("http://x/"));
        m_ports.shown.clear();
        // Round 0 shows the failure box; No keeps it from starting anything.
        m_ports.answerNext(QMessageBox::No);

        QString asked;
        server::ServerDataModule data(m_dir);
        // The lookup records the URL it was asked for and returns the working server.
        data.setAddressLookup([&](const QString& url) {
            asked = url;
            return realServer;
        });
        if (isInternet == 1) {
            EXPECT_EQ(data.open(), server::ServerDataModule::Outcome::Connected);
            EXPECT_EQ(asked, QStringLiteral("http://x/"));
            EXPECT_TRUE(m_ports.shown.empty());
            IniFile written(m_dir + QStringLiteral("/Config.ini"));
            written.load();
            // After the second chance succeeds, the address found is written back to Config.ini
            // with no box shown.
            EXPECT_EQ(settingsFromConfig(written, m_dir).server, realServer);
        } else {
            EXPECT_EQ(data.open(), server::ServerDataModule::Outcome::Failed);
            // With IsInternet 0, the lookup is never called.
            EXPECT_TRUE(asked.isEmpty());
        }
    }
}

TEST_F(ServerDataModuleTest, ALocalDatabaseConnects)
{
    test::ScratchDatabase db(db::Engine::SQLite);
    writeConfig(db.settings());
    server::ServerDataModule data(m_dir);
    EXPECT_EQ(data.open(), server::ServerDataModule::Outcome::Connected);
    EXPECT_TRUE(data.connection().isOpen());
    EXPECT_TRUE(m_ports.shown.empty());
}

// The console writes too: its heartbeat, the release job. A database it cannot work on is
// refused at start, before any of its work.
class ConsoleDatabaseTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_dir =
            test::scratchDir() + QStringLiteral("/console-") +
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .replace(QLatin1Char('/'), QLatin1Char('-'));
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
        IniFile ini(m_dir + QStringLiteral("/Config.ini"));
        writeSettingsToConfig(ini, settings(), m_dir);
    }

    QString m_dir;
    test::ScriptedPorts m_ports;
};

TEST_P(ConsoleDatabaseTest, AnotherSchemaVersionIsRefusedNamingBothVersions)
{
    const QString current = QString::number(db::kSchemaVersion);
    const QString newer = QString::number(db::kSchemaVersion + 1);
    // Recording a version newer than the program's schema must make the database incompatible.
    conn().exec(
        QStringLiteral("insert into T_SchemaVersion (F_Version, F_AppliedAt) values (%1, %2)")
            .arg(newer, sql::dateTime(QDateTime::currentDateTime())));
    server::ServerDataModule data(m_dir);
    EXPECT_EQ(data.open(), server::ServerDataModule::Outcome::Incompatible);
    EXPECT_FALSE(data.connection().isOpen());
    // The refusal shows exactly one box and leaves the connection closed.
    ASSERT_EQ(m_ports.shown.size(), 1u);
    EXPECT_EQ(m_ports.lastText(),
              QStringLiteral("数据库结构版本为 %1，本程序只支持到版本 %2，请升级程序。")
                  .arg(newer, current));
    EXPECT_EQ(m_ports.shown[0].caption, QStringLiteral("错误信息"));

    m_ports.shown.clear();
    // Leaves version 2 as the latest row, so the database is older than the program.
    conn().exec(QStringLiteral("delete from T_SchemaVersion where F_Version > 2"));
    server::ServerDataModule older(m_dir);
    EXPECT_EQ(older.open(), server::ServerDataModule::Outcome::Incompatible);
    EXPECT_EQ(m_ports.lastText(),
              QStringLiteral(
                  "数据库结构版本为 2，低于本程序的版本 %1，请先运行 crmdb migrate 升级数据库。")
                  .arg(current));
}

TEST_P(ConsoleDatabaseTest, AReadOnlyDatabaseIsAFailedConnectionNamingIt)
{
    test::ReadOnlyDatabase readOnly(conn());
    // Skips when this engine's database cannot be made read-only here.
    if (!readOnly.skipReason().isEmpty())
        GTEST_SKIP() << readOnly.skipReason().toStdString();
    m_ports.answerNext(QMessageBox::No);
    server::ServerDataModule data(m_dir);
    EXPECT_EQ(data.open(), server::ServerDataModule::Outcome::Failed);
    EXPECT_FALSE(data.connection().isOpen());
    ASSERT_EQ(m_ports.shown.size(), 1u);
    EXPECT_EQ(m_ports.shown[0].text, QStringLiteral("连接数据库失败,是否要重新配置数据库?"));
    // The box's detail is the read-only message for these settings.
    EXPECT_EQ(m_ports.shown[0].detail, db::readOnlyMessage(settings()));
}

CRM_ON_BOTH_ENGINES(ConsoleDatabaseTest);

TEST(SingleInstance, ASecondStartFindsTheFirstAndBringsItForward)
{
    // The process id in the name keeps simultaneous test runs apart.
    const QString name =
        QStringLiteral("crm-test-instance-%1").arg(QCoreApplication::applicationPid());
    server::SingleInstance second(name);
    EXPECT_FALSE(second.otherRunning());

    {
        QLocalServer foreign;
        // A foreign local server listening under the name is enough for otherRunning to report
        // true; it stops when the block ends.
        ASSERT_TRUE(foreign.listen(name));
        EXPECT_TRUE(second.otherRunning());
    }
    EXPECT_FALSE(second.otherRunning());

    server::SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    // The spy is attached before bringOtherForward, so the request is caught.
    QSignalSpy shown(&first, &server::SingleInstance::showRequested);
    EXPECT_TRUE(second.otherRunning());
    EXPECT_TRUE(second.bringOtherForward());
    EXPECT_TRUE(shown.wait(2000));
}

TEST(SingleInstance, OnlyOneOfTwoSimultaneousStartsTakesTheLock)
{
    const QString name = QStringLiteral("crm-test-lock-%1").arg(QCoreApplication::applicationPid());
    // Held by pointer so the first instance can be destroyed partway through the test.
    auto first = std::make_unique<server::SingleInstance>(name);
    server::SingleInstance second(name);
    EXPECT_TRUE(first->acquire());
    EXPECT_FALSE(second.acquire()); // neither listens yet: the lock alone tells them apart
    first.reset();
    EXPECT_TRUE(second.acquire()); // released when the first ends
}

// A developer's console and a test's, each on its own database, run side by side; a second
// console of one database, however its file is spelled, finds the first.
TEST(SingleInstance, TheLockIsPerDatabase)
{
    db::ConnectionSettings a;
    a.database = test::scratchDir() + QStringLiteral("/a.sqlite");
    db::ConnectionSettings aAgain = a;
    // This path passes through sub/.. and the test expects it to give the same name as a.
    aAgain.database = test::scratchDir() + QStringLiteral("/sub/../a.sqlite");
    db::ConnectionSettings b = a;
    b.database = test::scratchDir() + QStringLiteral("/b.sqlite");
    const db::ConnectionSettings pgA = test::postgresSettings(QStringLiteral("crm"));
    const db::ConnectionSettings pgB = test::postgresSettings(QStringLiteral("crm_test"));

    EXPECT_EQ(server::SingleInstance::nameFor(a), server::SingleInstance::nameFor(aAgain));
    const QStringList names = {
        server::SingleInstance::nameFor(a), server::SingleInstance::nameFor(b),
        server::SingleInstance::nameFor(pgA), server::SingleInstance::nameFor(pgB)};
    // The two SQLite files and the two PostgreSQL databases give four distinct names.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 4);
    for (const QString& n : names)
        EXPECT_TRUE(n.startsWith(server::SingleInstance::defaultName())) << n.toStdString();

    // The "-t" suffix keeps these locks apart from a console already running on one of these
    // databases.
    server::SingleInstance first(server::SingleInstance::nameFor(a) + QStringLiteral("-t"));
    server::SingleInstance other(server::SingleInstance::nameFor(b) + QStringLiteral("-t"));
    server::SingleInstance same(server::SingleInstance::nameFor(aAgain) + QStringLiteral("-t"));
    EXPECT_TRUE(first.acquire());
    EXPECT_TRUE(other.acquire());
    // Another spelling of a's path takes the same lock, so it is refused while first holds it.
    EXPECT_FALSE(same.acquire());
}

} // namespace
