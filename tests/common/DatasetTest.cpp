/*
 * Runs the Dataset cursor API against the shared test database through TEST_P, covering
 * navigation, typed reads, refreshRow, locate, bookmarks, client-side filter and sort,
 * master-detail links, write-through of append, edit and remove, nested Transaction guards with
 * afterCommit callbacks, the OpenSql and ExecSqlQuiet helpers, and DatasetModel. Every
 * parameterized test starts from the five Custom rows and four Contact rows that SetUp inserts,
 * and each expected code list is traced from that data. The helper column() moves the cursor as a
 * side effect and leaves it on the last visible row. One plain TEST checks RowStore::moneyFromText
 * with no database.
 */
#include "common/db/Dataset.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/db/DatasetModel.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>

#include <memory>

#include <gtest/gtest.h>

using namespace crm;
using namespace crm::db;

namespace {

// Fixture that puts both tables in a known state before each test, plus two helpers that the tests
// reuse.
class DatasetTest : public test::DbTest
{
protected:
    // Both tables are emptied first, so rows left by an earlier test cannot change the counts and
    // code lists that the tests expect.
    void SetUp() override
    {
        DbTest::SetUp();
        conn().exec("delete from Custom");
        conn().exec("delete from Contact");
        // Codes 1 to 5 have flags 1,2,3,2,1. Codes 1, 3 and 5 share a user, and codes 2 and 5
        // share a company name. Codes 1 and 4 share a timestamp, and code 3's timestamp falls
        // exactly at midnight. The filter, sort and date tests rely on each of these.
        struct Row
        {
            int code;
            const char* company;
            const char* user;
            int flag;
            const char* date;
        };
        // Pinyin order: 北京 (bei) < 广州 (guang) < 上海 (shang) < 深圳 (shen).
        const Row rows[] = {{1, "上海展览有限公司", "张三", 1, "2026-03-01 09:00:00"},
                            {2, "北京会展集团", "李四", 2, "2026-01-15 10:30:00"},
                            {3, "深圳国际展览", "张三", 3, "2026-02-20 00:00:00"},
                            {4, "广州贸易公司", "王五", 2, "2026-03-01 09:00:00"},
                            {5, "北京会展集团", "张三", 1, "2026-04-01 08:00:00"}};
        for (const Row& r : rows)
            conn().exec(QString("insert into Custom (CustCode, Company, F_User, F_Flag, \"date\", "
                                "Trash, F_Custkind) values (%1, %2, %3, %4, %5, 0, 0)")
                            .arg(QString::number(r.code), sql::q(r.company), sql::q(r.user),
                                 QString::number(r.flag), sql::q(r.date)));
        // Customer 1 gets two contacts, customers 2 and 5 get one each, and customers 3 and 4 get
        // none. Each name ends in its customer code, so the detail tests can expect counts of 2,
        // 1, 0 and the contact name for code 2.
        for (int code : {1, 1, 2, 5})
            conn().exec(QString("insert into Contact (CustCode, Name) values (%1, %2)")
                            .arg(QString::number(code), sql::q(QString("联系人%1").arg(code))));
    }

    // Collects one field's text from every visible row, starting from first() and stepping until
    // eof. The cursor is left on the last row, and an empty dataset gives an empty list.
    QStringList column(Dataset& ds, const QString& name)
    {
        QStringList out;
        ds.first();
        while (!ds.eof()) {
            out << ds.fieldText(name);
            ds.next();
        }
        return out;
    }

    // The six selected columns become model columns 0 to 5: CustID, CustCode, Company, F_User,
    // F_Flag and date. Because the rows are ordered by CustCode, row n holds code n until a filter
    // or sort changes that.
    void openCustomers(Dataset& ds)
    {
        ds.setSql("select CustID, CustCode, Company, F_User, F_Flag, \"date\" from Custom "
                  "order by CustCode");
        ds.open();
    }
};

// Field names match regardless of case, so "custcode" and "CUSTCODE" both resolve, and recNo
// counts from 1.
TEST_P(DatasetTest, CursorWalksEveryRowWithClassicEofAndBof)
{
    Dataset ds(&conn());
    ds.setSql("select CustCode from Custom order by CustCode");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(column(ds, "custcode"), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 5); // stays on the last row
    ds.prior();
    EXPECT_EQ(ds.field("CUSTCODE").toInt(), 4);
    ds.first();
    // Calling prior() on the first row sets bof but does not leave the row.
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    // In this dataset, last() sets eof immediately, which is the same state the full walk ended
    // in.
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_THROW(ds.field("NoSuchField"), DbError);

    // On an empty result, bof and eof are both set and recNo is 0. fieldText returns empty text
    // here, whereas field() with an unknown name throws.
    Dataset empty(&conn());
    empty.setSql("select * from Custom where 1<>1");
    empty.open();
    EXPECT_TRUE(empty.eof() && empty.bof());
    EXPECT_EQ(empty.recNo(), 0);
    EXPECT_TRUE(empty.fieldText("Company").isEmpty());
}

TEST_P(DatasetTest, TypedValuesComeBackTheSameOnBothEngines)
{
    conn().exec("insert into T_Finance (F_CustCode, F_TotalPrice, F_Date1, F_Num, F_Mem) values "
                "(1, 12345.6789, '2026-05-06 07:08:09', 3, 'it''s \\ -- ;')");
    Dataset ds(&conn());
    ds.setSql("select F_TotalPrice, F_Date1, F_Num, F_Mem, F_Price1 from T_Finance");
    ds.open();
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex("F_TotalPrice")), FieldKind::Money);
    // Money text keeps all four stored decimals, with no rounding to two.
    EXPECT_EQ(ds.fieldText("F_TotalPrice"), "12345.6789");
    EXPECT_EQ(ds.field("F_Date1").toDateTime(), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(ds.field("F_Num").toInt(), 3);
    EXPECT_EQ(ds.fieldText("F_Mem"), "it's \\ -- ;");
    EXPECT_TRUE(ds.field("F_Price1").isNull());

    conn().exec("update Custom set F_Time='07:08:09' where CustCode=1");
    Dataset times(&conn());
    times.setSql("select CustCode, F_Time from Custom where CustCode=1");
    times.open();
    EXPECT_EQ(times.fieldText("F_Time"), "07:08:09");
    // A row read again one at a time keeps the same text (PostgreSQL's driver gives a QTime).
    conn().exec("update Custom set F_Time='10:11:12' where CustCode=1");
    // refreshRow returns true because the key exists, and the re-read row shows the new time text.
    ASSERT_TRUE(times.refreshRow("CustCode", 1));
    EXPECT_EQ(times.fieldText("F_Time"), "10:11:12");

    Dataset expr(&conn());
    // Computed columns are found by their aliases regardless of case: max code 5 plus 1 gives 6,
    // and count(*) gives 5.
    expr.setSql("select max(CustCode)+1 as NextCode, count(*) as N from Custom");
    expr.open();
    EXPECT_EQ(expr.field("NextCode").toInt(), 6);
    EXPECT_EQ(expr.field("n").toInt(), 5);
}

