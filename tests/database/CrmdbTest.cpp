/*
 * Tests the demo data generator, the copy of a whole database to the other engine, the rollback of
 * a failed copy, identifier quoting and the limits of the programs' login role. A fixture pins the
 * Clock to a fixed moment for each test and restores it afterwards, and every parameterised test
 * runs once per engine. The helpers compare tables by dumping them as text rows, build demo data
 * from a customer count and a seed, and give each copy test a throwaway database on the engine
 * opposite to the one under test.
 */
#include "common/Clock.h"
#include "common/db/Connection.h"
#include "common/db/SqliteFunctions.h"
#include "database/AppRole.h"
#include "database/Copy.h"
#include "database/Demo.h"
#include "database/Schema.h"
#include "database/Seed.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace crm;
using namespace crm::db;

namespace {

// The tables the demo writes, each compared row by row when two databases built from the same seed
// must be identical.
const QStringList kDemoTables = {"admin",         "T_UserAuthority", "limits",   "category",
                                 "T_Exhibition",  "Custom",          "Contact",  "T_Schedule",
                                 "T_Exhibit",     "T_HuiKan",        "T_Person", "T_Communion",
                                 "T_ExhibitTool", "T_Build",         "T_Hotel",  "T_OtherConfirm",
                                 "T_Finance"};

// Every row of a table in key order, values as text: equal dumps mean equal rows.
QStringList dump(Connection& conn, const QString& table)
{
    QStringList rows;
    // With no key column the query orders by "1", the first column's position, so every table
    // still gets a repeatable row order.
    const QString key = conn.keyColumn(table);
    QSqlQuery q =
        conn.query(QString("select * from %1 order by %2").arg(table, key.isEmpty() ? "1" : key));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.isNull(i) ? QString("<null>") : q.value(i).toString());
        rows << values.join('|');
    }
    return rows;
}

qint64 count(Connection& conn, const QString& sql)
{
    // The first column of the first row, widened to qint64 for counts and maximum keys.
    return conn.scalar(sql).toLongLong();
}

database::DemoSummary demo(Connection& conn, int customers, quint32 seed)
{
    // Only the customer count and the seed are set; every other demo option keeps its default.
    database::DemoOptions o;
    o.customers = customers;
    o.seed = seed;
    return database::createDemoData(conn, o);
}

// A database of the other engine that is dropped when the test ends.
struct OtherDatabase
{
    explicit OtherDatabase(Engine sourceEngine)
    {
        // The counter and the process id make each name unique, both across parallel test
        // processes and within one process.
        static int n = 0;
        const QString name =
            QString("crmt_copy_%1_%2")
                .arg(QString::number(QCoreApplication::applicationPid()), QString::number(++n));
        // The target is always the opposite engine: a SQLite source gets a PostgreSQL database,
        // and any other source gets a SQLite file in the scratch directory.
        if (sourceEngine == Engine::SQLite) {
            settings = test::postgresSettings(name);
        } else {
            settings.engine = Engine::SQLite;
            settings.database = test::scratchDir() + '/' + name + ".sqlite";
        }
        try {
            // Clears anything left by an earlier run; the DbError for a database that does not
            // exist yet is ignored.
            database::dropDatabase(settings);
        } catch (const DbError&) {
        }
    }
    ~OtherDatabase()
    {
        try {
            // Errors are swallowed here so that the destructor never throws while a failing test
            // is unwinding.
            database::dropDatabase(settings);
        } catch (const DbError&) {
        }
    }
    ConnectionSettings settings;
};

// Drivers return dates as QDateTime, as QDate or as text depending on the engine and the column
// type; all three are brought to one QDateTime so they can be compared.
QDateTime asDateTime(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return db::parseSqlDateTime(v.toString());
}

class CrmdbTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        // Code that asks the Clock for the time sees the fixed moment below for the whole test.
        Clock::setInstance(&m_clock);
    }
    void TearDown() override
    {
        // Cleared before the base teardown so that nothing reads a pointer to the fixture's clock
        // after the test.
        Clock::setInstance(nullptr);
        test::DbTest::TearDown();
    }

    FixedClock m_clock{QDateTime(QDate(2025, 3, 14), QTime(10, 20, 0))};
};

} // namespace

TEST_P(CrmdbTest, DemoIsDeterministicForASeed)
{
    demo(conn(), 40, 7);
    // A second, fresh database of the same engine; seed 7 on both must give identical dumps of
    // every demo table.
    test::ScratchDatabase second(engine());
    Connection other;
    ASSERT_TRUE(other.open(second.settings()));
    demo(other, 40, 7);
    for (const QString& table : kDemoTables)
        EXPECT_EQ(dump(conn(), table), dump(other, table)) << table.toStdString();

    test::ScratchDatabase third(engine());
    Connection differentSeed;
    ASSERT_TRUE(differentSeed.open(third.settings()));
    // Seed 8 must give a different Custom table, so the dumps depend on the seed and are not
    // constant.
    demo(differentSeed, 40, 8);
    EXPECT_NE(dump(conn(), "Custom"), dump(differentSeed, "Custom"));
}

TEST_P(CrmdbTest, DemoWritesCustomersContactsAndUsersAsDescribed)
{
    ASSERT_EQ(count(conn(), "select count(*) from Custom"), 0);
    // A binned customer with code 41 comes first; the demo must number after it, so trashed rows
    // count too. With 60 customers the codes run from 42 to 101, which gives 61 rows and a maximum
    // of before+60.
    conn().exec("insert into Custom (CustCode, Company, Trash) values (41, 'in the bin', 1)");
    const qint64 before = 41;
    const database::DemoSummary s = demo(conn(), 60, 3);

    EXPECT_EQ(s.firstCode, before + 1);
    EXPECT_EQ(count(conn(), "select count(*) from Custom"), 61);
    EXPECT_EQ(count(conn(), "select count(distinct CustCode) from Custom"), 61);
    EXPECT_EQ(count(conn(), "select max(CustCode) from Custom"), before + 60);
    // Each new customer's F_Keyname must equal what the RemoveKeyWords SQL function gives for its
    // Company.
    EXPECT_EQ(count(conn(), "select count(*) from Custom where CustCode>41 and "
                            "(F_Keyname is null or F_Keyname<>RemoveKeyWords(Company))"),
              0);

    // One to three contacts per customer, exactly one of them the main contact.
    QSqlQuery q = conn().query("select c.CustCode, count(k.ContactId), "
                               "sum(case when k.Main=1 then 1 else 0 end) from Custom c "
                               "left join Contact k on k.CustCode=c.CustCode "
                               "where c.CustCode>41 group by c.CustCode");
    int customers = 0;
    while (q.next()) {
        ++customers;
        EXPECT_GE(q.value(1).toInt(), 1);
        EXPECT_LE(q.value(1).toInt(), 3);
        // The sum counts rows with Main=1, so a customer with no main contact or two of them fails
        // here.
        EXPECT_EQ(q.value(2).toInt(), 1) << "customer " << q.value(0).toLongLong();
    }
    EXPECT_EQ(customers, 60);
    // The editor refuses a second customer with the same e-mail or web address in a project
    // group, so the demo's customers must not share them to be editable.
    for (const char* column : {"Email", "Url"})
        EXPECT_EQ(count(conn(), QString("select count(*) from Custom c where c.CustCode>41 and "
                                        "exists (select 1 from Custom d where d.%1=c.%1 and "
                                        "d.F_Project=c.F_Project and d.CustCode<>c.CustCode)")
                                    .arg(column)),
                  0)
            << column;
    EXPECT_EQ(count(conn(), "select count(*) from Contact"), s.contacts);
    EXPECT_EQ(count(conn(), "select count(*) from T_Schedule"), s.schedules);
    EXPECT_GT(s.reminders, 0);
    EXPECT_EQ(count(conn(), "select count(*) from T_Schedule where Awoke=1"), s.reminders);
    EXPECT_GT(count(conn(), "select count(*) from T_Finance"), 0);

    // Each salesman's rights are the role's rows in the role's order: right n is row n.
    ASSERT_EQ(s.users.size(), 5);
    QStringList roleRights;
    // The reference order is F_ID within the role's rows; each demo salesman's rights, read in
    // UserAuthorityID order, must match it exactly.
    QSqlQuery r = conn().query("select FunctionName from T_PartAuthority "
                               "where PartName='普通用户' order by F_ID");
    while (r.next())
        roleRights << r.value(0).toString();
    ASSERT_FALSE(roleRights.isEmpty());
    for (const QString& user : s.users) {
        // The scalar is the user's Permit value, which must be 1.
        EXPECT_EQ(count(conn(), QString("select Permit from admin where UserName='%1'").arg(user)),
                  1);
        QStringList rights;
        QSqlQuery u = conn().query(QString("select FunctionName from T_UserAuthority "
                                           "where UserName='%1' order by UserAuthorityID")
                                       .arg(user));
        while (u.next())
            rights << u.value(0).toString();
        EXPECT_EQ(rights, roleRights) << user.toStdString();
    }

    // A second run continues the codes and reuses the salesmen and exhibitions.
    const qint64 users = count(conn(), "select count(*) from admin");
    const qint64 exhibitions = count(conn(), "select count(*) from T_Exhibition");
    const database::DemoSummary again = demo(conn(), 10, 4);
    // The first run ended at 101, so the second starts at 41+61=102 and its ten customers bring
    // the distinct codes to 71.
    EXPECT_EQ(again.firstCode, before + 61);
    EXPECT_EQ(count(conn(), "select count(distinct CustCode) from Custom"), 71);
    EXPECT_EQ(count(conn(), "select count(*) from admin"), users);
    EXPECT_EQ(count(conn(), "select count(*) from T_Exhibition"), exhibitions);
}

