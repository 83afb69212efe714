/*
 * Tests the weekday-rotating backup file names and the backup and restore of the whole database on
 * each engine: SQLite restores in place, while PostgreSQL ends the other sessions first. Each test
 * writes into its own scratch folder named after it, and a fixed Clock is installed only around
 * the date-based name. The tests check that a backup goes through temporary part files that are
 * renamed at the end, that bad inputs throw BackupError before any data is touched, and that a
 * client's lock makes a PostgreSQL backup fail within its allowed wait.
 */
#include "common/Backup.h"
#include "common/Clock.h"
#include "common/SqlText.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace crm;

namespace {

// The file is Backup/Crm<N>.bak under the given folder, with N the weekday counted from Sunday as
// 0; for example a Wednesday gives Crm3.bak and a Saturday Crm6.bak.
TEST(BackupFileName, OneFilePerWeekdaySundayFirst)
{
    const struct
    {
        QDate day;
        const char* file;
    } cases[] = {
        {QDate(2024, 6, 16), "/prog/Backup/Crm0.bak"}, // Sunday
        {QDate(2024, 6, 17), "/prog/Backup/Crm1.bak"},
        {QDate(2024, 6, 19), "/prog/Backup/Crm3.bak"},
        {QDate(2024, 6, 22), "/prog/Backup/Crm6.bak"}, // Saturday
    };
    for (const auto& c : cases)
        EXPECT_EQ(backup::backupFileName(QStringLiteral("/prog"), c.day), QString::fromUtf8(c.file))
            << c.day.toString(Qt::ISODate).toStdString();

    // dailyBackupFileName takes the day from the installed Clock, so a fixed Monday at 23:00
    // yields Crm1.bak; setting the instance back to nullptr keeps the fixed clock from outliving
    // this test.
    FixedClock monday(QDateTime(QDate(2024, 6, 17), QTime(23, 0)));
    Clock::setInstance(&monday);
    EXPECT_EQ(backup::dailyBackupFileName(QStringLiteral("/prog")),
              QStringLiteral("/prog/Backup/Crm1.bak"));
    Clock::setInstance(nullptr);
}

class BackupTest : public test::DbTest
{
protected:
    // Path inside a per-test scratch folder named after the running test, with '/' turned into '-'
    // because parameterised test names contain '/'; the folder is created when missing.
    QString file(const QString& name)
    {
        const QString dir =
            test::scratchDir() + QStringLiteral("/backup-") +
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .replace(QLatin1Char('/'), QLatin1Char('-'));
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }
    void addCustomer(int code, const QString& company)
    {
        // The company is quoted through sql::q so that quotes inside it are stored as written.
        conn().exec(
            QStringLiteral("insert into Custom (CustCode, Company, Trash) values (%1, %2, 0)")
                .arg(QString::number(code), sql::q(company)));
    }
    // Takes the connection to read through, so that a second session can be checked against the
    // fixture's.
    QString company(db::Connection& c, int code)
    {
        return c.scalar(QStringLiteral("select Company from Custom where CustCode=%1").arg(code))
            .toString();
    }
    int customers(db::Connection& c)
    {
        return c.scalar(QStringLiteral("select count(*) from Custom")).toInt();
    }
    // A well-formed file of the engine that holds only the code table category: another
    // program's backup, or part of ours.
    QString partialBackup()
    {
        // Removes any earlier file so that neither engine's branch starts from stale content.
        const QString bak = file(QStringLiteral("partial.bak"));
        QFile::remove(bak);
        // SQLite: a separate database file holding one table; the inner scope drops the
        // QSqlDatabase handle before removeDatabase, which Qt needs for a connection no longer in
        // use.
        if (engine() == db::Engine::SQLite) {
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("partial"));
                db.setDatabaseName(bak);
                EXPECT_TRUE(db.open());
                QSqlQuery(db).exec(QStringLiteral("create table category (Code text)"));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("partial"));
            return bak;
        }
        // PostgreSQL: pg_dump in custom format (-Fc) of the category table alone, with host and
        // port split out of "host:port" and the password passed through PGPASSWORD.
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), settings().password);
        dump.setProcessEnvironment(env);
        dump.start(QStringLiteral("pg_dump"),
                   {QStringLiteral("-h"), settings().server.section(QLatin1Char(':'), 0, 0),
                    QStringLiteral("-p"), settings().server.section(QLatin1Char(':'), 1, 1),
                    QStringLiteral("-U"), settings().user, QStringLiteral("-Fc"),
                    QStringLiteral("-t"), QStringLiteral("category"), QStringLiteral("-f"), bak,
                    settings().database});
        // Waits at most 60 s; a non-zero exit prints pg_dump's error output.
        EXPECT_TRUE(dump.waitForFinished(60000));
        EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        return bak;
    }
};

