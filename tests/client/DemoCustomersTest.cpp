#include "client/customers/CustomerBindings.h"
#include "client/customers/CustomerStore.h"
#include "common/Clock.h"
#include "database/Demo.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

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
    void demo(int customers, quint32 seed)
    {
        database::DemoOptions o;
        o.customers = customers;
        o.seed = seed;
        database::createDemoData(conn(), o);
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

CRM_ON_BOTH_ENGINES(DemoCustomers);