TEST_P(CrmdbTest, CopyToTheOtherEngineKeepsEveryRowAndTypedValue)
{
    demo(conn(), 30, 11);
    // Quotes of both kinds, Chinese text and an embedded statement; it must come back byte for
    // byte after being written through literal().
    const QString company = "O'Brien \"报关\" 公司'; drop table Custom; --";
    conn().exec(QString("insert into Custom (CustCode, Company, \"date\", F_Time, Trash) "
                        "values (9001, %1, '2024-02-29 00:00:00', '13:45:10', 0)")
                    .arg(conn().literal(company)));
    conn().exec("insert into T_Finance (F_CustCode, F_ExhibitName, F_TotalPrice, F_Price1_1, "
                "F_Date1) values (9001, 'x', 12345.6789, 0.1, '2024-12-31 23:59:58')");
    QByteArray picture;
    // 512 bytes that hold every byte value twice, zero among them.
    for (int i = 0; i < 512; ++i)
        picture.append(char(i % 256));
    conn().exec(
        QString("insert into T_Image (F_ExhibitName, F_Name, F_Image) values ('x', 'p', %1)")
            .arg(conn().literal(picture)));
    conn().exec("insert into Contact (CustCode, Name, Birthday) values (9001, 'n', '1980-07-01')");

    OtherDatabase target(engine());
    const database::CopyResult r = database::copyDatabase(settings(), target.settings);
    EXPECT_TRUE(r.committed);
    EXPECT_TRUE(r.createdSchema);

    Connection out;
    ASSERT_TRUE(out.open(target.settings));
    const QStringList tables = database::tableNames(out);
    // The copy reports one entry for each table the target holds.
    EXPECT_EQ(r.tables.size(), tables.size());
    for (const QString& t : tables) {
        EXPECT_EQ(count(out, "select count(*) from " + t),
                  count(conn(), "select count(*) from " + t))
            << t.toStdString();
    }
    EXPECT_GT(count(out, "select count(*) from Custom"), 30);

    QSqlQuery c = out.query("select Company, \"date\", F_Time from Custom where CustCode=9001");
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(0).toString(), company);
    EXPECT_EQ(asDateTime(c.value(1)), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // Only hh:mm:ss is compared, so any fractional part an engine appends does not matter.
    EXPECT_EQ(c.value(2).toString().left(8), "13:45:10");

    QSqlQuery f = out.query("select F_TotalPrice, F_Price1_1, F_Date1 from T_Finance "
                            "where F_CustCode=9001");
    ASSERT_TRUE(f.next());
    EXPECT_DOUBLE_EQ(f.value(0).toDouble(), 12345.6789);
    EXPECT_DOUBLE_EQ(f.value(1).toDouble(), 0.1);
    EXPECT_EQ(asDateTime(f.value(2)), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));

    EXPECT_EQ(out.scalar("select F_Image from T_Image where F_Name='p'").toByteArray(), picture);
    EXPECT_EQ(asDateTime(out.scalar("select Birthday from Contact where CustCode=9001")).date(),
              QDate(1980, 7, 1));
    EXPECT_EQ(dump(out, "T_UserAuthority"), dump(conn(), "T_UserAuthority"));

    // Keys were copied, so new rows must get keys past them.
    const qint64 maxId = count(out, "select max(CustID) from Custom");
    // The copied keys are explicit values, so the target's identity must have been moved past
    // them; the next generated CustID has to exceed the largest copied one.
    EXPECT_GT(out.insert("insert into Custom (CustCode, Company) values (9002, 'new')", "CustID"),
              maxId);
}

