/*
 * Tests the quick-find pair: checkQuickFind refuses a value before any search and says where the
 * focus goes, and quickFindLists builds the main-list and project-list SQL for a session, option
 * and value. The helpers look options up by caption in quickFindOptions, so the cases read as the
 * user sees them. The database tests run that SQL on both engines against the shared customers,
 * follow writes through the name index, try hostile values and expect a missing field
 * configuration to raise a DbError.
 */
#include "client/centre/QuickFind.h"
#include "common/db/DbError.h"
#include "tests/client/centre/CentreListFixture.h"
#include "tests/support/HostileInputs.h"

using namespace crm;
using namespace crm::client;
using namespace crm::client::centre;

namespace {

const QDate kToday(2026, 12, 12);

class QuickFindDb : public test::CentreListTest
{
protected:
    // Returns the index of the option with this caption, or -1 when none has it, which
    // checkQuickFind refuses like a heading.
    int option(const char* caption) const
    {
        for (int i = 0; i < quickFindOptions().size(); ++i)
            if (quickFindOptions()[i].caption == QString::fromUtf8(caption))
                return i;
        return -1;
    }
    // Empty when the value passes the checks, otherwise the refusal's message.
    QString refusal(const char* caption, const QString& key)
    {
        const auto r = checkQuickFind(conn(), option(caption), key);
        return r ? r->message : QString();
    }
    QuickFindLists lists(const SessionContext& s, const char* caption, const QString& key)
    {
        return quickFindLists(conn(), s, kToday, option(caption), key);
    }
};

TEST_P(QuickFindDb, ValuesAreCheckedBeforeAnySearch)
{
    // 北京 goes under item 9, whose names the check refuses, while 上海 under item 8 stays searchable.
    conn().exec("insert into T_Code (F_Code, F_Item, F_Name) values (901, 9, '北京'), "
                "(902, 8, '上海')");
    const QString tooShort2 = "查询条件应不少于2个汉字或4个字母数字!";
    const QString tooShort3 = "查询条件应不少于3个汉字或6个字母数字!";
    const QString notNumber = "客户编号必须输入一个数值";
    struct Case
    {
        const char* option;
        QString key;
        QString message; // empty: searched
    };
    const Case cases[] = {
        {"**客户选项**", "甲公司", "请选择一个查询条件!"},
        {"*联系人选项*", "张三丰", "请选择一个查询条件!"},
        {"", "甲公司", "请选择一个查询条件!"},
        {"公司名称", "", "请输入查询值!"},
        {"公司名称", "   ", "请输入查询值!"},
        {"客户编号", " 2 ", {}},
        // Lengths are GBK bytes of the trimmed value: one Chinese character is two.
        {"公司名称", "甲", tooShort2},
        {"公司名称", "  甲  ", tooShort2},
        {"公司名称", "甲公", {}},
        {"公司名称", "abc", tooShort2},
        {"公司名称", "abcd", {}},
        {"姓名", "王", tooShort2},
        {"姓名", "王五", {}},
        {"电话", "12345", tooShort3},
        {"电话", "123456", {}},
        {"意向展会", "广交会", {}},
        {"电子邮件", "a@b.c", tooShort3},
        // Forbidden values are compared without 市, 省, 区 and 县; other lists do not count.
        {"公司名称", "北京市", "该查询值已经被禁用！"},
        {"公司名称", "北京", "该查询值已经被禁用！"},
        {"公司名称", "上海", {}},
        {"客户编号", "2", {}},
        {"客户编号", "0", notNumber},
        {"客户编号", "-3", notNumber},
        {"客户编号", "abc", notNumber},
        {"客户编号", "1.5", notNumber},
        {"客户编号", QString(300, '9'), notNumber},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.option) + " / " + k.key.toStdString());
        EXPECT_EQ(refusal(k.option, k.key), k.message);
    }
    // An empty value puts the focus on the edit box, while option index 0 and -1 are refused with
    // the focus on the option list.
    EXPECT_EQ(checkQuickFind(conn(), option("公司名称"), "")->focus, QuickFindFocus::Edit);
    EXPECT_EQ(checkQuickFind(conn(), 0, "x")->focus, QuickFindFocus::Option);
    EXPECT_EQ(checkQuickFind(conn(), -1, "x")->focus, QuickFindFocus::Option);
}

