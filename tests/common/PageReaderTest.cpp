#include "common/db/PageReader.h"
#include "common/db/Dataset.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace crm;

namespace {

class PageReaderTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (int code = 1; code <= 30; ++code)
            conn().exec(QStringLiteral("insert into Custom (CustCode, Company, Trash) values "
                                       "(%1, '公司%1', 0)")
                            .arg(code));
    }
    static db::PageQuery page(const QString& order, int rows = 10)
    {
        // Wrapped as a sorted page is: the rows still come from Custom.
        const QString base =
            QStringLiteral("select * from (select * from Custom) t order by ") + order;
        return {base + QStringLiteral(" limit %1").arg(rows),
                QStringLiteral("select CustCode from (%1) t limit 1 offset %2")
                    .arg(base, QString::number(rows)),
                QStringLiteral("Custom"), rows};
    }
    // A statement that runs far longer than any test waits.
    db::PageQuery slow() const
    {
        const QString sql =
            engine() == db::Engine::SQLite
                ? QStringLiteral("with recursive r(n) as (select 1 union all select n+1 from r "
                                 "where n<2000000000) select count(*) as n from r")
                : QStringLiteral("select pg_sleep(120) as n");
        return {sql, {}, {}, 10};
    }
};

TEST_P(PageReaderTest, APageIsReadOffTheCallersThreadAndShownWhenReady)
{
    db::PageReader reader(settings());
    db::Dataset list(&conn());
    QSignalSpy ready(&reader, &db::PageReader::pageRead);
    reader.read(list, page("CustCode desc"));
    EXPECT_TRUE(reader.busy());
    EXPECT_FALSE(list.isOpen()); // nothing is read on this thread
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_EQ(ready.takeFirst().value(0).toBool(), true); // 30 rows: the selection goes on
    EXPECT_FALSE(reader.busy());
    ASSERT_EQ(list.recordCount(), 10);
    EXPECT_EQ(list.field("CustCode").toInt(), 30);
    EXPECT_EQ(list.fieldText("Company"), "公司30");
    EXPECT_EQ(list.updateTable().toLower(), "custom"); // edits and row re-reads still work
    EXPECT_TRUE(list.refreshRow("CustCode", 30));

    reader.read(list, page("CustCode", 40));
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_EQ(ready.takeFirst().value(0).toBool(), false);
    EXPECT_EQ(list.recordCount(), 30);
}

TEST_P(PageReaderTest, ANewerRequestStopsTheOlderOneWhichIsNeverShown)
{
    db::PageReader reader(settings());
    db::Dataset list(&conn());
    QSignalSpy ready(&reader, &db::PageReader::pageRead);
    QSignalSpy failed(&reader, &db::PageReader::failed);
    reader.read(list, slow());
    QThread::msleep(200); // let the slow statement start
    reader.read(list, page("CustCode"));
    ASSERT_TRUE(ready.wait(20000)); // far less than the slow statement would take
    EXPECT_EQ(list.field("CustCode").toInt(), 1);
    EXPECT_TRUE(failed.isEmpty()); // the stopped statement is not a failure the user sees
    QTest::qWait(100);
    EXPECT_EQ(ready.size(), 1);

    // A cancelled request shows nothing, and the reader is ready for the next one.
    reader.read(list, slow());
    QThread::msleep(200);
    reader.cancel();
    EXPECT_FALSE(reader.busy());
    reader.read(list, page("CustCode desc"));
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_EQ(list.field("CustCode").toInt(), 30);
}

TEST_P(PageReaderTest, AFailureIsReportedAndTheListKeepsWhatItShowed)
{
    db::PageReader reader(settings());
    db::Dataset list(&conn());
    QSignalSpy ready(&reader, &db::PageReader::pageRead);
    QSignalSpy failed(&reader, &db::PageReader::failed);
    reader.read(list, page("CustCode"));
    ASSERT_TRUE(ready.wait(10000));
    reader.read(list, {"select * from NoSuchTable", {}, {}, 10});
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_TRUE(
        failed.takeFirst().value(0).toString().contains("NoSuchTable", Qt::CaseInsensitive));
    EXPECT_EQ(list.recordCount(), 10);
}

TEST_P(PageReaderTest, ClosingWhileAStatementRunsDoesNotWaitForIt)
{
    db::Dataset list(&conn());
    {
        db::PageReader reader(settings());
        reader.read(list, slow());
        QThread::msleep(200);
    } // the destructor stops the statement; a hang here fails the test by its time-out
    EXPECT_FALSE(list.isOpen());
}

// The value reader: a count and a column of keys off the caller's thread; a newer request stops
// the slow one still running, which is never delivered; a failure is reported.
TEST_P(PageReaderTest, AValueOrAColumnIsReadOffTheCallersThreadAndTheNewestWins)
{
    db::ValueReader reader(settings());
    QSignalSpy value(&reader, &db::ValueReader::valueRead);
    QSignalSpy column(&reader, &db::ValueReader::columnRead);
    QSignalSpy failed(&reader, &db::ValueReader::failed);

    reader.readValue(slow().page);
    QThread::msleep(200); // let the slow statement start
    reader.readValue("select count(*) from Custom where CustCode>10");
    EXPECT_TRUE(reader.busy());
    ASSERT_TRUE(value.wait(20000)); // far less than the slow statement would take
    EXPECT_EQ(value.takeFirst().value(0).value<QVariant>().toInt(), 20);
    EXPECT_FALSE(reader.busy());

    reader.readColumn("select CustCode from Custom where CustCode>27 order by CustCode desc");
    ASSERT_TRUE(column.wait(10000));
    EXPECT_EQ(column.takeFirst().value(0).value<QVariantList>(), (QVariantList{30, 29, 28}));

    reader.readValue("select CustCode from Custom where CustCode>100");
    ASSERT_TRUE(value.wait(10000));
    EXPECT_TRUE(value.takeFirst().value(0).value<QVariant>().isNull()); // no row: null

    reader.readValue(slow().page);
    QThread::msleep(200);
    reader.cancel();
    EXPECT_FALSE(reader.busy());
    reader.readValue("select count(*) from NoSuchTable");
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_TRUE(
        failed.takeFirst().value(0).toString().contains("NoSuchTable", Qt::CaseInsensitive));
    QTest::qWait(100);
    EXPECT_TRUE(value.isEmpty()); // the stopped statements were never delivered
}

CRM_ON_BOTH_ENGINES(PageReaderTest);

} // namespace
