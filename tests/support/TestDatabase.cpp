/*
 * Gives each database test its own database on SQLite or PostgreSQL by copying a template that is
 * built once per build of the test binary. ensureTemplate holds a file lock in the shared run
 * folder and checks whether the current template exists: for SQLite a .ready marker file, for
 * PostgreSQL a pg_database row. If it is missing, it drops this binary's older templates and any
 * half-built leftover, then builds the template from the schema. ScratchDatabase copies that
 * template under a name made of the process id and a counter, and drops the copy on destruction;
 * DbTest wraps this in gtest's SetUp and TearDown with an open Connection.
 */
#include "tests/support/TestDatabase.h"

#include "common/SqlText.h"
#include "database/Schema.h"
#include "database/Seed.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

namespace crm::test {

namespace {

QString env(const char* name, const char* fallback)
{
    // A variable that is set but empty counts as unset, so the fallback is used.
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromLatin1(fallback) : QString::fromLocal8Bit(v);
}

QString runDir()
{
    // The folder has a fixed name in the temp path, so every test process shares it, and with it
    // the template files and lock files.
    const QString dir = QDir::tempPath() + QStringLiteral("/crm-tests");
    QDir().mkpath(dir);
    return dir;
}

// Templates are keyed by the test binary and its build time, so a rebuilt schema never meets
// an old template; the binary's part lets a new build clear its own old templates away.
QString hash6(const QString& text)
{
    // The key is the first six hex characters of the MD5 digest.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().left(6));
}

QString binaryKey()
{
    // The absolute path of the running executable, so each test binary gets its own prefix.
    return hash6(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
}

QString templateKey()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // The key has the form binarypart_timepart, both six hex characters, so a rebuilt binary with
    // a new modification time gets a new key.
    return binaryKey() + QLatin1Char('_') + hash6(exe.lastModified().toString(Qt::ISODateWithMs));
}

void buildTemplate(const db::ConnectionSettings& s)
{
    // Creates the database, then opens it and lays down the schema; a failed open throws DbError
    // carrying the driver's message.
    database::createEmptyDatabase(s);
    db::Connection c;
    QString error;
    if (!c.open(s, &error))
        throw db::DbError(error);
    database::initialize(c);
}

void dropQuietly(const db::ConnectionSettings& s)
{
    // Errors are swallowed, so dropping a database that does not exist is harmless.
    try {
        database::dropDatabase(s);
    } catch (const db::DbError&) {
    }
}

// Earlier builds' templates of this binary.
void dropOldTemplates(db::Engine engine, const QString& current)
{
    const QString prefix = QStringLiteral("template-%1_").arg(binaryKey());
    // SQLite templates and their lock files are plain files whose names start with this prefix;
    // only those of the current key are kept.
    if (engine == db::Engine::SQLite) {
        for (const QString& f : QDir(runDir()).entryList({prefix + QLatin1Char('*')}, QDir::Files))
            if (!f.startsWith(QStringLiteral("template-") + current))
                QFile::remove(runDir() + QLatin1Char('/') + f);
        return;
    }
    db::Connection admin;
    // If the server cannot be reached, old templates stay rather than failing the run.
    if (!admin.open(postgresSettings(QStringLiteral("postgres"))))
        return;
    // The backslashes make LIKE match the underscores literally rather than as any character.
    QSqlQuery q = admin.query(QStringLiteral("select datname from pg_database where datname like "
                                             "'crmtpl\\_%1\\_%%'")
                                  .arg(binaryKey()));
    // The names are collected before any drop starts.
    QStringList old;
    while (q.next())
        if (q.value(0).toString() != QStringLiteral("crmtpl_") + current)
            old << q.value(0).toString();
    for (const QString& name : old)
        dropQuietly(postgresSettings(name));
}

bool templateExists(db::Engine engine, const QString& name)
{
    if (engine == db::Engine::SQLite)
        return QFile::exists(name + QStringLiteral(".ready"));
    db::Connection admin;
    QString error;
    if (!admin.open(postgresSettings(QStringLiteral("postgres")), &error))
        throw db::DbError(error);
    return admin
               .scalar(QStringLiteral("select count(*) from pg_database where datname=%1")
                           .arg(sql::q(name)))
               .toInt() > 0;
}

QString ensureTemplate(db::Engine engine)
{
    const QString key = templateKey();
    // One lock per key serialises building across concurrent test processes; lock() blocks, and a
    // stale time of 0 means the lock is never judged stale by age, so a long build is not taken
    // over.
    QLockFile lock(runDir() + QStringLiteral("/template-%1.lock").arg(key));
    lock.setStaleLockTime(0);
    lock.lock();
    QString name;
    db::ConnectionSettings s;
    if (engine == db::Engine::SQLite) {
        name = runDir() + QStringLiteral("/template-%1.sqlite").arg(key);
        s.engine = engine;
        s.database = name;
    } else {
        name = QStringLiteral("crmtpl_%1").arg(key);
        s = postgresSettings(name);
    }
    // The order matters: old builds are dropped, then any leftover under this name, then the
    // template is built afresh.
    if (!templateExists(engine, name)) {
        dropOldTemplates(engine, key);
        dropQuietly(s);
        buildTemplate(s);
        if (engine == db::Engine::SQLite) {
            // The marker is written only after a complete build, so a template that is still being
            // built is never reported as existing.
            QFile ready(name + QStringLiteral(".ready"));
            ready.open(QIODevice::WriteOnly);
        }
    }
    return name;
}

// Counts the scratch databases made by this process; for example, the third one in process 4321 is
// named crmt_4321_3.
int g_counter = 0;

} // namespace

db::ConnectionSettings postgresSettings(const QString& database)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::PostgreSQL;
    s.server =
        env("CRM_TEST_PGHOST", "127.0.0.1") + QLatin1Char(':') + env("CRM_TEST_PGPORT", "5432");
    s.user = env("CRM_TEST_PGUSER", "crmtest");
    s.password = env("CRM_TEST_PGPASSWORD", "crmtest");
    s.database = database;
    return s;
}