TEST_P(CrmdbTest, FailedCopyLeavesTheTargetAsItWas)
{
    demo(conn(), 20, 5);
    OtherDatabase target(engine());
    // The target already has a schema, so the copy writes into existing tables rather than
    // creating them.
    database::createEmptyDatabase(target.settings);
    Connection out;
    ASSERT_TRUE(out.open(target.settings));
    database::initialize(out);
    // A table copied well after Custom refuses every row.
    if (out.isSqlite()) {
        out.exec("create trigger crm_refuse before insert on T_UserAuthority "
                 "begin select raise(abort, 'refused'); end");
    } else {
        out.exec("create function crm_refuse() returns trigger language plpgsql as "
                 "$$ begin raise exception 'refused'; end $$");
        out.exec("create trigger crm_refuse before insert on T_UserAuthority "
                 "for each row execute function crm_refuse()");
    }
    QHash<QString, QStringList> before;
    // A snapshot of every table in the target taken before the copy, to compare against
    // afterwards.
    for (const QString& t : database::tableNames(out))
        before.insert(t, dump(out, t));

    try {
        database::copyDatabase(conn(), out);
        ADD_FAILURE() << "the copy should have failed";
    } catch (const DbError& e) {
        // The DbError must carry the trigger's message, which shows the failure came from the
        // refused insert and not from some other step.
        EXPECT_TRUE(e.message().contains("refused")) << e.message().toStdString();
    }

    // Rows copied before T_UserAuthority must be gone too, so the copy has to be all or nothing.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(dump(out, it.key()), it.value()) << it.key().toStdString();
}

TEST(AppRole, IdentifiersAreQuotedAsIdentifiers)
{
    EXPECT_EQ(database::quoteIdentifier("crm_app"), "\"crm_app\"");
    // The embedded double quote is doubled and the whole name is wrapped in quotes, so the text
    // after it stays part of one identifier.
    EXPECT_EQ(database::quoteIdentifier("a\"b; drop table Custom; --"),
              "\"a\"\"b; drop table Custom; --\"");
}

