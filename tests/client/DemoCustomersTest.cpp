#include "client/customers/CustomerBindings.h"
#include "client/customers/CustomerStore.h"
#include "common/Clock.h"
#include "common/SqlText.h"
#include "database/Demo.h"
#include "database/SchemaDefinition.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

using namespace crm;
namespace cs = crm::client::customers;

namespace {

class DemoCustomers : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Clock::setInstance(&m_clock);
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        DbTest::TearDown();
    }
    void demo(int customers, quint32 seed, int bulkFrom = 50000)
    {
        database::DemoOptions o;
        o.customers = customers;
        o.seed = seed;
        o.bulkFrom = bulkFrom;
        database::createDemoData(conn(), o);
    }

    QStringList rows(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = conn().query(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    FixedClock m_clock{QDateTime(QDate(2026, 5, 20), QTime(14, 40, 0))};
};

} // namespace

// A demo customer opened in the editor and saved without a change passes the editor's own
// checks: no other live customer of its project group has its telephone, fax, address, web
// address, e-mail or name. A second run with the same seed draws the same values again.
TEST_P(DemoCustomers, EveryCustomerSavesUnchangedAfterTwoRunsOfOneSeed)
{
    demo(120, 5);
    demo(120, 5);

    QList<QPair<qint64, QVariantMap>> customers;
    QSqlQuery q = conn().query("select * from Custom where Trash=0 order by CustCode");
    while (q.next()) {
        QVariantMap values;
        for (const QString& column : cs::editorColumns())
            values[column] = q.value(column);
        customers.append({q.value("CustCode").toLongLong(), values});
    }
    EXPECT_GT(customers.size(), 200);
    for (const auto& [code, values] : std::as_const(customers)) {
        const cs::Refusal refusal = cs::checkUnique(conn(), values, code, false);
        EXPECT_FALSE(refusal) << code << " " << refusal.message.toStdString() << " "
                              << values.value("Company").toString().toStdString();
    }
}

// Reminders due today for the administrator who logs in first, so a first run shows them.
TEST_P(DemoCustomers, SomeRemindersAreDueTodayForTheAdministrator)
{
    demo(200, 1);
    const QString today = "select count(*) from T_Schedule where Awoke=1 and F_AwokeDone=0 and "
                          "AwokeDate=%1 and F_AwokeTime<=%2 %3";
    const QString date = "'2026-05-20'";
    const QString now = "'2026-05-20 14:40:00'";
    EXPECT_GE(conn().scalar(today.arg(date, now, "")).toInt(), 3);
    EXPECT_GE(conn().scalar(today.arg(date, now, "and F_User='Admin'")).toInt(), 1);
}

// The load writes the two-character runs of the names and the reminders' due minute itself
// where the triggers would be too slow: what it wrote must be what the triggers write, for a
// small load and for a large one (indexes and keys dropped and built again) on top of it, and
// the triggers, indexes and keys must all be there again afterwards.
TEST_P(DemoCustomers, TheLoadLeavesWhatTheTriggersWouldWrite)
{
    const QString indexes =
        conn().isSqlite()
            ? "select name from sqlite_master where type='index' order by name"
            : "select indexname from pg_indexes where schemaname=current_schema() order by 1";
    demo(80, 2);
    const QStringList before = rows(indexes);
    demo(80, 3, 1);
    EXPECT_EQ(before, rows(indexes));
    // The keys the load handed out are spent: the table's own next key follows them.
    conn().exec("insert into Custom (CustCode, Company) values (90001, '新增客户有限公司')");
    conn().exec("insert into Contact (CustCode, Name) values (90001, '王小明')");
    EXPECT_EQ(conn().scalar("select count(*) from Custom").toInt(), 161);

    struct Derived
    {
        QString read, clear, remake;
    };
    QList<Derived> derived;
    for (const database::SubstringIndexDef& ix : database::substringIndexes())
        derived.append({QStringLiteral("select F_Token, F_Key from %1 order by F_Key, F_Token")
                            .arg(ix.bigramTable),
                        QStringLiteral("delete from %1").arg(ix.bigramTable),
                        QStringLiteral("update %1 set %2=%2").arg(ix.table, ix.column)});
    derived.append({"select ScheduleID, F_AwokeDue from T_Schedule order by ScheduleID",
                    "", // the trigger keeps the column whatever an update writes
                    "update T_Schedule set F_AwokeTime=F_AwokeTime"});
    for (const Derived& d : std::as_const(derived)) {
        const QStringList loaded = rows(d.read);
        EXPECT_GT(loaded.size(), 100) << d.read.toStdString();
        if (!d.clear.isEmpty())
            conn().exec(d.clear);
        conn().exec(d.remake);
        EXPECT_EQ(loaded, rows(d.read)) << d.read.toStdString();
    }
}

// Every character a value may hold reaches the table as it was: the PostgreSQL load sends
// rows as COPY text, where tab, newline, carriage return and backslash are escaped and \N
// would mean NULL.
TEST_P(DemoCustomers, ValuesKeepTabsNewlinesAndBackslashes)
{
    const QString product = "机械\t设备\\N 第一\n第二\r\n末尾 C:\\x";
    conn().exec("delete from T_Code where F_Item=1");
    conn().exec(QStringLiteral("insert into T_Code (F_Item, F_Code, F_Name) values (1, 99901, %1)")
                    .arg(sql::q(product)));
    demo(30, 4);
    EXPECT_EQ(rows("select distinct F_Good from Custom"), QStringList{product});
}

CRM_ON_BOTH_ENGINES(DemoCustomers);
