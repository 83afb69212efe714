#include "common/db/PagedList.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"
#include "common/db/PageReader.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSqlQuery>

#include <algorithm>

using namespace crm;
using namespace crm::db;

namespace {

constexpr int kPage = 5;

// Twelve rows; scores rise against the key, so that the highest scores are beyond the first
// page in key order. Rows 11 and 12 have none.
class PagedListTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().exec("create table T_Page (id integer primary key, name varchar(100), score "
                    "integer)");
        for (int id = 1; id <= 12; ++id)
            conn().exec(QStringLiteral("insert into T_Page (id, name, score) values (%1, %2, %3)")
                            .arg(QString::number(id), sql::q(QStringLiteral("n%1").arg(id)),
                                 id > 10 ? QStringLiteral("null") : QString::number(id % 4)));
        list.setConnection(&conn());
    }
    QList<int> ids()
    {
        QList<int> out;
        for (int r = 0; r < list.recordCount(); ++r)
            out << list.valueAt(r, list.fieldIndex("id")).toInt();
        return out;
    }

    Dataset list;
    PagedList pages{kPage, "id"};
};

TEST_P(PagedListTest, ReadsOnePageAndKnowsWhetherTheSelectionGoesOn)
{
    struct Case
    {
        const char* where;
        QList<int> page;
        bool more;
    };
    const Case cases[] = {
        {"id<=3", {1, 2, 3}, false},          // fewer rows than a page
        {"id<=5", {1, 2, 3, 4, 5}, false},    // exactly a page
        {"id<=6", {1, 2, 3, 4, 5}, true},     // one more
        {"1=1", {1, 2, 3, 4, 5}, true},       // many more
        {"id>12", {}, false},                 // none
        {"id>=8", {8, 9, 10, 11, 12}, false}, // a page, not starting at the first key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        pages.open(list, QStringLiteral("  select * from T_Page where %1 order by id \n")
                             .arg(QLatin1String(c.where)));
        EXPECT_EQ(ids(), c.page);
        EXPECT_EQ(pages.hasMore(), c.more);
        pages.refresh(list); // 刷新: the same statement, the same answer
        EXPECT_EQ(ids(), c.page);
        EXPECT_EQ(pages.hasMore(), c.more);
    }
    // 刷新 follows rows written meanwhile: a full page becomes one of more.
    pages.open(list, "select * from T_Page where id<=5 or id=20 order by id");
    EXPECT_FALSE(pages.hasMore());
    conn().exec("insert into T_Page (id, name) values (20, 'late')");
    pages.refresh(list);
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(pages.hasMore());
    // A client-side filter shows part of the page; the selection still goes on past it.
    pages.open(list, "select * from T_Page order by id");
    list.setFilter("id=2");
    pages.refresh(list);
    EXPECT_EQ(list.recordCount(), 1);
    EXPECT_TRUE(pages.hasMore());
}

// A new order sorts the whole selection in the database when it goes past the page, so that
// rows from beyond the page come first; the key breaks ties and the order survives 刷新 and a
// new statement.
TEST_P(PagedListTest, ReordersTheWholeSelection)
{
    pages.open(list, "select * from T_Page order by id");
    ASSERT_TRUE(pages.hasMore());
    // Scores 3 (ids 3, 7), 2 (2, 6, 10), ...; no score last either way.
    EXPECT_TRUE(pages.setOrder(list, "score desc nulls last"));
    EXPECT_EQ(ids(), (QList<int>{3, 7, 2, 6, 10}));
    EXPECT_TRUE(pages.hasMore());
    EXPECT_FALSE(pages.setOrder(list, "score desc nulls last")); // unchanged: not read again
    EXPECT_TRUE(pages.setOrder(list, "score nulls last"));
    EXPECT_EQ(ids(), (QList<int>{4, 8, 1, 5, 9}));
    pages.refresh(list);
    EXPECT_EQ(ids(), (QList<int>{4, 8, 1, 5, 9}));
    EXPECT_TRUE(pages.hasMore());
    pages.open(list, "select * from T_Page where id>=6 order by id");
    EXPECT_EQ(ids(), (QList<int>{8, 9, 6, 10, 7}));
    EXPECT_TRUE(pages.hasMore());
    // Back to the statement's own order.
    EXPECT_TRUE(pages.setOrder(list, QString()));
    EXPECT_EQ(ids(), (QList<int>{6, 7, 8, 9, 10}));

    // A selection read whole is left to the screen's sort.
    pages.open(list, "select * from T_Page where id<=3 order by id");
    EXPECT_FALSE(pages.setOrder(list, "score desc"));
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(pages.order(), "score desc");
}