// Every client holds the programs' login, recoverable from Config.ini: on a team server that
// login may change rows only, never the schema.
TEST_P(CrmdbTest, TheProgramsRoleWritesRowsButCannotChangeTheSchema)
{
    // The mixed case and hyphen make the name valid only when quoted, and the process id keeps
    // parallel runs apart.
    const QString role = QString("crmt-App-%1").arg(QCoreApplication::applicationPid());
    const QString password = "app-pw";
    // SQLite has no roles, so asking for one must throw.
    if (engine() == Engine::SQLite) {
        EXPECT_THROW(database::createAppRole(conn(), role, password), DbError);
        return;
    }
    if (!database::canCreateRoles(conn()))
        GTEST_SKIP() << "the test login " << settings().user.toStdString()
                     << " may not create roles (CREATEROLE): the programs' role is not tested";
    // Runs on every way out of the test, fatal assertions included; objects the role owns are
    // dropped before the role itself, and failures are reported instead of thrown.
    struct DropRole
    {
        Connection& owner;
        QString role;
        ~DropRole()
        {
            for (const char* sql : {"drop owned by %1", "drop role %1"}) {
                try {
                    owner.exec(QString(sql).arg(database::quoteIdentifier(role)));
                } catch (const DbError& e) {
                    ADD_FAILURE() << e.message().toStdString();
                }
            }
        }
    } dropRole{conn(), role};
    database::createAppRole(conn(), role, password);
    ConnectionSettings s = settings();
    s.user = role;
    s.password = password;

    {
        Connection app;
        QString error;
        ASSERT_TRUE(app.open(s, &error)) << error.toStdString();
        app.exec("insert into Custom (CustCode, Company, Trash) values (900, 'x', 0)");
        app.exec("update Custom set Company='y' where CustCode=900");
        EXPECT_EQ(app.scalar("select Company from Custom where CustCode=900").toString(), "y");
        // A key above zero means the role may use the sequence behind the identity column, not
        // only write to the table.
        EXPECT_GT(app.insert("insert into T_Schedule (CustCode) values (900)",
                             app.keyColumn("T_Schedule")),
                  0); // the identity's sequence
        // The role must be allowed to call RemoveKeyWords, which the tables depend on.
        EXPECT_FALSE(app.scalar("select RemoveKeyWords('上海华信有限公司')").isNull());
        app.exec("delete from T_Schedule where CustCode=900");
        app.exec("delete from Custom where CustCode=900");
        // Each of these statements changes the schema and must be refused with a DbError.
        for (const char* change :
             {"drop table Custom", "alter table Custom add column F_Hack integer",
              "alter table Custom drop column Company", "truncate table T_Schedule",
              "create table T_Hack (F_Id integer)", "create temporary table T_Hack (F_Id integer)",
              "create index IX_Hack on Custom (Company)", "drop function RemoveKeyWords(text)",
              "create schema hack"})
            EXPECT_THROW(app.exec(change), DbError) << change;
    }
    // Checked as the owner after the role's attempts: Custom and its Company column are still
    // there.
    EXPECT_TRUE(conn().tableExists("Custom"));
    EXPECT_TRUE(conn().columns("Custom").contains("Company", Qt::CaseInsensitive));

    // A table a later migration adds by the owner is open to the programs' rows too.
    conn().exec("create table T_Later (F_Id integer generated by default as identity "
                "primary key, F_Text varchar(20))");
    Connection app;
    // A fresh connection as the role, opened after the owner created T_Later; it may insert into
    // that table but not drop it.
    ASSERT_TRUE(app.open(s));
    EXPECT_GT(app.insert("insert into T_Later (F_Text) values ('a')", "F_Id"), 0);
    EXPECT_THROW(app.exec("drop table T_Later"), DbError);
}

// Instantiates every CrmdbTest case once for each engine.
CRM_ON_BOTH_ENGINES(CrmdbTest);