TEST_P(BackupTest, RestoreGivesBackTheDataOfTheBackup)
{
    addCustomer(1, QStringLiteral("备份前 'A'"));
    const QString bak = file(QStringLiteral("Crm1.bak"));
    backup::backupDatabase(conn(), bak);
    ASSERT_TRUE(QFile::exists(bak));
    // After a successful backup no .part file stays beside it.
    EXPECT_FALSE(QFile::exists(bak + QStringLiteral(".part")));
    const int before = customers(conn());

    conn().exec(QStringLiteral("update Custom set Company='备份后' where CustCode=1"));
    addCustomer(2, QStringLiteral("新客户"));

    // A second session opened before the restore shows how the restore treats other clients.
    db::Connection other;
    ASSERT_TRUE(other.open(settings()));
    ASSERT_EQ(company(other, 1), QStringLiteral("备份后"));

    backup::restoreDatabase(conn(), bak);

    EXPECT_EQ(company(conn(), 1), QStringLiteral("备份前 'A'"));
    EXPECT_EQ(customers(conn()), before);
    if (engine() == db::Engine::SQLite) {
        // Restored in place: a client's open connection reads the restored data.
        EXPECT_EQ(company(other, 1), QStringLiteral("备份前 'A'"));
    } else {
        // The other sessions of the database were ended before the restore.
        EXPECT_THROW(company(other, 1), db::DbError);
    }
    // The restored database is fully usable: writes work and keys continue.
    addCustomer(3, QStringLiteral("还原后"));
    // Writing after the restore must succeed and add exactly one row.
    EXPECT_EQ(customers(conn()), before + 1);
}

TEST_P(BackupTest, ABackupReplacesLastWeeksFile)
{
    const QString bak = file(QStringLiteral("Crm2.bak"));
    // Fills the target with stale bytes first; the freshly seeded database has no customers, so 0
    // after the restore shows the new backup was read rather than the old bytes.
    QFile old(bak);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("last week");
    old.close();

    backup::backupDatabase(conn(), bak);
    conn().exec(QStringLiteral("delete from Custom"));
    addCustomer(7, QStringLiteral("x"));
    backup::restoreDatabase(conn(), bak); // the new file, not last week's bytes
    EXPECT_EQ(customers(conn()), 0);
}

TEST_P(BackupTest, ABadFileIsAnErrorAndLeavesTheDatabaseAlone)
{
    addCustomer(1, QStringLiteral("现有数据"));
    db::Connection other;
    ASSERT_TRUE(other.open(settings()));

    const QString garbage = file(QStringLiteral("garbage.bak"));
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();

    // Three bad inputs: random bytes, a file that does not exist, and a well-formed dump holding
    // only category; each must throw BackupError while both sessions still read the existing row.
    for (const QString& bad : {garbage, file(QStringLiteral("missing.bak")), partialBackup()}) {
        EXPECT_THROW(backup::restoreDatabase(conn(), bad), backup::BackupError)
            << bad.toStdString();
        EXPECT_EQ(company(conn(), 1), QStringLiteral("现有数据"));
        // Refused before anything was done: other sessions keep working.
        EXPECT_EQ(company(other, 1), QStringLiteral("现有数据"));
    }
}

