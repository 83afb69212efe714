/*
 * Tests the schema on both engines. A fresh database is at the current version, passes check and
 * reports each table's own key; check reports dropped tables, dropped indexes and duplicate
 * customer codes. Names and values compare without case, and the SQL functions RemoveKeyWords and
 * datediff give the same results on both engines, with datediff also matching the client's
 * dateDiff. Migrations from versions 1, 2, 3, 4 and 8 keep existing rows and fail whole when the
 * data cannot take a new constraint. Each migration test creates, uses and drops its own database
 * named after the test database with a version suffix.
 */
#include "tests/support/TestDatabase.h"

#include "common/db/KeyAllocator.h"
#include "common/db/SqliteFunctions.h"
#include "database/Schema.h"
#include "database/SchemaDefinition.h"

using crm::db::DbError;
namespace database = crm::database;

namespace {

class SchemaTest : public crm::test::DbTest
{
protected:
    // Shortcut for a single-value query on the fixture's connection.
    QVariant value(const QString& sql) { return conn().scalar(sql); }
};

// Engines hand dates back as text (SQLite) or as Qt date types (PostgreSQL).
QString asText(const QVariant& v)
{
    // Normalises each date type to the same text layout, so one expected string works on both
    // engines.
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        return v.toString();
    }
}

TEST_P(SchemaTest, FreshDatabaseIsCurrentSoundAndKeyed)
{
    // A freshly created test database must already be at the newest version and have nothing for
    // check to report.
    EXPECT_EQ(database::schemaVersion(conn()), database::currentSchemaVersion());
    EXPECT_EQ(database::check(conn()), QStringList());
    // Datasets write back by the key the catalogue reports, so every table must have its own.
    for (const database::TableDef& t : database::schemaTables())
        EXPECT_EQ(conn().keyColumn(t.name).toLower(), t.keyColumn().toLower())
            << t.name.toStdString();
}

TEST_P(SchemaTest, CheckReportsMissingTablesIndexesAndDuplicateCodes)
{
    // Each of these four statements causes exactly one problem for check: a missing table, a
    // missing index, and customer code 5 appearing twice.
    conn().exec(QStringLiteral("drop table T_Temp"));
    conn().exec(QStringLiteral("drop index ux_custom_custcode"));
    conn().exec(QStringLiteral("insert into Custom (CustCode, Company) values (5, 'a')"));
    conn().exec(QStringLiteral("insert into Custom (CustCode, Company) values (5, 'b')"));

    const QStringList problems = database::check(conn());
    // Exactly three, so nothing else in the fresh database is reported alongside them.
    EXPECT_EQ(problems.size(), 3) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems.contains(QStringLiteral("缺少表 T_Temp")));
    EXPECT_TRUE(problems.contains(QStringLiteral("表 Custom 缺少索引 ux_custom_custcode")));
    EXPECT_TRUE(problems.contains(QStringLiteral("客户编号 5 重复 2 次")));
}

TEST_P(SchemaTest, NamesAndValuesCompareWithoutCase)
{
    // Requiring some rows keeps the later equal counts from passing trivially as zero against
    // zero.
    const int customRows =
        value(QStringLiteral("select count(*) from T_FieldShow where TableName='Custom'")).toInt();
    ASSERT_GT(customRows, 0);
    EXPECT_EQ(
        value(QStringLiteral("select count(*) from T_FIELDSHOW where tablename='CUSTOM'")).toInt(),
        customRows);
    // A lowercase prefix in like also matches the stored 'Custom'.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_fieldshow where TABLENAME like "
                                   "'cus%'"))
                  .toInt(),
              customRows);
    // Lookup ignores case, but the value comes back with its stored spelling 'Admin'.
    EXPECT_EQ(value(QStringLiteral("select UserName from ADMIN where username='aDMIN'")).toString(),
              QStringLiteral("Admin"));
}