TEST_P(DatasetTest, RefreshRowReadsOneCustomerWithoutTheOthers)
{
    Dataset ds(&conn());
    openCustomers(ds);
    // Changed and added behind the dataset's back.
    conn().exec("update Custom set Company='改名公司' where CustCode in (2, 4)");
    conn().exec("insert into Custom (CustCode, Company, F_Flag, Trash) values (9, '新公司', 2, 0)");
    // An existing key is re-read in place, and the cursor moves to that row (recNo 2).
    ASSERT_TRUE(ds.refreshRow("CustCode", 2));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.fieldText("Company"), "改名公司");
    // Code 4 still shows its old name because only the row refreshed by key picks up the change.
    EXPECT_EQ(column(ds, "Company"), QStringList({"上海展览有限公司", "改名公司", "深圳国际展览",
                                                  "广州贸易公司", "北京会展集团"}));
    // A key not yet loaded is appended as row 6 and becomes current. An unknown key (99) returns
    // false and adds nothing.
    ASSERT_TRUE(ds.refreshRow("CustCode", 9));
    EXPECT_EQ(ds.recordCount(), 6);
    EXPECT_EQ(ds.recNo(), 6);
    EXPECT_EQ(ds.fieldText("Company"), "新公司");
    EXPECT_EQ(ds.fieldText("F_Flag"), "2");
    EXPECT_FALSE(ds.refreshRow("CustCode", 99));
    EXPECT_EQ(ds.recordCount(), 6);
}

TEST_P(DatasetTest, LocateAndBookmarks)
{
    Dataset ds(&conn());
    openCustomers(ds);
    EXPECT_TRUE(ds.locate("Company", "广州贸易公司"));
    EXPECT_EQ(ds.field("CustCode").toInt(), 4);
    // Codes 2 and 5 share this company, so the second field picks code 5.
    EXPECT_TRUE(ds.locate(QStringList{"company", "F_User"}, QVariantList{"北京会展集团", "张三"}));
    EXPECT_EQ(ds.field("CustCode").toInt(), 5);
    // With the third argument true, a partial value matches, giving code 3. The same text without
    // it needs full equality and fails.
    EXPECT_TRUE(ds.locate("Company", "深圳", true));
    EXPECT_EQ(ds.field("CustCode").toInt(), 3);
    EXPECT_FALSE(ds.locate("Company", "深圳"));
    EXPECT_EQ(ds.field("CustCode").toInt(), 3); // a failed locate does not move
    EXPECT_TRUE(ds.locate("date", QDateTime(QDate(2026, 1, 15), QTime(10, 30))));
    EXPECT_EQ(ds.field("CustCode").toInt(), 2);

    // The bookmark identifies the row, not its position, so it still finds code 2 after the order
    // changes.
    const Dataset::Bookmark b = ds.bookmark();
    ds.setSort("Company DESC");
    ds.first();
    EXPECT_TRUE(ds.gotoBookmark(b));
    EXPECT_EQ(ds.field("CustCode").toInt(), 2);
    ds.setFilter("F_User='王五'");
    // Code 2 has a different user from the filter value, so the filter hides it and the bookmark
    // is no longer valid. Clearing the filter makes it valid again.
    EXPECT_FALSE(ds.bookmarkValid(b)); // filtered out
    ds.setFilter("");
    EXPECT_TRUE(ds.gotoBookmark(b));
}

