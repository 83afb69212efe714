#include "TestDatabase.h"

#include "database/Schema.h"
#include "database/Seed.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>

namespace crm::test {

namespace {

QString env(const char* name, const char* fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromLatin1(fallback) : QString::fromLocal8Bit(v);
}

QString runDir()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/crm-tests");
    QDir().mkpath(dir);
    return dir;
}

// Templates are keyed by the test binary, so a rebuilt schema never meets an old template.
QString templateKey()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QByteArray id = (exe.absoluteFilePath() + exe.lastModified().toString(Qt::ISODateWithMs))
                              .toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Md5).toHex().left(12));
}

void buildTemplate(const db::ConnectionSettings& s)
{
    database::createEmptyDatabase(s);
    db::Connection c;
    QString error;
    if (!c.open(s, &error))
        throw db::DbError(error);
    database::initialize(c);
}

QString ensureTemplate(db::Engine engine)
{
    const QString key = templateKey();
    QLockFile lock(runDir() + QStringLiteral("/template-%1.lock").arg(key));
    lock.setStaleLockTime(0);
    lock.lock();
    const QString marker = runDir() + QStringLiteral("/template-%1-%2.ready")
                                          .arg(key, db::engineName(engine));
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
    if (!QFile::exists(marker)) {
        try {
            database::dropDatabase(s);
        } catch (const db::DbError&) {
        }
        buildTemplate(s);
        QFile f(marker);
        f.open(QIODevice::WriteOnly);
    }
    return name;
}

int g_counter = 0;

} // namespace

db::ConnectionSettings postgresSettings(const QString& database)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::PostgreSQL;
    s.server = env("CRM_TEST_PGHOST", "127.0.0.1") + QLatin1Char(':') +
               env("CRM_TEST_PGPORT", "5432");
    s.user = env("CRM_TEST_PGUSER", "crmtest");
    s.password = env("CRM_TEST_PGPASSWORD", "crmtest");
    s.database = database;
    return s;
}

QString scratchDir()
{
    static QTemporaryDir dir(runDir() + QStringLiteral("/run-XXXXXX"));
    return dir.path();
}

ScratchDatabase::ScratchDatabase(db::Engine engine)
{
    const QString tpl = ensureTemplate(engine);
    const QString name = QStringLiteral("crmt_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++g_counter);
    if (engine == db::Engine::SQLite) {
        m_settings.engine = engine;
        m_settings.database = scratchDir() + QLatin1Char('/') + name + QStringLiteral(".sqlite");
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
    admin.exec(QStringLiteral("drop database if exists %1").arg(name));
    // Two processes may copy the same template at once; the server refuses then, so retry.
    for (int attempt = 0;; ++attempt) {
        try {
            admin.exec(QStringLiteral("create database %1 template %2").arg(name, tpl));
            break;
        } catch (const db::DbError&) {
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
    m_conn.reset();
    m_db.reset();
}

std::string engineTestName(const ::testing::TestParamInfo<db::Engine>& info)
{
    return info.param == db::Engine::SQLite ? "Sqlite" : "Postgres";
}

} // namespace crm::test
