/*
 * Tests that adding a customer and the duplicate lookups keep percent markers and SQL-looking text
 * as plain values, on each engine that CRM_ON_BOTH_ENGINES runs. The Substitution fixture seeds
 * one category and, on PostgreSQL, makes the session read backslashes as escapes. values() builds
 * a full editor map around a chosen company. Each test stores texts holding markers such as %1,
 * %10 or %L1, reads the columns back with plain scalar queries, and expects them unchanged.
 */
#include "client/customers/CustomerBindings.h"
#include "client/customers/CustomerStore.h"
#include "client/customers/DuplicateChecks.h"
#include "common/SqlText.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace crm;
namespace cs = crm::client::customers;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 30, 15));

// Values that once reached a second QString::arg pass: the marker in one value took the next
// value, which then stood outside its quotes. On PostgreSQL the session also reads
// backslashes as escapes, as an old client would leave it.
class Substitution : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // DbTest::SetUp must run first so conn() is open; the category row then matches the
        // Category '01' and F_Project that values() sets.
        if (engine() == db::Engine::PostgreSQL)
            test::makeStringsNonStandard(conn());
        conn().exec("insert into category (Code, Name, F_Project) values ('01', '机械', '甲组')");
    }
    static QVariantMap values(const QString& company)
    {
        QVariantMap v;
        // Every editor column starts as an empty string, and the fields below then override the
        // ones these tests need.
        for (const QString& c : cs::editorColumns())
            v[c] = QString();
        v["Company"] = company;
        v["F_Project"] = "甲组";
        v["Category"] = "01";
        v["F_Custkind"] = 0;
        v["FCustCode"] = QVariant();
        v["date"] = kNow.date();
        v["F_Date1"] = kNow.date();
        v["F_Time"] = "10:30:15";
        v["F_Time1"] = "10:30:15";
        return v;
    }
    QString value(const QString& sqlText) { return conn().scalar(sqlText).toString(); }
};

TEST_P(Substitution, ANewCustomersFirstContactStoresEveryFieldVerbatim)
{
    struct Case
    {
        QString company, name, fax;
    };
    // Each case puts markers in a different field: the company, then the name beside SQL-looking
    // fax text, then all three fields with the %L1 and %% forms.
    const Case cases[] = {
        // The subquery ran: the contact's company came back as "测试6公司".
        {"测试%10公司", "王五", "||(select count(*) from admin)||"},
        // The name took the fax, which read other salesmen's customers into it.
        {"甲乙公司", "甲%10乙",
         "||(select string_agg(CustCode||chr(58)||Company,chr(59)) from Custom)||"},
        // A harmless name broke the statement.
        {"增长50%1公司", "%L1 %%", "%1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company.toStdString());
        cs::AddRequest r{values(c.company), {}, {}, "Admin", kNow};
        // Tel is the bare %2 in every case and must come back as that literal text.
        r.contact = {{"Name", c.name}, {"Fax", c.fax}, {"Tel", "%2"}};
        qint64 code = 0;
        ASSERT_NO_THROW(code = cs::addCustomer(conn(), r));
        const QString where = " from Contact where CustCode=" + sql::num(code);
        EXPECT_EQ(value("select Company" + where), c.company);
        EXPECT_EQ(value("select Name" + where), c.name);
        EXPECT_EQ(value("select Fax" + where), c.fax);
        EXPECT_EQ(value("select Tel" + where), "%2");
        EXPECT_EQ(value("select F_User" + where), "Admin");
        // Primary_Contact on Custom takes the contact name, so the same verbatim check is made on
        // that column.
        EXPECT_EQ(value("select Primary_Contact from Custom where CustCode=" + sql::num(code)),
                  c.name);
    }
}

TEST_P(Substitution, DuplicateLookupsTakeMarkersAsText)
{
    // Codes start at 10 and rise by one per name, so after the loop code - 1 is the last name's
    // row, and 11 is the second substitution text's.
    qint64 code = 10;
    // A single multi-argument arg call fills all three markers in one pass. Each row gets
    // RemoveKeyWords of its name as F_Keyname and the name plus -tel as Tel.
    for (const QString& name : test::substitutionTexts() + QStringList{"折扣%2专卖店"})
        conn().exec(QStringLiteral("insert into Custom (CustCode, Company, F_Keyname, F_Project, "
                                   "Tel, F_Repeat, Trash) values (%1, %2, RemoveKeyWords(%2), "
                                   "'甲组', %3, 1, 0)")
                        .arg(sql::num(code++), sql::q(name), sql::q(name + "-tel")));
    const cs::DuplicateScope scope{"甲组", 0};
    EXPECT_EQ(cs::containingDuplicates(conn(), "折扣%2专卖", scope), QList<qint64>{code - 1});
    EXPECT_EQ(cs::containingDuplicates(conn(), "%10", scope), QList<qint64>{11});

    cs::GroupKey key;
    key.repeat = true;
    key.company = "折扣%2专卖店";
    key.keyName = cs::keyNameOf(conn(), key.company);
    key.tel = "%1-tel";
    key.project = "甲组";
    QStringList companies;
    // The expected group is the row whose Tel is literally %1-tel plus the row with this company,
    // so neither marker in the key was replaced.
    for (const cs::GroupRow& row : cs::duplicateGroup(conn(), key))
        companies << row.value("Company");
    EXPECT_EQ(companies, (QStringList{"%1", "折扣%2专卖店"}));
}

CRM_ON_BOTH_ENGINES(Substitution);

} // namespace