TEST_P(DatasetTest, FilterExpressionsOfTheCustomerList)
{
    Dataset ds(&conn());
    openCustomers(ds);
    struct Case
    {
        QString filter;
        QStringList codes;
    };
    const QString k = "%北京%";
    // Traces: flag 2 gives codes 2 and 4. Codes 2 and 4 are the only rows whose user differs from
    // code 1's, and both have flag 2, so the third case is empty. The like case takes the company
    // shared by 2 and 5, plus code 4 through its user. A text date bound includes the equal
    // timestamps of codes 1 and 4. No flag is null, and an empty filter shows all rows.
    const Case cases[] = {
        {"(F_User='张三') ", {"1", "3", "5"}},
        {"(F_User='张三')", {"1", "3", "5"}},
        {"(F_Flag=2)", {"2", "4"}},
        {"(F_User<>'张三') and (F_Flag<>2) ", {}},
        {"(F_Flag=1) or (F_Flag=3)", {"1", "3", "5"}},
        {"not (F_Flag=1) and F_User='李四'", {"2"}},
        {"(Company like '" + k + "') or (F_User like '王%')", {"2", "4", "5"}},
        {"Company like '%展览%'", {"1", "3"}},
        {"CustCode >= 2 and CustCode < 4", {"2", "3"}},
        {"date >= '2026-03-01'", {"1", "4", "5"}},
        {"f_user = 'ZHANG'", {}},
        {"F_Flag is null", {}},
        {"", {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases) {
        ds.setFilter(c.filter);
        EXPECT_EQ(column(ds, "CustCode"), c.codes) << c.filter.toStdString();
        // recordCount counts only the rows the filter leaves visible.
        EXPECT_EQ(ds.recordCount(), c.codes.size());
    }
    // A filter with an unclosed parenthesis and a filter that names an unknown column both throw
    // DbError.
    EXPECT_THROW(ds.setFilter("(F_User='x'"), DbError);
    EXPECT_THROW(ds.setFilter("Nope=1"), DbError);
}

TEST_P(DatasetTest, FilterTreatsNullTextAsEmptyAndIgnoresCase)
{
    // Code 3 gets non-empty text, code 4 gets empty text, and the rest stay NULL. NULL compares as
    // empty, so only code 3 passes <>'' (code 2 also fails the user test).
    conn().exec("update Custom set F_User1='所有业务员' where CustCode=3");
    conn().exec("update Custom set F_User1='' where CustCode=4");
    Dataset ds(&conn());
    ds.setSql("select CustCode, F_User, F_User1 from Custom order by CustCode");
    ds.open();
    // Shared customers: owned by someone else and shared; NULL counts as not shared.
    ds.setFilter("(F_User<>'李四') and (f_User1<>'') ");
    EXPECT_EQ(column(ds, "CustCode"), QStringList({"3"}));
    conn().exec("update Custom set F_User='Abc' where CustCode=1");
    ds.requery();
    // Both the lower-case field name and the mixed-case value still match, because the filter
    // ignores case.
    ds.setFilter("F_User='aBC'");
    EXPECT_EQ(column(ds, "CustCode"), QStringList({"1"})); // filter stays in force on requery
}

TEST_P(DatasetTest, SortIsMultiKeyStableAndChinese)
{
    Dataset ds(&conn());
    openCustomers(ds);
    // In the pinyin order, codes 2 and 5 tie on company and keep query order, then come 4, 1 and
    // 3.
    ds.setSort("Company");
    EXPECT_EQ(column(ds, "CustCode"), QStringList({"2", "5", "4", "1", "3"}));
    // Descending company gives 3, 1, 4, and the second key puts 5 before 2 in the tied pair.
    ds.setSort("Company DESC , CustCode DESC");
    EXPECT_EQ(column(ds, "CustCode"), QStringList({"3", "1", "4", "5", "2"}));
    ds.setSort("F_User,date desc");
    // 李四 (li) < 王五 (wang) < 张三 (zhang); ties broken by date, newest first.
    EXPECT_EQ(column(ds, "CustCode"), QStringList({"2", "4", "5", "1", "3"}));
    // Ties keep the query order, not the previous sort's order: the earlier key list put 5 before
    // 1, yet the flag 1 tie still gives 1 then 5.
    ds.setSort("F_Flag");
    EXPECT_EQ(column(ds, "CustCode"), QStringList({"1", "5", "2", "4", "3"})); // stable
    // An empty sort restores the query's own order, and an unknown column in a sort throws.
    ds.setSort("");
    EXPECT_EQ(column(ds, "CustCode"), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_THROW(ds.setSort("Nope"), DbError);

    // NULLs first ascending and last descending, as SQLite orders them, unless the key says.
    conn().exec("update Custom set F_Flag=null where CustCode in (2, 4)");
    ds.requery();
    // Codes 2 and 4 now have null flags. Ascending gives nulls 2,4, then 1,5 (flag 1), then 3.
    // Descending gives 3, then 1,5, then the nulls. An explicit NULLS clause, in either case,
    // overrides this placement.
    const struct
    {
        const char* order;
        QStringList codes;
    } nulls[] = {{"F_Flag", {"2", "4", "1", "5", "3"}},
                 {"F_Flag nulls last", {"1", "5", "3", "2", "4"}},
                 {"F_Flag desc", {"3", "1", "5", "2", "4"}},
                 {"F_Flag DESC NULLS FIRST", {"2", "4", "3", "1", "5"}}};
    for (const auto& c : nulls) {
        ds.setSort(c.order);
        EXPECT_EQ(column(ds, "CustCode"), c.codes) << c.order;
    }
}

TEST_P(DatasetTest, FilterAndSortOutliveANewStatement)
{
    Dataset ds(&conn());
    openCustomers(ds);
    ds.setFilter("F_User='张三'");
    ds.setSort("Company desc");
    // The new statement drops F_User, so the filter on it no longer applies.
    ds.setSql("select CustCode, Company from Custom where CustCode<>3");
    ds.open(); // F_User is gone: that filter is dropped, the sort still holds
    // Company descending over codes 1, 2, 4 and 5 gives 1, then 4, then the tied pair 2 and 5 in
    // query order.
    EXPECT_EQ(column(ds, "CustCode"), QStringList({"1", "4", "2", "5"}));
    ds.setSql("select CustCode from Custom");
    ds.open();
    // The second statement has no filter and all five rows come back.
    EXPECT_EQ(ds.recordCount(), 5);
}

TEST_P(DatasetTest, DetailFollowsItsMaster)
{
    Dataset master(&conn());
    openCustomers(master);
    Dataset detail(&conn());
    // The :CustCode parameter takes the master's current CustCode. Each master move reopens the
    // detail with the new value: customer 1 has 2 contacts, customer 2 has 1, and customer 3 has
    // 0.
    detail.setSql("Select * From Contact where CustCode=:CustCode order by ContactId");
    detail.setMaster(&master);
    detail.open();
    EXPECT_EQ(detail.recordCount(), 2); // customer 1
    master.next();
    EXPECT_EQ(detail.recordCount(), 1);
    EXPECT_EQ(detail.fieldText("Name"), "联系人2");
    master.next();
    EXPECT_EQ(detail.recordCount(), 0);
    int seenInAfterScroll = -1;
    // The lambda is connected only after the earlier moves, so it records only the count after
    // first().
    QObject::connect(&master, &Dataset::afterScroll,
                     [&] { seenInAfterScroll = detail.recordCount(); });
    master.first();
    EXPECT_EQ(seenInAfterScroll, 2); // the detail is current when after-scroll handlers run

    // While controls are disabled the detail waits, then catches up once.
    QSignalSpy reopened(&detail, &Dataset::afterOpen);
    // While controls are disabled, the master's moves do not reopen the detail. enableControls
    // reopens it once, for the row the master ends on, which is customer 1 with two contacts.
    master.disableControls();
    master.last();
    master.first();
    EXPECT_EQ(reopened.count(), 0);
    master.enableControls();
    EXPECT_EQ(reopened.count(), 1);
    EXPECT_EQ(detail.recordCount(), 2);

    detail.close(); // a closed detail stays closed when the master moves
    master.next();
    EXPECT_FALSE(detail.isOpen());
}

TEST_P(DatasetTest, AppendEditRemoveWriteThroughTheBaseTable)
{
    Dataset master(&conn());
    openCustomers(master);
    Dataset contacts(&conn());
    contacts.setSql("select * from Contact where CustCode=:CustCode");
    contacts.setMaster(&master);
    contacts.open();
    QSignalSpy posted(&contacts, &Dataset::afterPost);
    QSignalSpy deleted(&contacts, &Dataset::afterDelete);

    // The master is on customer 1, so the appended contact gets CustCode 1 from the link without
    // being set.
    contacts.append();
    // The text holds a quote, a backslash, a statement terminator and a comment marker. Reading it
    // back unchanged from the table shows it was written as data.
    const QString tricky = "O'Brien \\ '); delete from Contact; --";
    contacts.setField("Name", tricky);
    contacts.setField("Birthday", QDate(1990, 2, 3));
    contacts.post();
    EXPECT_EQ(posted.count(), 1);
    // Two existing contacts plus the posted one give 3.
    EXPECT_EQ(contacts.recordCount(), 3);
    const qint64 id = contacts.field("ContactId").toLongLong();
    EXPECT_GT(id, 0);                                 // identity read back
    EXPECT_EQ(contacts.field("CustCode").toInt(), 1); // linked to the master's row
    EXPECT_EQ(
        conn().scalar(QString("select Name from Contact where ContactId=%1").arg(id)).toString(),
        tricky);

    // An edit that changes only Mobile leaves the stored Name as it was.
    contacts.edit();
    contacts.setField("Mobile", "13800000000");
    contacts.post();
    EXPECT_EQ(
        conn().scalar(QString("select Mobile from Contact where ContactId=%1").arg(id)).toString(),
        "13800000000");
    EXPECT_EQ(
        conn().scalar(QString("select Name from Contact where ContactId=%1").arg(id)).toString(),
        tricky);

    contacts.edit();
    contacts.setField("Name", "changed");
    // cancel drops the pending change, and the row shows the value read earlier.
    contacts.cancel();
    EXPECT_EQ(contacts.fieldText("Name"), tricky);

    // remove deletes the current contact from the table: 4 from SetUp plus 1 appended, minus 1,
    // gives 4.
    contacts.remove();
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(contacts.recordCount(), 2);
    EXPECT_EQ(conn().scalar("select count(*) from Contact").toInt(), 4);
}

TEST_P(DatasetTest, FailedPostKeepsTheEditAndWritesNothing)
{
    Dataset ds(&conn());
    openCustomers(ds);
    ds.append();
    // Code 1 already exists, so post throws and the dataset stays in Insert state with the edit
    // kept. cancel then discards it without writing anything.
    ds.setField("CustCode", 1); // collides with the unique customer code
    ds.setField("Company", "重复编号");
    EXPECT_THROW(ds.post(), DbError);
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(conn().scalar("select count(*) from Custom").toInt(), 5);
}

TEST_P(DatasetTest, TransactionRollsBackUnlessCommitted)
{
    // The failing statement throws before commit, so the guard is destroyed uncommitted and its
    // level is undone, F_Flag=9 included. The DbError carries the failing statement's text.
    try {
        Transaction t(conn());
        conn().exec("update Custom set F_Flag=9");
        conn().exec("update NoSuchTable set x=1");
        t.commit();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.statement().contains("NoSuchTable"));
    }
    EXPECT_EQ(conn().scalar("select count(*) from Custom where F_Flag=9").toInt(), 0);
    {
        Transaction outer(conn());
        conn().exec("update Custom set F_Flag=7 where CustCode=1");
        {
            Transaction inner(conn());
            conn().exec("update Custom set F_Flag=8 where CustCode=2");
        } // inner rolled back, outer goes on
        outer.commit();
    }
    EXPECT_EQ(conn().scalar("select F_Flag from Custom where CustCode=1").toInt(), 7);
    EXPECT_EQ(conn().scalar("select F_Flag from Custom where CustCode=2").toInt(), 2);
}

TEST_P(DatasetTest, WorkAfterACommitRunsOnlyWhenTheWriteStands)
{
    QStringList ran;
    // Each callback captures ran by reference and the literal's pointer by value. String literals
    // have static storage, so the pointer stays valid when the callback runs later.
    const auto note = [&](const char* what) {
        return [&ran, what] { ran << QString::fromLatin1(what); };
    };
    // With no open transaction, the callback runs immediately.
    conn().afterCommit(note("outside")); // nothing to wait for
    EXPECT_EQ(ran, QStringList{"outside"});
    {
        Transaction outer(conn());
        conn().afterCommit(note("outer"));
        {
            Transaction kept(conn());
            conn().afterCommit(note("kept inner"));
            kept.commit();
        }
        {
            Transaction undone(conn());
            // This level is destroyed uncommitted, so its queued callback is discarded. The kept
            // inner level's callback waits for the outer commit.
            conn().afterCommit(note("undone inner"));
        }
        EXPECT_EQ(ran.size(), 1); // nothing before the outermost commit
        outer.commit();
    }
    EXPECT_EQ(ran, (QStringList{"outside", "outer", "kept inner"}));
    ran.clear();
    // The failed statement skips commit and the guard rolls back during unwinding, which discards
    // the "failed" callback. An explicit rollback discards its callback the same way.
    try {
        Transaction t(conn());
        conn().afterCommit(note("failed"));
        conn().exec("update NoSuchTable set x=1");
        t.commit();
    } catch (const DbError&) {
    }
    {
        Transaction t(conn());
        conn().afterCommit(note("rolled back"));
        t.rollback();
    }
    {
        Transaction t(conn()); // the next write does not run what earlier ones dropped
        t.commit();
    }
    EXPECT_TRUE(ran.isEmpty()) << ran.join(',').toStdString();
}

TEST_P(DatasetTest, OpenSqlReportsTheStatementAndExecSqlQuietSwallows)
{
    Dataset ds(&conn());
    // OpenSql returns the number of rows it opened: here 0 for the unbound parameter, then 3 for
    // the shared user.
    EXPECT_EQ(OpenSql("select * from Custom where CustCode=:x", ds), 0); // NULL parameter
    EXPECT_EQ(OpenSql("select * from Custom where F_User='张三'", ds), 3);
    // The literal contains a real newline, and the row still matches through the statement text.
    conn().exec("update Custom set F_Mem='第一行\n第二行' where CustCode=1");
    EXPECT_EQ(OpenSql("select * from Custom where F_Mem='第一行\n第二行'", ds), 1);
    try {
        OpenSql("select * from NoSuchTable", ds);
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(
            e.message().startsWith("对不起,执行select * from NoSuchTable语句时发生如下异常:"))
            << e.message().toStdString();
    }
    // When OpenSql fails, the dataset is left closed.
    EXPECT_FALSE(ds.isOpen());
    // ExecSqlQuiet swallows the error from the missing table.
    EXPECT_NO_THROW(ExecSqlQuiet("delete from NoSuchTable", conn()));
    {
        // Inside a transaction a quiet failure spoils nothing around it.
        Transaction t(conn());
        // Both updates around the swallowed failure are committed, so two rows have flag 5 or 6.
        conn().exec("update Custom set F_Flag=5 where CustCode=1");
        ExecSqlQuiet("delete from NoSuchTable", conn());
        conn().exec("update Custom set F_Flag=6 where CustCode=2");
        EXPECT_NO_THROW(t.commit());
    }
    EXPECT_EQ(conn().scalar("select count(*) from Custom where F_Flag in (5,6)").toInt(), 2);
    // ExecSqlQuiet still runs valid statements, so all five rows get flag 1.
    ExecSqlQuiet("update Custom set F_Flag=1", conn());
    EXPECT_EQ(conn().scalar("select count(*) from Custom where F_Flag=1").toInt(), 5);
}

TEST_P(DatasetTest, ModelFollowsTheDataset)
{
    Dataset ds(&conn());
    openCustomers(ds);
    DatasetModel model(&ds);
    QSignalSpy current(&model, &DatasetModel::currentRowChanged);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 6);
    // Row 1, column 2 is code 2's company.
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "北京会展集团");
    // Row 2, column 5 is code 3, whose timestamp falls at midnight.
    EXPECT_EQ(model.data(model.index(2, 5)).toString(), "2026-02-20"); // midnight shows the date
    ds.setFilter("F_User='张三'");
    EXPECT_EQ(model.rowCount(), 3);
    // After the filter, codes 1, 3 and 5 remain. Company order puts code 5 first, then 1, then 3.
    ds.setSort("Company");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "5");
    // Model row 2 is the third sorted row, code 3, and setting it moves the dataset there.
    model.setCurrentRow(2);
    EXPECT_EQ(ds.field("CustCode").toInt(), 3);
    ds.first();
    // Moving the dataset emits currentRowChanged with the new row, here 0.
    EXPECT_EQ(current.last().at(0).toInt(), 0);
    ds.remove();
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_P(DatasetTest, LocateOnDatesMatchesTheDayAndRefusesWhatIsNoDate)
{
    Dataset ds(&conn());
    openCustomers(ds);
    // A QDate matches a timestamp at midnight of that day, which is code 3's row, and a date
    // string is matched as a timestamp.
    EXPECT_TRUE(ds.locate("date", QDate(2026, 2, 20))); // midnight of that day
    EXPECT_EQ(ds.field("CustCode").toInt(), 3);
    EXPECT_TRUE(ds.locate("date", "2026-01-15 10:30:00"));
    EXPECT_EQ(ds.field("CustCode").toInt(), 2);
    // Text that is not a date, or not a number for an integer field, makes locate return false,
    // and the cursor stays on code 2.
    EXPECT_FALSE(ds.locate("date", "不是日期"));
    EXPECT_FALSE(ds.locate("F_Flag", "abc"));
    EXPECT_EQ(ds.field("CustCode").toInt(), 2);
}