// Gives an empty array when the file cannot be opened, so a removed file compares unequal to any
// content.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing ASSERT_ returns from this helper only; the calling test goes on.
void writeBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A run killed before its rename left partial files; they may be the newest data written, so
// they stay until a later backup has succeeded, and a failed run replaces nothing.
TEST_P(BackupTest, LeftoversOfAnInterruptedRunGoOnlyAfterASuccess)
{
    // The plain part file, a numbered part file and its journal, each left as by a run killed
    // before its rename.
    const QString bak = file(QStringLiteral("Crm4.bak"));
    const QStringList leftovers = {bak + QStringLiteral(".part"),
                                   bak + QStringLiteral(".4242.part"),
                                   bak + QStringLiteral(".4242.part-journal")};
    writeBytes(bak, "last week");
    for (const QString& l : leftovers)
        writeBytes(l, "interrupted");

    // With the cancel flag already set the run must throw, leaving the old file and all three
    // leftovers untouched: four files in the folder.
    std::atomic_bool cancel{true};
    backup::Control stopped;
    stopped.cancel = &cancel;
    EXPECT_THROW(backup::backupDatabase(conn(), bak, stopped), backup::BackupError);
    EXPECT_EQ(bytes(bak), QByteArray("last week"));
    for (const QString& l : leftovers)
        EXPECT_EQ(bytes(l), QByteArray("interrupted")) << l.toStdString();
    EXPECT_EQ(QDir(QFileInfo(bak).absolutePath()).entryList(QDir::Files).size(), 4);

    int reports = 0;
    backup::Control watched;
    // Each report's state starts with the backing-up text and its percent never exceeds 100.
    watched.progress = [&](const QString& state, int percent) {
        EXPECT_TRUE(state.startsWith(QStringLiteral("正在备份")));
        EXPECT_LE(percent, 100);
        ++reports;
    };
    backup::backupDatabase(conn(), bak, watched);
    EXPECT_GT(reports, 0);
    // After success only Crm4.bak remains: the leftovers are gone and no part file stays.
    EXPECT_EQ(QDir(QFileInfo(bak).absolutePath()).entryList(QDir::Files),
              QStringList{QStringLiteral("Crm4.bak")});
    conn().exec(QStringLiteral("delete from Custom"));
    addCustomer(5, QStringLiteral("备份后"));
    // The seeded database had no customers at backup time, so the restore brings back 0.
    backup::restoreDatabase(conn(), bak);
    EXPECT_EQ(customers(conn()), 0);
}

// A client's transaction holding a table: SQLite's backup reads past it (WAL), pg_dump waits
// only as long as allowed and then fails with the old file untouched.
TEST_P(BackupTest, ALockHeldByAClientNeverMakesTheBackupWaitForEver)
{
    const QString bak = file(QStringLiteral("Crm5.bak"));
    writeBytes(bak, "last week");
    addCustomer(1, QStringLiteral("已提交"));
    db::Connection client;
    ASSERT_TRUE(client.open(settings()));
    client.begin();
    // PostgreSQL's access exclusive lock blocks even reads of Custom; on SQLite an uncommitted
    // update holds the write lock while readers still see the committed row.
    if (engine() == db::Engine::PostgreSQL)
        client.exec(QStringLiteral("lock table Custom in access exclusive mode"));
    else
        client.exec(QStringLiteral("update Custom set Company='未提交'"));

    backup::Control control;
    // Allows the backup to wait at most one second for a lock.
    control.lockWaitSecs = 1;
    // SQLite: the backup completes despite the open transaction and holds the committed company,
    // which the restore after a later update proves.
    if (engine() == db::Engine::SQLite) {
        backup::backupDatabase(conn(), bak, control);
        client.rollback();
        conn().exec(QStringLiteral("update Custom set Company='以后'"));
        backup::restoreDatabase(conn(), bak);
        EXPECT_EQ(company(conn(), 1), QStringLiteral("已提交"));
        return;
    }
    // PostgreSQL: the backup must fail, its message naming the table lock, and leave the old file
    // as it was.
    try {
        backup::backupDatabase(conn(), bak, control);
        ADD_FAILURE() << "the backup waited for the lock and succeeded";
    } catch (const backup::BackupError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("表锁"))) << e.message().toStdString();
    }
    EXPECT_EQ(bytes(bak), QByteArray("last week"));
    client.rollback();
}

TEST_P(BackupTest, BackupOfAClosedConnectionIsAnError)
{
    // A default-constructed Connection is never opened.
    db::Connection closed;
    EXPECT_THROW(backup::backupDatabase(closed, file(QStringLiteral("x.bak"))),
                 backup::BackupError);
}

CRM_ON_BOTH_ENGINES(BackupTest);

} // namespace
