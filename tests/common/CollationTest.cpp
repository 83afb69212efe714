#include "common/SqlText.h"
#include "common/db/Dataset.h"
#include "common/db/PagedList.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace crm;
using namespace crm::db;

namespace {

// Names whose code-point order is far from their pinyin order: Chinese, Latin in both cases
// (equal but for case), digits, an empty text and NULLs; times that PostgreSQL types as time.
const char* const kNames[] = {"上海华联", "北京大学", "北京",     "阿里巴巴", "重庆机械", "长沙",
                              "abc",      "ABD",      "Abc",      "zeta",     "Éclair",   "eclair",
                              "123",      "9",        "10",       "",         nullptr,    "张三",
                              "安徽",     "IBM中国",  "中国银行", "深圳",     nullptr,    "北京"};

class CollationTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The schema's own text and time columns on each engine.
        conn().exec(conn().isSqlite()
                        ? "create table T_Names (id integer primary key, name varchar(100) "
                          "collate nocase, t time)"
                        : "create table T_Names (id integer primary key, name citext, t time(0))");
        int id = 0;
        for (const char* name : kNames) {
            ++id;
            const QString time =
                id % 5 == 0
                    ? QStringLiteral("null")
                    : sql::q(QStringLiteral("%1:30:00").arg(8 + id % 3, 2, 10, QLatin1Char('0')));
            conn().exec(QStringLiteral("insert into T_Names (id, name, t) values (%1, %2, %3)")
                            .arg(QString::number(id),
                                 name ? sql::q(QString::fromUtf8(name)) : QStringLiteral("null"),
                                 time));
        }
    }

    static QList<int> ids(const Dataset& list, int rows)
    {
        QList<int> out;
        for (int r = 0; r < std::min(rows, list.recordCount()); ++r)
            out << list.valueAt(r, list.fieldIndex("id")).toInt();
        return out;
    }

    // The rows of the whole selection as the client sorts them on the screen.
    QList<int> clientOrder(const QString& order, int rows = 1000)
    {
        Dataset all;
        all.setConnection(&conn());
        all.setSql("select id, name, t from T_Names order by id");
        all.open();
        all.setSort(order);
        return ids(all, rows);
    }

    QList<int> databaseOrder(const QString& orderBy)
    {
        QList<int> out;
        QSqlQuery q = conn().query("select id from T_Names order by " + orderBy);
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
};

TEST_P(CollationTest, DatabaseOrdersTextsAsTheClientSorts)
{
    struct Case
    {
        const char* orderBy; // ties go by id, as the client's stable sort keeps them
        const char* clientOrder;
    };
    const Case cases[] = {
        {"name collate zh nulls first, id", "name asc nulls first"},
        {"cast(name as text) collate zh nulls first, id", "name asc nulls first"},
        {"name collate zh desc nulls last, id", "name desc nulls last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orderBy);
        const QList<int> expected = clientOrder(c.clientOrder);
        ASSERT_EQ(expected.size(), int(std::size(kNames)));
        EXPECT_EQ(databaseOrder(c.orderBy), expected);
    }
}

TEST_P(CollationTest, CappedSortShowsTheFirstRowsOfTheWholeListInPinyin)
{
    constexpr int kPage = 6;
    Dataset list;
    list.setConnection(&conn());
    PagedList pages(kPage, "id");
    pages.open(list, "select id, name, t from T_Names order by id");
    ASSERT_TRUE(pages.hasMore());

    const char* const orders[] = {
        "name asc nulls first",
        "name desc nulls last",
        // a time reads as text too; on PostgreSQL it takes the collation only as text
        "t desc nulls last, name asc nulls first",
    };
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        EXPECT_TRUE(pages.setOrder(list, QString::fromLatin1(order)));
        EXPECT_EQ(ids(list, kPage), clientOrder(QString::fromLatin1(order), kPage));
        // The same page once the client sorts it on the screen.
        list.setSort(QString::fromLatin1(order));
        EXPECT_EQ(ids(list, kPage), clientOrder(QString::fromLatin1(order), kPage));
        list.setSort(QString());
    }
    // A filter reads the whole selection's matching rows, in the same order.
    pages.setFilter("id<>2");
    pages.refresh(list);
    QList<int> expected = clientOrder("t desc nulls last, name asc nulls first", kPage + 1);
    expected.removeOne(2);
    EXPECT_EQ(ids(list, kPage), expected.mid(0, kPage));
}

CRM_ON_BOTH_ENGINES(CollationTest);

} // namespace