QString scratchDir()
{
    // Static, so one folder is made per process on first use; QTemporaryDir deletes it when it is
    // destroyed at exit.
    static QTemporaryDir dir(runDir() + QStringLiteral("/run-XXXXXX"));
    return dir.path();
}

ScratchDatabase::ScratchDatabase(db::Engine engine)
{
    const QString tpl = ensureTemplate(engine);
    const QString name =
        QStringLiteral("crmt_%1_%2")
            .arg(QString::number(QCoreApplication::applicationPid()), QString::number(++g_counter));
    if (engine == db::Engine::SQLite) {
        m_settings.engine = engine;
        m_settings.database = scratchDir() + QLatin1Char('/') + name + QStringLiteral(".sqlite");
        // QFile::copy refuses to overwrite, so a leftover file of the same name is removed first.
        QFile::remove(m_settings.database);
        if (!QFile::copy(tpl, m_settings.database))
            throw db::DbError(QStringLiteral("cannot copy the template database"));
        return;
    }
    m_settings = postgresSettings(name);
    db::Connection admin;
    QString error;
    if (!admin.open(postgresSettings(QStringLiteral("postgres")), &error))
        throw db::DbError(error);
    // Clears a leftover of the same name, for example one from an earlier process that had the
    // same pid.
    admin.exec(QStringLiteral("drop database if exists %1").arg(name));
    // Two processes may copy the same template at once; the server refuses then, so retry.
    for (int attempt = 0;; ++attempt) {
        try {
            admin.exec(QStringLiteral("create database %1 template %2").arg(name, tpl));
            break;
        } catch (const db::DbError&) {
            // Up to 21 attempts 100 ms apart, about two seconds in all, before the error is
            // rethrown.
            if (attempt >= 20)
                throw;
            QThread::msleep(100);
        }
    }
}

ScratchDatabase::~ScratchDatabase()
{
    try {
        database::dropDatabase(m_settings);
    } catch (const db::DbError&) {
    }
}

void DbTest::SetUp()
{
    m_db = std::make_unique<ScratchDatabase>(GetParam());
    m_conn = std::make_unique<db::Connection>();
    QString error;
    ASSERT_TRUE(m_conn->open(m_db->settings(), &error)) << error.toStdString();
}

void DbTest::TearDown()
{
    // The connection is closed before the database is dropped, since PostgreSQL will not drop a
    // database that has open sessions.
    m_conn.reset();
    m_db.reset();
}

void makeStringsNonStandard(db::Connection& conn)
{
    if (conn.isSqlite())
        throw db::DbError(QStringLiteral("standard_conforming_strings is a PostgreSQL setting"));
    // ALTER DATABASE affects only sessions opened later; the SET below changes the current one.
    conn.exec(QStringLiteral("alter database %1 set standard_conforming_strings to off")
                  .arg(conn.settings().database));
    conn.exec(QStringLiteral("set standard_conforming_strings to off"));
}

std::string engineTestName(const ::testing::TestParamInfo<db::Engine>& info)
{
    // Any engine other than SQLite is named Postgres.
    return info.param == db::Engine::SQLite ? "Sqlite" : "Postgres";
}

} // namespace crm::test