TEST_P(DatasetTest, ParametersSkipQuotesAndComments)
{
    // Each text selects customer 3 through :Code; quotes inside comments must not hide it.
    const char* texts[] = {
        "select CustCode from Custom /* the customer's code */ where CustCode=:Code",
        "select CustCode from Custom -- it's :Code\nwhere CustCode=:Code",
        "select CustCode from Custom where Company<>'a '':Code' and CustCode=:Code",
        "select CustCode, 'x:y' as t from Custom where /* :Code */ CustCode=:Code",
    };
    for (const char* text : texts) {
        Dataset ds(&conn());
        ds.setSql(text);
        ds.setParam("Code", 3);
        ASSERT_NO_THROW(ds.open()) << text;
        EXPECT_EQ(ds.recordCount(), 1) << text;
        EXPECT_EQ(ds.fieldText("CustCode"), "3") << text;
    }
}

TEST_P(DatasetTest, ModelMadeWhileControlsAreDisabledPairsItsResets)
{
    Dataset ds(&conn());
    openCustomers(ds);
    // The model is created while controls are disabled. After enableControls, it must emit as many
    // end-resets as begin-resets, and show the 3 filtered rows.
    ds.disableControls();
    DatasetModel model(&ds);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy resetDone(&model, &QAbstractItemModel::modelReset);
    ds.setFilter("F_User='张三'");
    ds.enableControls();
    EXPECT_EQ(aboutToReset.count(), resetDone.count());
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_P(DatasetTest, CommitAfterAFailedStatementRollsBackOnBothEngines)
{
    {
        Transaction t(conn());
        // After a statement fails inside the transaction, commit throws and the transaction still
        // ends: depth returns to 0 and the F_Flag=9 update is undone.
        conn().exec("update Custom set F_Flag=9");
        EXPECT_THROW(conn().exec("update NoSuchTable set x=1"), DbError);
        EXPECT_THROW(t.commit(), DbError); // never a partial commit, never a silent rollback
    }
    EXPECT_EQ(conn().transactionDepth(), 0);
    EXPECT_EQ(conn().scalar("select count(*) from Custom where F_Flag=9").toInt(), 0);
    {
        // A failure undone by its own savepoint leaves the outer work committable.
        Transaction outer(conn());
        conn().exec("update Custom set F_Flag=7 where CustCode=1");
        {
            // The inner level's failure is undone by its own savepoint, so the outer commit keeps
            // code 1's flag 7.
            Transaction inner(conn());
            EXPECT_THROW(conn().exec("update NoSuchTable set x=1"), DbError);
        }
        outer.commit();
    }
    EXPECT_EQ(conn().scalar("select F_Flag from Custom where CustCode=1").toInt(), 7);
    {
        // A new transaction then commits normally, setting code 2's flag to 6.
        Transaction t(conn()); // the connection takes new transactions afterwards
        conn().exec("update Custom set F_Flag=6 where CustCode=2");
        t.commit();
    }
    EXPECT_EQ(conn().scalar("select F_Flag from Custom where CustCode=2").toInt(), 6);
}

TEST_P(DatasetTest, ChangedKeyIsWrittenSoLaterEditsFindTheRow)
{
    Dataset ds(&conn());
    openCustomers(ds);
    ds.first();
    const qint64 oldId = ds.field("CustID").toLongLong();
    const qint64 newId = oldId + 1000;
    // The key itself changes here. The row is found by its old CustID and written with the new
    // one, so no row keeps the old key.
    ds.edit();
    ds.setField("CustID", newId);
    ds.setField("F_Flag", 8);
    ds.post();
    EXPECT_EQ(
        conn().scalar(QString("select F_Flag from Custom where CustID=%1").arg(newId)).toInt(), 8);
    EXPECT_EQ(
        conn().scalar(QString("select count(*) from Custom where CustID=%1").arg(oldId)).toInt(),
        0);
    // remove then finds the row by its new key, which leaves 4 customers.
    ds.remove();
    EXPECT_EQ(conn().scalar("select count(*) from Custom").toInt(), 4);
    EXPECT_EQ(
        conn().scalar(QString("select count(*) from Custom where CustID=%1").arg(newId)).toInt(),
        0);
}

TEST_P(DatasetTest, AppendLeavesTheCurrentRowAsItIs)
{
    Dataset ds(&conn());
    openCustomers(ds);
    DatasetModel model(&ds);
    ds.first();
    // The appended row is kept apart from the stored rows. Row 0 still shows its original company
    // both through valueAt and through the model.
    ds.append();
    ds.setField("Company", "新公司");
    EXPECT_EQ(ds.fieldText("Company"), "新公司");
    EXPECT_EQ(ds.valueAt(0, 2).toString(), "上海展览有限公司");
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "上海展览有限公司");
    ds.cancel();
    // A Dataset built with no connection throws DbError when asked to requery.
    Dataset unconnected;
    unconnected.setSql("select 1");
    EXPECT_THROW(unconnected.requery(), DbError);
}