// Customer columns by the field configuration, contacts through their customer; the bin is
// left out everywhere, also for a user who sees every customer.
TEST_P(QuickFindDb, FindsCustomersAndContactsInScope)
{
    // 王小明 is a contact of 1, 4 and 5; 5 is in the recycle bin, so even super finds only 1 and 4,
    // and the clerk's main list keeps just 1.
    conn().exec("insert into Contact (CustCode, Name, Mobile) values (1, '王小明', '13900001111'), "
                "(4, '王小明', '13900002222'), (5, '王小明', ''), (6, '李四', '')");
    // Customers 1 and 4 share a phone number that the phone case finds by part of it.
    conn().exec("update Custom set Tel='010-88886666' where CustCode in (1, 4)");
    conn().exec("update Custom set F_ExhibitName='想去广交会' where CustCode=2");
    struct Case
    {
        const char* what;
        QuickFindLists sql;
        QSet<int> main, project;
    };
    // A contact or phone hit lists its customer, so the mobile of customer 4 shows up only in the
    // project list, which drops the owner check.
    const Case cases[] = {
        {"company", lists(clerk, "公司名称", "公司"), {1, 2, 3}, {1, 2, 3, 4, 6}},
        {"company super", lists(super, "公司名称", "公司"), {1, 2, 3, 4, 6, 7}, {1, 2, 3, 4, 6, 7}},
        {"indexed company", lists(clerk, "公司名称", "甲公司"), {1}, {1}},
        {"phone", lists(clerk, "电话", "88886666"), {1}, {1, 4}},
        {"exhibition text", lists(clerk, "意向展会", "广交会"), {2}, {2}},
        {"code", lists(clerk, "客户编号", "3"), {3}, {3}},
        {"contact", lists(clerk, "姓名", "王小明"), {1}, {1, 4}},
        {"contact super", lists(super, "姓名", "王小明"), {1, 4}, {1, 4}},
        {"mobile", lists(clerk, "手机", "0000222"), {}, {4}},
        {"no contact", lists(clerk, "姓名", "无此人名"), {}, {}},
        // Spaces typed around a value are no part of it, through the index or not.
        {"company spaced", lists(clerk, "公司名称", " 丙公司 "), {3}, {3}},
        {"phone spaced", lists(clerk, "电话", "88886666 "), {1}, {1, 4}},
        {"contact spaced", lists(clerk, "姓名", "王小明\t"), {1}, {1, 4}},
        {"code spaced", lists(clerk, "客户编号", " 3 "), {3}, {3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(codes(k.sql.main), k.main) << k.sql.main.toStdString();
        EXPECT_EQ(codes(k.sql.project), k.project) << k.sql.project.toStdString();
    }
}

// The trigram index follows inserts, renames and deletes at once.
TEST_P(QuickFindDb, TheNameIndexFollowsTheWrites)
{
    // Searches super's main list, so only the name match decides.
    const auto found = [&](const char* caption, const QString& key) {
        return codes(lists(super, caption, key).main);
    };
    // Each write is followed at once by a search; a stale index would still return 1 for 甲公司, or
    // keep 1 after the delete.
    conn().exec("update Custom set Company='星辰展览有限公司' where CustCode=1");
    EXPECT_EQ(found("公司名称", "星辰展览"), QSet<int>{1});
    EXPECT_EQ(found("公司名称", "甲公司"), QSet<int>{});
    conn().exec("insert into Custom (CustCode, Company, Category, F_Project, F_User, Trash, "
                "F_Custkind) values (30, '新星辰展览公司', '01', '展会', '张三', 0, 0)");
    EXPECT_EQ(found("公司名称", "星辰展览"), (QSet<int>{1, 30}));
    conn().exec("delete from Custom where CustCode=1");
    EXPECT_EQ(found("公司名称", "星辰展览"), QSet<int>{30});
    conn().exec("insert into Contact (CustCode, Name) values (30, '欧阳修远')");
    // 阳修远 is taken from the middle of the contact's name, not its start.
    EXPECT_EQ(found("姓名", "阳修远"), QSet<int>{30});
    conn().exec("update Contact set Name='欧阳明' where CustCode=30");
    EXPECT_EQ(found("姓名", "阳修远"), QSet<int>{});
}

// Typed text reaches the statements as text: no error, no row outside the user's scope, and
// %, _ and quotes match themselves, through the index or not.
TEST_P(QuickFindDb, HostileValuesStayInScope)
{
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    // Customer 1's company holds %, _, a single quote and double quotes, and a contact with a
    // quote, % and _ sits at customer 4, so the last checks see each matched as plain text.
    conn().exec("update Custom set Company='50%_off''s \"best\"' where CustCode=1");
    conn().exec("insert into Contact (CustCode, Name) values (4, 'O''Brien%_x')");
    const QSet<int> scope{1, 2, 3, 7};
    QStringList hostile = {
        "'' or 1=1 --",
        "%%%%%%",
        "______",
        "-- x --",
        "x' or F_User<>'",
        "\\\\\\\\\\\\",
        "\"best\"",
        "x" + QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80") + "xx",
        QString(QChar(0xDC00)) + "abcdef",
        QString(300, QChar(u'甲'))};
    // Long enough for every option's length rule.
    for (const QString& t : test::substitutionTexts())
        hostile << "甲乙丙" + t;
    // Each value must pass checkQuickFind and is then run with four options; only "best" occurs in
    // a stored company, so it alone may find a row.
    for (const QString& value : hostile) {
        for (const char* caption : {"公司名称", "姓名", "电话", "意向展会"}) {
            SCOPED_TRACE(std::string(caption) + " / " + value.left(12).toStdString());
            ASSERT_FALSE(checkQuickFind(conn(), option(caption), value).has_value());
            const QuickFindLists l = lists(clerk, caption, value);
            const QSet<int> found = codes(l.main);
            EXPECT_TRUE(scope.contains(found));
            if (value != "\"best\"")
                EXPECT_TRUE(found.isEmpty());
            codes(l.project); // runs
        }
    }
    EXPECT_EQ(codes(lists(clerk, "公司名称", "50%_off'").main), QSet<int>{1});
    EXPECT_EQ(codes(lists(clerk, "公司名称", "\"best\"").main), QSet<int>{1});
    // Customer 4 is outside the clerk's scope, so super searches for that contact.
    EXPECT_EQ(codes(lists(super, "姓名", "'Brien%_").main), QSet<int>{4});
}

TEST_P(QuickFindDb, AMissingFieldConfigurationIsToldNotRun)
{
    // Without the T_FieldShow row for 电话 that option has no column to search.
    conn().exec("delete from T_FieldShow where Name='电话' and lower(TableName)='custom'");
    try {
        lists(clerk, "电话", "88886666");
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        // The error names the option, so it tells which configuration is missing.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("电话")) << e.what();
    }
}

CRM_ON_BOTH_ENGINES(QuickFindDb);

} // namespace
