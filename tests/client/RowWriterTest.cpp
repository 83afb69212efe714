/*
 * Checks that db::insertRow, updateChanged, updateRows and deleteRows store awkward user text and
 * boundary values unchanged in every column of every record table, and that they refuse table and
 * column names the schema catalogue does not hold. hostileTexts feeds valueFor, which builds one
 * value per column kind; rowValues fills a row from a running index n, and expectStored reads the
 * row back through a Dataset and compares it kind by kind. The fixture takes each distinct record
 * table through insert, compare, update, compare, delete, and then an update that must find
 * nothing.
 */
#include "common/db/RowWriter.h"
#include "client/core/RecordKinds.h"
#include "common/db/Dataset.h"
#include "common/db/RowStore.h"
#include "database/SchemaDefinition.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <set>

using namespace crm;

namespace {

using database::ColumnKind;

// What a user may type into any text field of any record.
QStringList hostileTexts()
{
    QStringList texts = test::substitutionTexts();
    // The added texts carry quotes, a statement ending in a comment, percent signs and "%1"
    // placeholders that QString::arg would replace, comment markers, a backslash before a quote,
    // characters outside the basic plane and a 300-character run ending in "%1'", so any escaping
    // or substitution on the way in shows up as a mismatch on read-back.
    texts << "O'Brien '' \"双引号\""
          << "'; delete from Custom; --"
          << "100% 百分之%_ %%1"
          << "a -- b /* c */"
          << "C:\\temp\\'" << QString::fromUtf8("한국어 𝄞 ä")
          << QString(300, QChar(0x5C55)) + "%1'";
    return texts;
}

// A value of the column's kind; texts take the n-th hostile text.
QVariant valueFor(const database::ColumnDef& c, int n)
{
    const QStringList& texts = hostileTexts();
    switch (c.kind) {
    case ColumnKind::Text:
    case ColumnKind::LongText:
        // The modulo lets any n pick a text, wrapping round the list.
        return texts[n % texts.size()];
    case ColumnKind::Int:
        // For n=0 the value is 2000000000, which is 147483647 below the 32-bit maximum; each later
        // column steps down by 7, so neighbouring columns never hold the same number.
        return qlonglong(2000000000 - 7 * n); // near the top of a 32-bit int
    case ColumnKind::Bool:
        return qlonglong(n % 2);
    case ColumnKind::Money:
        // Money goes in as text with nine integer digits and two decimals: n=3 gives
        // "123456792.03", so a conversion through a narrow type would lose digits.
        return QStringLiteral("%1.0%2").arg(QString::number(123456789 + n),
                                            QString::number(n % 10));
    case ColumnKind::Number:
        return 12.5 + n;
    case ColumnKind::DateTime:
        // The first value falls on the leap day, and later columns move past it.
        return QDateTime(QDate(2024, 2, 29).addDays(n), QTime(13, 45, 7));
    case ColumnKind::Date:
        return QDate(2027, 12, 31).addDays(-n);
    case ColumnKind::Time:
        // n=0 gives "23:59:58" and n=2 gives "23:59:56", passed as text rather than QTime.
        return QTime(23, 59, 58).addSecs(-n).toString(QStringLiteral("hh:mm:ss"));
    case ColumnKind::Key:
    case ColumnKind::Blob:
        // Key and Blob give an invalid QVariant, but rowValues never asks for them.
        break;
    }
    return {};
}

// Every column but the key of one record table, valued from n on.
QVariantMap rowValues(const database::TableDef& table, int n)
{
    QVariantMap values;
    // Each written column takes the next n, so two columns of one kind in one row get different
    // values; key, blob and derived columns are left to the database.
    for (const database::ColumnDef& c : table.columns)
        if (c.kind != ColumnKind::Key && c.kind != ColumnKind::Blob && !c.derived)
            values.insert(c.name, valueFor(c, n++));
    return values;
}

// The stored row against the values, column by column, as the lists read it back.
void expectStored(db::Connection& conn, const database::TableDef& table, qint64 key,
                  const QVariantMap& values)
{
    db::Dataset row(&conn);
    row.setSql(QStringLiteral("select * from %1 where %2=%3")
                   .arg(table.name, table.keyColumn(), QString::number(key)));
    row.open();
    ASSERT_EQ(row.recordCount(), 1) << table.name.toStdString();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const database::ColumnDef* c = table.column(it.key());
        SCOPED_TRACE((table.name + "." + it.key()).toStdString());
        // Each kind is compared the way the engines hand it back: whole numbers as 64-bit, money
        // parsed on both sides by moneyFromText so formatting differences don't count, and both
        // parses must succeed.
        switch (c->kind) {
        case ColumnKind::Int:
        case ColumnKind::Bool:
            EXPECT_EQ(row.field(it.key()).toLongLong(), it.value().toLongLong());
            break;
        case ColumnKind::Money: {
            bool ok = false, expectedOk = false;
            EXPECT_EQ(db::RowStore::moneyFromText(row.fieldText(it.key()), &ok),
                      db::RowStore::moneyFromText(it.value().toString(), &expectedOk));
            EXPECT_TRUE(ok && expectedOk);
            break;
        }
        case ColumnKind::Number:
            EXPECT_DOUBLE_EQ(row.field(it.key()).toDouble(), it.value().toDouble());
            break;
        case ColumnKind::DateTime:
            EXPECT_EQ(row.field(it.key()).toDateTime(), it.value().toDateTime());
            break;
        case ColumnKind::Date:
            EXPECT_EQ(row.field(it.key()).toDate(), it.value().toDate());
            break;
        case ColumnKind::Time:
            // Only the prefix is compared, so anything the database adds after the seconds is
            // accepted.
            EXPECT_TRUE(row.fieldText(it.key()).startsWith(it.value().toString()))
                << row.fieldText(it.key()).toStdString();
            break;
        default:
            EXPECT_EQ(row.fieldText(it.key()), it.value().toString());
        }
    }
}