TEST_P(DatasetTest, LargeBlobsAndOddBytesComeBackWhole)
{
    // Each byte comes from i*31 % 251, so a chunk that is misplaced or repeated would compare
    // unequal.
    QByteArray image(17 * 1024 * 1024 + 3, '\0'); // past the short slice length
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char(i * 31 % 251);
    // The length argument keeps the leading NUL, which a C string would cut off.
    const QByteArray odd("\0\xff\xfe'x", 5); // NUL, bytes that are no UTF-8, a quote
    conn().exec("insert into T_Image (F_Name, F_Image, F_Image1) values ('大图', " +
                conn().literal(image) + ", " + conn().literal(odd) + ")");
    Dataset ds(&conn());
    ds.setSql("select F_ID, F_Name, F_Image, F_Image1 from T_Image where F_Name='大图'");
    ds.open();
    ASSERT_EQ(ds.recordCount(), 1);
    // Comparing with == inside EXPECT_TRUE keeps a failure message from printing all seventeen
    // megabytes.
    EXPECT_TRUE(ds.field("F_Image").toByteArray() == image);
    EXPECT_EQ(ds.field("F_Image1").toByteArray(), odd);
    EXPECT_EQ(ds.fieldText("F_Name"), "大图");
}

TEST_P(DatasetTest, AGuardEndsItsOwnLevelOnce)
{
    {
        Transaction outer(conn());
        conn().exec("update Custom set F_Flag=7 where CustCode=1");
        {
            Transaction inner(conn());
            // Once its level has ended, this guard refuses to commit and ignores a second
            // rollback. Depth stays at 1 for the outer level, whose destruction undoes code 1's
            // update.
            inner.rollback();
            EXPECT_THROW(inner.commit(), DbError); // must not commit the outer level
            inner.rollback();                      // a second rollback changes nothing
        }
        EXPECT_EQ(conn().transactionDepth(), 1);
    } // outer rolled back
    EXPECT_EQ(conn().transactionDepth(), 0);
    EXPECT_EQ(conn().scalar("select F_Flag from Custom where CustCode=1").toInt(), 1);
    {
        Transaction outer(conn());
        {
            // A guard that has already committed throws on a second commit.
            Transaction inner(conn());
            inner.commit();
            EXPECT_THROW(inner.commit(), DbError);
        }
        EXPECT_EQ(conn().transactionDepth(), 1);
    }
    EXPECT_EQ(conn().transactionDepth(), 0);
    {
        // An inner level still open: the outer commit would commit only that level.
        Transaction outer(conn());
        conn().exec("update Custom set F_Flag=7 where CustCode=1");
        auto inner = std::make_unique<Transaction>(conn());
        // Committing the outer guard while the inner one is open throws and ends every level, so
        // depth is 0. Destroying the inner guard afterwards changes nothing, and code 1 keeps flag
        // 1.
        EXPECT_THROW(outer.commit(), DbError);
        EXPECT_EQ(conn().transactionDepth(), 0);
        inner.reset(); // its level is gone already
        EXPECT_EQ(conn().transactionDepth(), 0);
    }
    EXPECT_EQ(conn().scalar("select F_Flag from Custom where CustCode=1").toInt(), 1);
}

