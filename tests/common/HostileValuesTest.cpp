/*
 * Inserts awkward text values into Custom and reads them back on SQLite, on PostgreSQL, and on
 * PostgreSQL with a session whose standard_conforming_strings is off. Each value is quoted two
 * ways, by the connection's literal() and by sql::q(). The test checks that the stored text comes
 * back as expected, that the same literal finds its row in a where clause, and that the schema
 * still passes its check afterwards. A second test shows that a fresh PostgreSQL connection reads
 * the setting as on, while the database itself keeps it off.
 */
#include "common/SqlText.h"
#include "database/Schema.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace crm;
using namespace crm::db;

namespace {

// Each engine, and PostgreSQL once more with a session that reads backslashes as escapes.
struct Variant
{
    Engine engine;
    // When true, SetUp switches the open connection to non-standard strings before any case runs.
    bool stringsOff;
    // Used by the instantiation's name generator as the test name suffix.
    const char* name;
};

class HostileValuesTest : public ::testing::TestWithParam<Variant>
{
protected:
    void SetUp() override
    {
        // Every parameter gets its own scratch database, so codes from one variant never meet
        // another's.
        m_db = std::make_unique<test::ScratchDatabase>(GetParam().engine);
        QString error;
        ASSERT_TRUE(m_conn.open(m_db->settings(), &error)) << error.toStdString();
        if (GetParam().stringsOff) {
            test::makeStringsNonStandard(m_conn);
            // Confirms the switch took hold; without it the strings-off variant would only repeat
            // the plain PostgreSQL run.
            ASSERT_EQ(m_conn.scalar("show standard_conforming_strings").toString(), "off");
        }
    }

    std::unique_ptr<test::ScratchDatabase> m_db;
    Connection m_conn;
};

TEST_P(HostileValuesTest, TypedValuesRoundTripThroughInsertAndSelect)
{
    struct Case
    {
        std::string what;
        QString value;
        QString stored; // empty: the value itself
    };
    std::vector<Case> cases{
        {"quote", "O'Brien", {}},
        {"backslash-quote", "\\'; drop table Custom; --", {}},
        {"backslash at the end", "C:\\temp\\", {}},
        {"escapes", "\\\\ \\n \\x41 \\047", {}},
        {"percent", "100% 百分之%_", {}},
        {"comment", "a -- b /* c", {}},
        {"not in GBK", QString::fromUtf8("한국 𝄞 €"), {}},
        {"300 characters", QString(300, QChar(0x5C55)), {}},
        {"lone high surrogate before a quote", QString("a") + QChar(0xD800) + "'; --",
         QString("a") + QChar(QChar::ReplacementCharacter) + "'; --"},
        {"lone low surrogate", QString(QChar(0xDC00)) + "x", QString(QChar(0xFFFD)) + "x"},
        {"pair kept", QString::fromUtf8("𝄞"), {}},
    };
    for (const QString& t : test::substitutionTexts())
        cases.push_back({"substitution " + t.toStdString(), t, {}});
    // Each literal of each case gets the next code above 7000, so no insert collides with an
    // earlier one.
    int code = 7000;
    for (const auto& c : cases) {
        const QString expected = c.stored.isEmpty() ? c.value : c.stored;
        // Both ways a caller quotes: the engine-aware literal and the shared text helper.
        for (const QString& literal : {m_conn.literal(c.value), sql::q(c.value)}) {
            SCOPED_TRACE(c.what + ": " + literal.left(60).toStdString());
            ++code;
            // The literal fills both Company and Introduce. The select checks what was stored, and
            // the count checks the literal as a comparison value.
            ASSERT_NO_THROW(m_conn.exec(
                QString("insert into Custom (CustCode, Company, Introduce) values (%1, %2, %2)")
                    .arg(QString::number(code), literal)));
            EXPECT_EQ(
                m_conn.scalar(QString("select Introduce from Custom where CustCode=%1").arg(code))
                    .toString(),
                expected);
            // Exactly one row must match: the literal equals its own stored text and selects
            // nothing more.
            EXPECT_EQ(m_conn
                          .scalar(QString("select count(*) from Custom where Company=%1 and "
                                          "CustCode=%2")
                                      .arg(literal, QString::number(code)))
                          .toInt(),
                      1);
        }
    }
    // After every case the table is still there and the schema check reports nothing, so no value
    // ran as a statement.
    EXPECT_TRUE(m_conn.tableExists("Custom"));
    EXPECT_EQ(database::check(m_conn), QStringList());
}

INSTANTIATE_TEST_SUITE_P(, HostileValuesTest,
                         ::testing::Values(Variant{Engine::SQLite, false, "Sqlite"},
                                           Variant{Engine::PostgreSQL, false, "Postgres"},
                                           Variant{Engine::PostgreSQL, true, "PostgresStringsOff"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The setting is turned off on a first connection, which is closed at the end of its block; a new
// connection must still come up with it on.
TEST(HostileValues, EveryPostgresConnectionTurnsStandardStringsOn)
{
    test::ScratchDatabase db(Engine::PostgreSQL);
    {
        Connection c;
        ASSERT_TRUE(c.open(db.settings()));
        test::makeStringsNonStandard(c);
    }
    Connection c;
    QString error;
    ASSERT_TRUE(c.open(db.settings(), &error)) << error.toStdString();
    EXPECT_EQ(c.scalar("show standard_conforming_strings").toString(), "on");
    EXPECT_EQ(c.scalar("select current_setting('standard_conforming_strings', true)").toString(),
              "on");
    // The database's own setting stays as its owner left it.
    EXPECT_EQ(c.scalar("select count(*) from pg_db_role_setting s join pg_database d on "
                       "d.oid=s.setdatabase where d.datname=current_database() and "
                       "'standard_conforming_strings=off'=any(s.setconfig)")
                  .toInt(),
              1);
}

} // namespace