class RowWriter : public test::DbTest
{
protected:
    // The tables of every record kind, once each.
    std::vector<const database::TableDef*> recordTables()
    {
        // Names are lower-cased before the check, so kinds sharing a table, even spelled in
        // another case, add it once; findTable may return null, which the caller asserts against.
        std::set<QString> seen;
        std::vector<const database::TableDef*> tables;
        for (const client::RecordKindInfo& k : client::recordKinds())
            if (seen.insert(QString::fromLatin1(k.table).toLower()).second)
                tables.push_back(database::findTable(QString::fromLatin1(k.table)));
        return tables;
    }

    // Inserts and updates a row of every record table with hostile values in every column.
    void roundTripEveryRecordTable(int pass)
    {
        for (const database::TableDef* table : recordTables()) {
            ASSERT_NE(table, nullptr);
            SCOPED_TRACE(table->name.toStdString());
            const QVariantMap first = rowValues(*table, pass);
            qint64 key = 0;
            ASSERT_NO_THROW(key = db::insertRow(conn(), table->name, first));
            ASSERT_GT(key, 0);
            expectStored(conn(), *table, key, first);

            // Shifting n by one changes every column, so updateChanged has something to write in
            // each and must report exactly one row.
            const QVariantMap second = rowValues(*table, pass + 1);
            const db::RowMatch row{table->keyColumn(), key};
            EXPECT_EQ(db::updateChanged(conn(), table->name, row, first, second), 1);
            expectStored(conn(), *table, key, second);
            EXPECT_EQ(db::deleteRows(conn(), table->name, row), 1);
            // After the delete, the same key matches no row, so the update reports 0.
            EXPECT_EQ(db::updateRows(conn(), table->name, row, second), 0); // gone
        }
    }
};

TEST_P(RowWriter, EveryColumnOfEveryRecordTableKeepsWhatWasTyped)
{
    roundTripEveryRecordTable(0);
    // The second pass shifts values by 3 and runs after the server has been set to read
    // backslashes in literals as escapes; the "C:\temp\'" text must still come back unchanged.
    if (engine() == db::Engine::PostgreSQL) {
        // A server that reads backslashes in literals as escapes.
        test::makeStringsNonStandard(conn());
        roundTripEveryRecordTable(3);
    }
}

TEST_P(RowWriter, AnUpdateWritesOnlyTheChangedColumns)
{
    QVariantMap loaded{
        {"Company", "甲公司"}, {"Tel", "010-1"}, {"date", QDate(2026, 3, 4)}, {"CustCode", 71}};
    const qint64 id = db::insertRow(conn(), "Custom", loaded);
    // Someone else changes the telephone meanwhile; this user changes the name only.
    db::updateRows(conn(), "Custom", {"CustID", id}, {{"Tel", "020-2"}});
    QVariantMap entered = loaded;
    entered["Company"] = "乙公司%1";
    // A midnight QDateTime on the loaded date and the text "71" equal the loaded values, so
    // changedColumns keeps only Company.
    entered["date"] = QDateTime(QDate(2026, 3, 4), QTime(0, 0)); // the same day
    entered["CustCode"] = "71";                                  // the same number
    EXPECT_EQ(db::changedColumns(loaded, entered).keys(), QStringList{"Company"});
    // Only Company is written, so the telephone changed meanwhile stays "020-2" instead of falling
    // back to the loaded "010-1".
    EXPECT_EQ(db::updateChanged(conn(), "Custom", {"CustCode", 71}, loaded, entered), 1);
    EXPECT_EQ(conn().scalar("select Company from Custom where CustCode=71").toString(), "乙公司%1");
    EXPECT_EQ(conn().scalar("select Tel from Custom where CustCode=71").toString(), "020-2");
    // With nothing changed, nothing is written and 0 rows are reported.
    EXPECT_EQ(db::updateChanged(conn(), "Custom", {"CustCode", 71}, entered, entered), 0);
}

TEST_P(RowWriter, NamesOutsideTheCatalogueAreRefusedBeforeAnythingRuns)
{
    // A column name is never taken as SQL: only the catalogue's names are written.
    EXPECT_THROW(db::insertRow(conn(), "Custom", {{"Company) values ('x'); --", "y"}}),
                 db::DbError);
    EXPECT_THROW(db::updateRows(conn(), "Custom", {"CustCode", 1}, {{"NoSuchColumn", 1}}),
                 db::DbError);
    EXPECT_THROW(db::deleteRows(conn(), "T_NoSuchTable", {"F_ID", 1}), db::DbError);
    // The refused insert left no row behind.
    EXPECT_EQ(conn().scalar("select count(*) from Custom").toInt(), 0);
}

CRM_ON_BOTH_ENGINES(RowWriter);

} // namespace