TEST_P(DatasetTest, FieldTextReadsTheSameWhileEditing)
{
    Dataset ds(&conn());
    openCustomers(ds);
    ds.first();
    const QString before = ds.fieldText("date");
    EXPECT_EQ(before, "2026-03-01 09:00:00");
    ds.edit();
    // fieldText formats a value the same way in Edit state as in Browse.
    EXPECT_EQ(ds.fieldText("date"), before);
    // A QDate set into a timestamp field reads back with a zero time.
    ds.setField("date", QDate(2026, 5, 6));
    EXPECT_EQ(ds.fieldText("date"), "2026-05-06 00:00:00");
    // An empty string set into the integer flag reads back as empty text.
    ds.setField("F_Flag", "");
    EXPECT_EQ(ds.fieldText("F_Flag"), "");
    ds.cancel();
}

TEST(RowStore, MoneyTextIsParsedExactlyOrRefused)
{
    struct Case
    {
        const char* text;
        bool ok;
        int64_t scaled; // amount x 10000
    };
    // Traces: 1.99995 gives 19999.5, which rounds to 20000. 0.123456789012 gives 1234.567...,
    // which rounds to 1235. 922337203685477 times 10000 fits within the int64 maximum of
    // 9223372036854775807. 922337203685478 times 10000 exceeds it. Surrounding spaces, a plus sign
    // and a missing leading digit are accepted. A lone sign or point, an exponent, trailing text
    // or a misplaced sign are refused.
    const Case cases[] = {
        {"12.3456", true, 123456},
        {"-0.5", true, -5000},
        {"-12.34565", true, -123457}, // the fifth decimal rounds away from zero
        {"1.99995", true, 20000},
        {"0.123456789012", true, 1235},
        {" +3 ", true, 30000},
        {"-.5", true, -5000},
        {"922337203685477", true, 9223372036854770000},
        {"922337203685478", false, 0}, // would overflow the fixed point
        {"-", false, 0},
        {".", false, 0},
        {"12.-5", false, 0},
        {"--5", false, 0},
        {"1e3", false, 0},
        {"12.5x", false, 0},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const int64_t v = RowStore::moneyFromText(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.scaled) << c.text;
        }
    }
}

