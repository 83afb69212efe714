#include "common/DatabaseLine.h"
#include "database/Schema.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace crm;

namespace {

class DatabaseLine : public test::DbTest
{
protected:
    int modulesOn()
    {
        return conn()
            .scalar(QStringLiteral("select ") + serviceModuleSwitches().join(QLatin1Char('+')) +
                    QStringLiteral(" from Info"))
            .toInt();
    }
};

} // namespace

// Only the generic console, on a database of the generic line, switches the modules off.
TEST(ConsoleClearsModules, OnlyTheGenericConsoleOnAGenericDatabase)
{
    const struct
    {
        const char* console;
        const char* database;
        bool clears;
    } cases[] = {{"BASEKIT", "BASEKIT", true},
                 {"BASEKIT", "EXPOKIT", false},
                 {"EXPOKIT", "BASEKIT", false},
                 {"EXPOKIT", "EXPOKIT", false},
                 {"BASEKIT", "", false}};
    for (const auto& c : cases)
        EXPECT_EQ(consoleClearsModules(QLatin1String(c.console), QLatin1String(c.database)),
                  c.clears)
            << c.console << " on " << c.database;
}

TEST_P(DatabaseLine, ANewDatabaseIsGenericAndMovingItToTheExhibitionLineSwitchesTheModulesOn)
{
    EXPECT_EQ(databaseLine(conn()), QStringLiteral("BASEKIT"));
    conn().exec(QStringLiteral("update Info set F_UseExhibit=0, F_UseFinance=0, F_UseHotel=0"));

    setDatabaseLine(conn(), QStringLiteral("EXPOKIT"));
    EXPECT_EQ(databaseLine(conn()), QStringLiteral("EXPOKIT"));
    EXPECT_EQ(modulesOn(), 9);

    // Within the line, and back to the generic line, the switches stay as they are.
    conn().exec(QStringLiteral("update Info set F_UseHotel=0"));
    setDatabaseLine(conn(), QStringLiteral("EXPOKIT"));
    EXPECT_EQ(modulesOn(), 8);
    setDatabaseLine(conn(), QStringLiteral("BASEKIT"));
    EXPECT_EQ(databaseLine(conn()), QStringLiteral("BASEKIT"));
    EXPECT_EQ(modulesOn(), 8);

    EXPECT_THROW(setDatabaseLine(conn(), QStringLiteral("OTHERKIT")), db::DbError);
    EXPECT_EQ(databaseLine(conn()), QStringLiteral("BASEKIT"));
}

// A database from before the line was stored belongs to the exhibition line when any module
// is on (the generic console would have switched them all off), otherwise to the generic one.
TEST_P(DatabaseLine, MigratingAVersionSixDatabaseTellsTheLineFromTheModuleSwitches)
{
    for (const bool anyOn : {true, false}) {
        db::ConnectionSettings s = settings();
        s.database +=
            (engine() == db::Engine::SQLite ? QStringLiteral(".v6-") : QStringLiteral("_v6_")) +
            QString::number(anyOn);
        database::createEmptyDatabase(s);
        {
            db::Connection c;
            QString error;
            ASSERT_TRUE(c.open(s, &error)) << error.toStdString();
            database::migrate(c, 6);
            c.exec(QStringLiteral("insert into Info (company, F_UseExhibit, F_UseFinance) "
                                  "values ('旧公司', 0, %1)")
                       .arg(anyOn ? 1 : 0));
            database::migrate(c);
            EXPECT_EQ(database::check(c), QStringList());
            EXPECT_EQ(crm::databaseLine(c),
                      anyOn ? QStringLiteral("EXPOKIT") : QStringLiteral("BASEKIT"));
        }
        database::dropDatabase(s);
    }
}

CRM_ON_BOTH_ENGINES(DatabaseLine);
