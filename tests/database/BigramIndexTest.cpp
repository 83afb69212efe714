#include "common/SqlText.h"
#include "database/Schema.h"
#include "database/SchemaDefinition.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QSqlQuery>

using namespace crm;

namespace {

// The two-character tables hold every run of two characters of the indexed column, lower-cased
// as like folds (ASCII), once per row. A stale run is invisible to a search (like decides), so
// the tables themselves are compared with the runs the rows hold.
class BigramIndexTest : public test::DbTest
{
protected:
    static QSet<QString> storedRuns(db::Connection& c, const database::SubstringIndexDef& ix)
    {
        QSet<QString> out;
        QSqlQuery q = c.query(QStringLiteral("select F_Token, F_Key from %1").arg(ix.bigramTable));
        while (q.next())
            out.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString());
        return out;
    }
    static QSet<QString> heldRuns(db::Connection& c, const database::SubstringIndexDef& ix)
    {
        QSet<QString> out;
        QSqlQuery q =
            c.query(QStringLiteral("select %1, %2 from %3").arg(ix.key, ix.column, ix.table));
        while (q.next()) {
            const QList<uint> text = q.value(1).toString().toUcs4();
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                uint run[2] = {text[i], text[i + 1]};
                for (uint& ch : run)
                    if (ch >= 'A' && ch <= 'Z')
                        ch += 'a' - 'A';
                out.insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(run), 2) +
                           QLatin1Char('|') + q.value(0).toString());
            }
        }
        return out;
    }
    static void expectCurrent(db::Connection& c, const char* when)
    {
        for (const database::SubstringIndexDef& ix : database::substringIndexes())
            EXPECT_EQ(storedRuns(c, ix), heldRuns(c, ix))
                << when << ": " << ix.bigramTable.toStdString();
    }
    static void addRows(db::Connection& c, int firstCode)
    {
        int code = firstCode;
        // Repeated runs, mixed case, quotes and like's wildcards, characters beyond the BMP,
        // a single character, an empty name and none.
        for (const char* company :
             {"华东机械厂", "Acme TRADING", "aAaA", "x%_'--y", "😀笑😀", "a", ""})
            c.exec(QStringLiteral("insert into Custom (CustCode, Company) values (%1, %2)")
                       .arg(QString::number(code++), sql::q(QString::fromUtf8(company))));
        c.exec(QStringLiteral("insert into Custom (CustCode) values (%1)").arg(code));
        c.exec(QStringLiteral("insert into Contact (CustCode, Name) values (%1, '王机械'), "
                              "(%1, 'Li Lei')")
                   .arg(firstCode));
    }
};

TEST_P(BigramIndexTest, TheRunsFollowEveryWrite)
{
    addRows(conn(), 1);
    expectCurrent(conn(), "inserted");
    ASSERT_FALSE(storedRuns(conn(), database::substringIndexes().first()).isEmpty());

    conn().exec("update Custom set Company='西部机械厂' where CustCode=1");
    conn().exec("update Custom set Company=NULL where CustCode=2");
    conn().exec("update Custom set Company='AaAa' where CustCode=3"); // the same runs, folded
    conn().exec("update Custom set Company='新名' where CustCode=8"); // had none
    conn().exec("update Contact set Name='李四' where Name='Li Lei'");
    expectCurrent(conn(), "renamed");

    conn().exec("update Custom set CustID=CustID+1000 where CustCode=5");
    conn().exec("update Custom set Address='某路' where CustCode=4"); // another column
    expectCurrent(conn(), "key changed");

    conn().exec("delete from Custom where CustCode in (1, 4)");
    conn().exec("delete from Contact");
    expectCurrent(conn(), "deleted");
}

// A version 9 database gets the tables with the runs of the rows it already holds, and its
// triggers keep them from then on.
TEST_P(BigramIndexTest, AVersionNineDatabaseMigratesWithItsRowsIndexed)
{
    db::ConnectionSettings s = settings();
    s.database += engine() == db::Engine::SQLite ? QStringLiteral(".v9") : QStringLiteral("_v9");
    database::createEmptyDatabase(s);
    {
        db::Connection c;
        QString error;
        ASSERT_TRUE(c.open(s, &error)) << error.toStdString();
        database::migrate(c, 9);
        c.exec(QStringLiteral("insert into Info (company, F_Day) values ('旧公司', 30)"));
        addRows(c, 1);
        database::migrate(c);
        EXPECT_EQ(database::check(c), QStringList());
        expectCurrent(c, "migrated");
        EXPECT_TRUE(
            storedRuns(c, database::substringIndexes().first()).contains(QStringLiteral("机械|1")));
        addRows(c, 20);
        c.exec("delete from Custom where CustCode=2");
        expectCurrent(c, "written after the migration");

        c.exec(
            QStringLiteral("drop table %1").arg(database::substringIndexes().last().bigramTable));
        c.forgetCatalogue();
        EXPECT_EQ(database::check(c).size(), 1);
    }
    database::dropDatabase(s);
}

CRM_ON_BOTH_ENGINES(BigramIndexTest);

} // namespace