TEST_P(DatasetTest, EditOfARowGoneFromTheTableFailsAndKeepsTheEdit)
{
    Dataset ds(&conn());
    openCustomers(ds);
    ds.first();
    // The row has been deleted from the table, so post fails. The dataset stays in Edit state, and
    // cancel restores the flag as it was read.
    conn().exec("delete from Custom where CustCode=1"); // another user removes it meanwhile
    ds.edit();
    ds.setField("F_Flag", 8);
    EXPECT_THROW(ds.post(), DbError);
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    ds.cancel();
    EXPECT_EQ(ds.fieldText("F_Flag"), "1"); // the row in memory is as it was read
}

TEST_P(DatasetTest, BaseTableIsFoundPastCommentsAndQuotedNames)
{
    // Each text hides "from Contact" in a block comment, a line comment, a quoted alias or a
    // string literal. updateTable must skip all of these and return Custom.
    const char* texts[] = {
        "select CustID, F_Flag /* copied from Contact */ from Custom",
        "select CustID, F_Flag -- as read from Contact\nfrom Custom",
        "select CustID, F_Flag as \"from Contact\" from Custom",
        "select CustID, F_Flag, 'from Contact' as t from Custom",
    };
    for (const char* text : texts) {
        Dataset ds(&conn());
        ds.setSql(text);
        EXPECT_EQ(ds.updateTable().toLower(), "custom") << text;
    }
}