TEST_P(SchemaTest, DateAndFromColumnsAreUsable)
{
    // "date" and "from" are quoted because both are SQL keywords; the columns must still be
    // writable and filterable under those names.
    conn().exec(
        QStringLiteral("insert into custom (CustCode, Company, \"date\", F_Time, \"from\") "
                       "values (900, 'Acme', '2026-03-01 08:30:00', '08:30:00', '展会现场')"));
    conn().exec(QStringLiteral("update Custom set F_Time1='14:05:09' where CustCode=900"));

    // Compares the date column with a date-only literal and the time column with a time literal,
    // so both comparisons must work on the stored forms.
    QSqlQuery q = conn().query(QStringLiteral(
        "select \"date\", F_Time, \"from\", F_Time1 from Custom where \"from\"='展会现场' and "
        "\"date\">='2026-03-01' and coalesce(F_Time,'00:00:00')>='08:00:00'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(asText(q.value(0)), QStringLiteral("2026-03-01 08:30:00"));
    EXPECT_EQ(asText(q.value(1)), QStringLiteral("08:30:00"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("展会现场"));
    EXPECT_EQ(asText(q.value(3)), QStringLiteral("14:05:09"));
}

TEST_P(SchemaTest, CustomerCodeIsUnique)
{
    conn().exec(QStringLiteral("insert into Custom (CustCode, Company) values (500, 'A')"));
    EXPECT_THROW(
        conn().exec(QStringLiteral("insert into Custom (CustCode, Company) values (500, 'B')")),
        DbError);
}

TEST_P(SchemaTest, RemoveKeyWordsGivesTheSameKeyNameOnBothEngines)
{
    // Seeded stop words: 有限责任公司 股份有限公司 有限公司 股份 集团 公司; two of equal length
    // added here, the earlier one winning the tie.
    conn().exec(QStringLiteral("insert into T_KeyWords (F_Name) values ('ab')"));
    conn().exec(QStringLiteral("insert into T_KeyWords (F_Name) values ('bc')"));
    // An empty stop word is also present; the expected results show that it removes nothing.
    conn().exec(QStringLiteral("insert into T_KeyWords (F_Name) values ('')"));

    const struct
    {
        // Raw SQL text for the argument, so quoting, blanks and null can be passed exactly.
        QString sqlArgument;
        QVariant expected;
    } cases[] = {
        {QStringLiteral("'北京华展有限公司'"), QStringLiteral("北京华展")},
        {QStringLiteral("'上海华展有限责任公司'"), QStringLiteral("上海华展")},
        {QStringLiteral("'华展集团股份有限公司'"), QStringLiteral("华展")},
        {QStringLiteral("'  华展公司  '"), QStringLiteral("华展")},
        {QStringLiteral("'公司'"), QStringLiteral("")},
        {QStringLiteral("'O''Brien 公司 '"), QStringLiteral("O'Brien")},
        {QStringLiteral("'\t华展公司'"), QStringLiteral("\t华展")}, // blanks only are trimmed
        {QStringLiteral("'abc'"), QStringLiteral("c")},
        {QStringLiteral("'ABc Bc'"), QStringLiteral("ABc Bc")}, // removal is case-sensitive
        {QStringLiteral("null"), QVariant()},
    };
    for (const auto& c : cases) {
        const QVariant got =
            value(QStringLiteral("select RemoveKeyWords(%1) from info").arg(c.sqlArgument));
        // Nullness is compared on its own because a null and an empty string both turn into the
        // same empty text.
        EXPECT_EQ(got.isNull(), c.expected.isNull()) << c.sqlArgument.toStdString();
        EXPECT_EQ(got.toString(), c.expected.toString()) << c.sqlArgument.toStdString();
    }

    // As the editors use it: over a case-insensitive column, still removing case-sensitively.
    conn().exec(QStringLiteral("insert into Custom (CustCode, Company) values (1, 'ABc华展公司')"));
    // The function name is written in another case here, which must also resolve.
    conn().exec(QStringLiteral("update custom set F_Keyname=Removekeywords(Company)"));
    EXPECT_EQ(value(QStringLiteral("select F_Keyname from Custom where CustCode=1")).toString(),
              QStringLiteral("ABc华展"));
}

// datediff counts the unit boundaries crossed from the first moment to the second, not the whole
// units elapsed. For example, 23:59:59 to midnight is one day, 31 January to 1 February is one
// month, and Saturday to Sunday is one week while Sunday to Saturday is none. The result is
// negative when the second moment is earlier.
TEST_P(SchemaTest, DateDiffCountsBoundariesAsTheClientDoes)
{
    const struct
    {
        const char* unit;
        const char* a;
        const char* b;
        qint64 expected;
    } cases[] = {
        {"day", "2026-01-01", "2026-01-03", 2},
        {"DAY", "2025-12-31 23:59:59", "2026-01-01 00:00:00", 1},
        {"dd", "2026-03-01", "2026-02-27", -2},
        {"d", "2024-02-28", "2024-03-01", 2},
        {"year", "2025-12-31 23:59:59", "2026-01-01", 1},
        {"yy", "2026-06-01", "2024-01-01", -2},
        {"month", "2026-01-31", "2026-02-01", 1},
        {"mm", "2026-03-01", "2025-12-31", -3},
        {"quarter", "2026-03-31", "2026-04-01", 1},
        {"qq", "2025-12-31", "2026-01-01", 1},
        {"q", "2026-01-01", "2026-03-31", 0},
        {"week", "2026-01-03", "2026-01-04", 1}, // Saturday to Sunday
        {"wk", "2026-01-04", "2026-01-10", 0},   // Sunday to Saturday
        {"ww", "2026-01-10", "2025-12-27", -2},
        {"hour", "2026-01-01 10:59:59", "2026-01-01 11:00:00", 1},
        {"hh", "2026-01-02 00:30:00", "2026-01-01 23:59:00", -1},
        {"minute", "2026-01-01 10:00:59", "2026-01-01 10:01:00", 1},
        {"n", "2026-01-01 10:00:00", "2026-01-02 10:00:00", 1440},
        {"mi", "2026-01-01 00:00:30", "2025-12-31 23:59:59", -1},
        {"second", "2026-01-01 10:00:59", "2026-01-01 10:01:00", 1},
        {"ss", "2026-01-01", "2025-12-31", -86400},
    };
    for (const auto& c : cases) {
        const QString sql = QStringLiteral("select datediff('%1', '%2', '%3')")
                                .arg(QLatin1String(c.unit), QLatin1String(c.a), QLatin1String(c.b));
        // The same case goes through the SQL function and through the client's dateDiff on the
        // parsed literals; both must give the expected count.
        EXPECT_EQ(value(sql).toLongLong(), c.expected) << sql.toStdString();
        bool ok = false;
        EXPECT_EQ(crm::db::dateDiff(QLatin1String(c.unit),
                                    crm::db::parseSqlDateTime(QLatin1String(c.a)),
                                    crm::db::parseSqlDateTime(QLatin1String(c.b)), &ok),
                  c.expected)
            << sql.toStdString();
    }

    // A null argument gives null, and an unknown unit makes the statement fail.
    EXPECT_TRUE(value(QStringLiteral("select datediff('day', null, '2026-01-01')")).isNull());
    EXPECT_THROW(value(QStringLiteral("select datediff('fortnight', '2026-01-01', '2026-01-02')")),
                 DbError);

    // Date columns, alone and against a literal.
    conn().exec(QStringLiteral("insert into T_Schedule (CustCode, StartDate, AwokeDate, "
                               "F_AwokeTime) values (1, '2026-01-01', '2026-01-05', "
                               "'2026-01-05 09:00:00')"));
    // Mixes date columns, a datetime column and literals in one statement.
    QSqlQuery q =
        conn().query(QStringLiteral("select datediff('day', StartDate, AwokeDate), "
                                    "datediff('minute', '2026-01-05 08:30:00', F_AwokeTime), "
                                    "datediff('day', AwokeDate, '2026-01-06') from T_Schedule"));
    ASSERT_TRUE(q.next());
    // 1 to 5 January is 4 days, 08:30 to 09:00 is 30 minutes, and 5 to 6 January is 1 day.
    EXPECT_EQ(q.value(0).toLongLong(), 4);
    EXPECT_EQ(q.value(1).toLongLong(), 30);
    EXPECT_EQ(q.value(2).toLongLong(), 1);
}

TEST_P(SchemaTest, MigratesAVersionOneDatabaseKeepingItsRows)
{
    crm::db::ConnectionSettings s = settings();
    s.database +=
        engine() == crm::db::Engine::SQLite ? QStringLiteral(".v1") : QStringLiteral("_v1");
    database::createEmptyDatabase(s);
    // Creating a database that already exists throws rather than reusing it.
    EXPECT_THROW(database::createEmptyDatabase(s), DbError);
    {
        crm::db::Connection c;
        QString error;
        ASSERT_TRUE(c.open(s, &error)) << error.toStdString();
        // Stops at version 1 so the rows below are written in the oldest schema.
        database::migrate(c, 1);
        EXPECT_EQ(database::schemaVersion(c), 1);
        c.exec(QStringLiteral("insert into Info (company, F_Day) values ('旧公司', 30)"));
        c.exec(QStringLiteral("insert into Custom (CustCode, Company) values (7, 'Acme')"));

        // A migration that fails half-way leaves nothing behind: T_ServerHeartbeat is created
        // before the clashing T_OnlineUsers.
        c.exec(QStringLiteral("create table T_OnlineUsers (x int)"));
        EXPECT_THROW(database::migrate(c), DbError);
        // Drops the connection's cached view of tables, so the checks below read the database as
        // the rolled-back migration left it.
        c.forgetCatalogue();
        EXPECT_EQ(database::schemaVersion(c), 1);
        EXPECT_FALSE(c.tableExists(QStringLiteral("T_ServerHeartbeat")));
        // With the clash gone, the same migration must now run through to the end.
        c.exec(QStringLiteral("drop table T_OnlineUsers"));

        database::migrate(c);
        EXPECT_EQ(database::schemaVersion(c), database::currentSchemaVersion());
        EXPECT_EQ(
            c.scalar(QStringLiteral("select Company from Custom where CustCode=7")).toString(),
            QStringLiteral("Acme"));
        EXPECT_TRUE(c.tableExists(QStringLiteral("T_ServerHeartbeat")));
        EXPECT_TRUE(c.tableExists(QStringLiteral("T_OnlineUsers")));
        EXPECT_EQ(database::check(c), QStringList());
        // Creating the schema over a database that already has it throws.
        EXPECT_THROW(database::createSchema(c), DbError);
    }
    database::dropDatabase(s);
}

TEST_P(SchemaTest, MigratesAVersionTwoDatabaseToKeyHighWaterMarks)
{
    crm::db::ConnectionSettings s = settings();
    s.database +=
        engine() == crm::db::Engine::SQLite ? QStringLiteral(".v2") : QStringLiteral("_v2");
    database::createEmptyDatabase(s);
    {
        crm::db::Connection c;
        QString error;
        ASSERT_TRUE(c.open(s, &error)) << error.toStdString();
        database::migrate(c, 2);
        if (c.isSqlite()) // as files made before the stamp were
            c.exec(QStringLiteral("pragma application_id=0"));
        c.exec(QStringLiteral("insert into Info (company, F_Day) values ('旧公司', 30)"));
        c.exec(QStringLiteral("insert into Custom (CustCode, Company) values (41, 'Acme')"));
        c.exec(QStringLiteral("insert into T_Code (F_Code, F_Name, F_Item) values (8, 'a', 1)"));
        // Two rows share code 8, which the unique index added by the migration cannot accept.
        c.exec(QStringLiteral("insert into T_Code (F_Code, F_Name, F_Item) values (8, 'b', 2)"));

        // Duplicate codes cannot take the unique index: the migration fails whole.
        EXPECT_THROW(database::migrate(c), DbError);
        c.forgetCatalogue();
        EXPECT_EQ(database::schemaVersion(c), 2);
        // Makes the codes distinct; the block then ends and closes this connection.
        c.exec(QStringLiteral("update T_Code set F_Code=9 where F_Name='b'"));
    }
    {
        crm::db::Connection c;
        QString error;
        ASSERT_TRUE(c.open(s, &error)) << error.toStdString(); // by its schema, unstamped
        database::migrate(c);
        EXPECT_EQ(database::schemaVersion(c), database::currentSchemaVersion());
        EXPECT_EQ(database::check(c), QStringList());
        // The expected keys are one above the highest values already in use: customer 41 gives 42,
        // and code 9 gives 10.
        crm::db::Transaction t(c);
        EXPECT_EQ(crm::db::allocateKey(c, crm::db::KeySpace::customerCode()), 42);
        EXPECT_EQ(crm::db::allocateKey(c, crm::db::KeySpace::codeTable()), 10);
        t.commit();
        // The unique index now exists and rejects a second code 9.
        EXPECT_THROW(c.exec(QStringLiteral("insert into T_Code (F_Code, F_Name) values (9, 'c')")),
                     DbError);
        // After migrating, the SQLite file carries the application id that was cleared above.
        if (c.isSqlite())
            EXPECT_EQ(c.scalar(QStringLiteral("pragma application_id")).toLongLong(),
                      crm::db::kSqliteApplicationId);
    }
    database::dropDatabase(s);
}

TEST_P(SchemaTest, MigratesAVersionThreeDatabaseOnlyOnceExhibitionNamesAreUnique)
{
    crm::db::ConnectionSettings s = settings();
    s.database +=
        engine() == crm::db::Engine::SQLite ? QStringLiteral(".v3") : QStringLiteral("_v3");
    database::createEmptyDatabase(s);
    {
        crm::db::Connection c;
        QString error;
        ASSERT_TRUE(c.open(s, &error)) << error.toStdString();
        database::migrate(c, 3);
        c.exec(QStringLiteral("insert into Info (company, F_Day) values ('旧公司', 30)"));
        // Two names appear twice and one once; the two null names below must not be reported as
        // duplicates.
        for (const char* name : {"2025春展", "2025春展", "秋展", "秋展", "冬展"})
            c.exec(QStringLiteral("insert into T_Exhibition (ExhibitionName, ProjectName) "
                                  "values ('%1', 'p')")
                       .arg(QString::fromUtf8(name)));
        c.exec(QStringLiteral("insert into T_Exhibition (ExhibitionName) values (null)"));
        c.exec(QStringLiteral("insert into T_Exhibition (ExhibitionName) values (null)"));

        // Records name an exhibition, so which of two namesakes they mean is the owner's call:
        // the migration stops whole and names both duplicates.
        try {
            database::migrate(c);
            ADD_FAILURE() << "migrated over duplicate names";
        } catch (const DbError& e) {
            const QString text = e.message();
            EXPECT_TRUE(text.contains(QStringLiteral("“2025春展”（2 条）"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("“秋展”（2 条）"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("冬展")));
        }
        c.forgetCatalogue();
        EXPECT_EQ(database::schemaVersion(c), 3);

        // The test relies on ids running 1 to 5 in insert order, so this removes the second copy
        // of each duplicated name and leaves the two null names.
        c.exec(QStringLiteral("delete from T_Exhibition where F_ID in (2, 4)"));
        database::migrate(c);
        EXPECT_EQ(database::schemaVersion(c), database::currentSchemaVersion());
        EXPECT_EQ(database::check(c), QStringList());
        // Unique regardless of case on both engines, as the names compare.
        EXPECT_THROW(c.exec(QStringLiteral("insert into T_Exhibition (ExhibitionName) values "
                                           "('冬展')")),
                     DbError);
        // A Latin name shows that the uniqueness ignores case.
        c.exec(QStringLiteral("insert into T_Exhibition (ExhibitionName) values ('Spring')"));
        EXPECT_THROW(c.exec(QStringLiteral("insert into T_Exhibition (ExhibitionName) values "
                                           "('SPRING')")),
                     DbError);
    }
    database::dropDatabase(s);
}

TEST_P(SchemaTest, MigratesAVersionFourDatabaseIntoTheTrigramIndexWithItsCustomers)
{
    crm::db::ConnectionSettings s = settings();
    s.database +=
        engine() == crm::db::Engine::SQLite ? QStringLiteral(".v4") : QStringLiteral("_v4");
    database::createEmptyDatabase(s);
    {
        crm::db::Connection c;
        QString error;
        ASSERT_TRUE(c.open(s, &error)) << error.toStdString();
        database::migrate(c, 4);
        c.exec(QStringLiteral("insert into Info (company, F_Day) values ('旧公司', 30)"));
        c.exec(QStringLiteral("insert into Custom (CustCode, Company) values (1, '华东机械厂'), "
                              "(2, 'Acme Trading'), (3, '东方机械')"));
        c.exec(QStringLiteral("insert into Contact (CustCode, Name) values (1, '王小明')"));
        database::migrate(c);
        EXPECT_EQ(database::schemaVersion(c), database::currentSchemaVersion());
        EXPECT_EQ(database::check(c), QStringList());

        // The customers already there are found through the index, and later ones as well.
        const QString byIndex =
            c.isSqlite()
                ? QStringLiteral("select count(*) from fts_custom_company where "
                                 "fts_custom_company match '\"%1\"'")
                : QStringLiteral("select count(*) from Custom where Company::text ilike '%%1%'");
        if (c.isSqlite()) { // two characters make no trigram: the search falls back to like
            EXPECT_EQ(c.scalar(byIndex.arg(QStringLiteral("机械"))).toInt(), 0);
        }
        // Only customer 1 contains the three characters, and 'acme' finds 'Acme Trading'
        // regardless of case.
        EXPECT_EQ(c.scalar(byIndex.arg(QStringLiteral("机械厂"))).toInt(), 1);
        EXPECT_EQ(c.scalar(byIndex.arg(QStringLiteral("acme"))).toInt(), 1);
        c.exec(QStringLiteral("insert into Custom (CustCode, Company) values (4, '西部机械厂')"));
        // A customer inserted after the migration must be found as well.
        EXPECT_EQ(c.scalar(byIndex.arg(QStringLiteral("机械厂"))).toInt(), 2);
        if (!c.isSqlite()) {
            // The index is the plan for a substring search once the table is large enough.
            c.exec(QStringLiteral("set enable_seqscan = off"));
            QSqlQuery plan = c.query(QStringLiteral("explain select CustCode from Custom where "
                                                    "Company::text ilike '%机械厂%'"));
            QString text;
            while (plan.next())
                text += plan.value(0).toString();
            EXPECT_TRUE(text.contains(QStringLiteral("ix_custom_company_trgm")))
                << text.toStdString();
        }
    }
    database::dropDatabase(s);
}

TEST_P(SchemaTest, MigratesAVersionEightDatabaseToPinyinOrder)
{
    crm::db::ConnectionSettings s = settings();
    s.database +=
        engine() == crm::db::Engine::SQLite ? QStringLiteral(".v8") : QStringLiteral("_v8");
    database::createEmptyDatabase(s);
    {
        crm::db::Connection c;
        QString error;
        ASSERT_TRUE(c.open(s, &error)) << error.toStdString();
        database::migrate(c, 8);
        c.exec(QStringLiteral("insert into Info (company, F_Day) values ('旧公司', 30)"));
        c.exec(QStringLiteral("insert into Custom (CustCode, Company) values (1, 'acme'), "
                              "(2, '上海华联'), (3, 'Zeta'), (4, '北京大学')"));
        // On PostgreSQL a version 8 database lacks the zh collation, and check reports this before
        // migrating.
        if (!c.isSqlite())
            EXPECT_TRUE(database::check(c).contains(QStringLiteral("缺少排序规则 zh")));
        database::migrate(c);
        EXPECT_EQ(database::schemaVersion(c), database::currentSchemaVersion());
        EXPECT_EQ(database::check(c), QStringList());

        QSqlQuery q = c.query(QStringLiteral("select Company from Custom order by Company "
                                             "collate zh"));
        QStringList order;
        while (q.next())
            order << q.value(0).toString();
        // Under zh the Chinese names come first, in pinyin order (bei before shang). The Latin
        // names follow, ignoring case, so 'acme' sorts before 'Zeta'.
        EXPECT_EQ(order, (QStringList{"北京大学", "上海华联", "acme", "Zeta"}));
    }
    database::dropDatabase(s);
}

// Runs every test of this fixture on SQLite and on PostgreSQL.
CRM_ON_BOTH_ENGINES(SchemaTest);

} // namespace