// A filter narrows the whole selection before it is paged: rows beyond the first page that
// match are found, and the page is full only when the filtered selection fills it. The filter
// stays for a new statement and goes with an order; the keys and the count are those of the
// filtered selection.
TEST_P(PagedListTest, FiltersTheWholeSelectionBeforePaging)
{
    const auto column = [&](const QString& statement) {
        QList<int> out;
        QSqlQuery q = conn().query(statement);
        while (q.next())
            out << q.value(0).toInt();
        std::sort(out.begin(), out.end());
        return out;
    };
    pages.open(list, "select * from T_Page order by id");
    ASSERT_TRUE(pages.hasMore());
    struct Case
    {
        const char* filter;
        const char* order;
        QList<int> page;
        bool more;
        QList<int> keys;
    };
    const Case cases[] = {
        {"score=2", "", {2, 6, 10}, false, {2, 6, 10}},                  // beyond the page
        {"id>=6", "", {6, 7, 8, 9, 10}, true, {6, 7, 8, 9, 10, 11, 12}}, // a page and more
        {"score=0 or score=3", "", {3, 4, 7, 8}, false, {3, 4, 7, 8}},   // an "or" stays whole
        {"score is not null",
         "score desc",
         {3, 7, 2, 6, 10},
         true,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"", "", {1, 2, 3, 4, 5}, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, // none again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        pages.setFilter(c.filter);
        pages.setOrder(list, c.order);
        pages.refresh(list);
        EXPECT_EQ(ids(), c.page);
        EXPECT_EQ(pages.hasMore(), c.more);
        EXPECT_EQ(column(pages.keysSql()), c.keys);
        EXPECT_EQ(conn().scalar(pages.countSql()).toInt(), c.keys.size());
    }
    // A new statement keeps the filter.
    pages.setFilter("score=1");
    pages.open(list, "select * from T_Page where id>=5 order by id");
    EXPECT_EQ(ids(), (QList<int>{5, 9}));
    EXPECT_FALSE(pages.hasMore());
}

// One row read again after an edit, on every page the list can show: its own order, sorted
// past the page, filtered, both; the row keeps its place and shows the stored values.
TEST_P(PagedListTest, ARowIsReadAgainOnEveryKindOfPage)
{
    struct Case
    {
        const char* what;
        const char* filter;
        const char* order;
        int id;
    };
    const Case cases[] = {
        {"plain", "", "", 3},
        {"sorted", "", "score desc nulls last", 7},
        {"filtered", "score=2", "", 6},
        {"filtered and sorted", "score is not null", "name desc", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pages.setFilter(c.filter);
        pages.setOrder(list, c.order);
        pages.open(list, "select * from T_Page order by id");
        ASSERT_TRUE(list.locate("id", c.id));
        const int row = list.recNo();
        const QString name = QStringLiteral("renamed %1").arg(c.what);
        conn().exec(QStringLiteral("update T_Page set name=%1 where id=%2")
                        .arg(sql::q(name), QString::number(c.id)));
        ASSERT_TRUE(list.refreshRow("id", c.id));
        EXPECT_EQ(list.recNo(), row);
        EXPECT_EQ(list.fieldText("name"), name);
        EXPECT_EQ(list.recordCount(), ids().size());
    }
}

// A wrapped statement loses its own order, so that the engine can fold it into the page's
// query; an order inside a subquery, a text or a comment stays, and so does an order that a
// limit depends on.
// Read on a reader's thread: statement, order and filter are set without reading, the reader
// shows the page and hasMore follows what it says.
TEST_P(PagedListTest, ReadsThroughAPageReader)
{
    PageReader reader(settings());
    QObject::connect(&reader, &PageReader::pageRead, [&](bool more) { pages.pageArrived(more); });
    QSignalSpy ready(&reader, &PageReader::pageRead);
    pages.setStatement(" select * from T_Page where score is not null ");
    EXPECT_FALSE(list.isOpen());
    pages.read(reader, list);
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(pages.hasMore());

    // A new order asks for the page again while the selection goes on past it.
    EXPECT_TRUE(pages.changeOrder("score desc"));
    EXPECT_FALSE(pages.changeOrder("score desc"));
    pages.read(reader, list);
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_EQ(ids(), (QList<int>{3, 7, 2, 6, 10}));
    EXPECT_EQ(list.updateTable().toLower(), "t_page");

    // Filtered to fit a page: a new order is the screen's to show, no read is asked for.
    pages.setFilter("id<=4");
    pages.read(reader, list);
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_EQ(ids(), (QList<int>{3, 2, 1, 4}));
    EXPECT_FALSE(pages.hasMore());
    EXPECT_FALSE(pages.changeOrder("score"));
    EXPECT_EQ(pages.order(), "score");
}

TEST(PagedListText, DropsOnlyTheStatementsOwnOrder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"select * from T order by id", "select * from T"},
        {"select * from T ORDER\n  BY a desc, b", "select * from T"},
        {"select * from T where x in (select y from U order by y) order by id",
         "select * from T where x in (select y from U order by y)"},
        {"select * from T where n='a order by b'", "select * from T where n='a order by b'"},
        {"select * from T where n='x'' order by y' order by id",
         "select * from T where n='x'' order by y'"},
        {"select * from T -- order by a\n", "select * from T -- order by a\n"},
        {"select * from T order by id limit 5", "select * from T order by id limit 5"},
        {"select * from T order by id offset 5", "select * from T order by id offset 5"},
        {"select reorder by from T", "select reorder by from T"},
        {"select * from T", "select * from T"},
    };
    for (const auto& [statement, expected] : cases)
        EXPECT_EQ(PagedList::withoutOrder(QString::fromUtf8(statement)),
                  QString::fromUtf8(expected))
            << statement;
}

// Values in a statement stay values: a marker a second arg() pass would fill, a " limit " or a
// quote change neither the page's limit nor the look past it.
TEST_P(PagedListTest, ValuesInTheStatementAreText)
{
    QStringList values = test::substitutionTexts();
    values << "a limit 1"
           << " limit "
           << "o'brien"
           << "x' or '1'='1"
           << "order by"
           << ":Name"
           << "--";
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        conn().exec("update T_Page set name=" + sql::q(v) + " where id=9");
        const QString others = "select * from T_Page where name<>" + sql::q(v) + " order by id";
        pages.open(list, others);
        EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4, 5}));
        EXPECT_TRUE(pages.hasMore());
        EXPECT_TRUE(pages.setOrder(list, "name desc"));
        EXPECT_EQ(list.recordCount(), kPage);
        EXPECT_TRUE(pages.hasMore());
        pages.setOrder(list, QString());

        pages.open(list, "select * from T_Page where name=" + sql::q(v) + " order by id");
        EXPECT_EQ(ids(), QList<int>{9});
        EXPECT_EQ(list.fieldText("name"), v);
        EXPECT_FALSE(pages.hasMore());
    }
}

CRM_ON_BOTH_ENGINES(PagedListTest);

} // namespace