TEST_P(DatasetTest, RemovingTheLastVisibleRowLeavesBofAndEof)
{
    Dataset ds(&conn());
    openCustomers(ds);
    // Only code 4 passes the filter.
    ds.setFilter("F_User='王五'");
    ASSERT_TRUE(ds.locate("CustCode", 4)); // a located row is neither bof nor eof
    // Removing the only visible row leaves the dataset empty, with recNo 0.
    ds.remove();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.bof() && ds.eof()); // the classic test for an empty dataset
    EXPECT_EQ(ds.recNo(), 0);
}

TEST_P(DatasetTest, PendingDetailEditIsPostedWhenTheMasterMoves)
{
    Dataset master(&conn());
    openCustomers(master);
    Dataset detail(&conn());
    // Here the detail is opened on customer 1, and the edit is started on its first contact.
    detail.setSql("select ContactId, CustCode, Name, Mobile from Contact where CustCode=:CustCode "
                  "order by ContactId");
    detail.setMaster(&master);
    detail.open();
    const qint64 id = detail.field("ContactId").toLongLong();
    detail.edit();
    detail.setField("Mobile", "13900000000");
    master.next(); // as the classic dataset does, leaving the row posts the edit
    EXPECT_EQ(detail.state(), Dataset::State::Browse);
    EXPECT_EQ(detail.fieldText("Name"), "联系人2");
    // The mobile number was written to the table before the detail reopened on customer 2's
    // contact.
    EXPECT_EQ(
        conn().scalar(QString("select Mobile from Contact where ContactId=%1").arg(id)).toString(),
        "13900000000");
}

TEST_P(DatasetTest, ModelShowsAnEditedRowAsItWillBeStored)
{
    Dataset ds(&conn());
    openCustomers(ds);
    DatasetModel model(&ds);
    ds.first();
    ds.edit();
    // The model shows the edit buffer. A midnight timestamp shows as a date only, the same as
    // stored rows, and a null user shows as empty text. Row 1 is unaffected, and cancel brings
    // back the stored company.
    ds.setField("Company", "新名称");
    ds.setField("date", QDateTime(QDate(2026, 5, 6), QTime(0, 0)));
    ds.setField("F_User", QVariant());
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "新名称");
    EXPECT_EQ(model.data(model.index(0, 5)).toString(), "2026-05-06"); // as the other rows show
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "");
    EXPECT_EQ(model.data(model.index(1, 5)).toString(), "2026-01-15 10:30:00");
    ds.cancel();
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "上海展览有限公司");
}

TEST_P(DatasetTest, ModelResetsWhenItsDatasetIsDestroyed)
{
    auto ds = std::make_unique<Dataset>(&conn());
    openCustomers(*ds);
    DatasetModel model(ds.get());
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy resetDone(&model, &QAbstractItemModel::modelReset);
    // Destroying the dataset resets the model once, as one paired begin/end reset, even while
    // controls are disabled. The model then reports no rows and no columns.
    ds->disableControls(); // even inside a batch the model's resets stay paired
    ds.reset();
    EXPECT_EQ(aboutToReset.count(), 1);
    EXPECT_EQ(resetDone.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

CRM_ON_BOTH_ENGINES(DatasetTest);

} // namespace
