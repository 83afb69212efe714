/*
 * Tests linkMainContacts, which writes each live customer's main contact name into
 * Custom.Primary_Contact, returns how many customers it linked and reports progress as (done,
 * total) pairs. The fixture covers two main contacts, the recycle bin, no main contact and an
 * over-long name, and expectLinked states the outcome every test checks. The run must give the
 * same result when repeated, undo itself whole on failure, and work from the TFrm_CustomMain
 * window's start button.
 */
#include "client/centre/MainContactLinking.h"
#include "client/centre/TFrm_CustomMain.h"
#include "client/customers/ContactStore.h"
#include "common/SqlText.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/support/TestDatabase.h"

#include <QProgressBar>
#include <QPushButton>

using namespace crm;
using namespace crm::client;

namespace {

class MainContactLinking : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // 1: two main contacts (the later wins) and a quoted name; 2: in the recycle bin;
        // 3: no main contact; 4: a name longer than the customer column.
        conn().exec("insert into Custom (CustCode, Company, Trash, Primary_Contact) values "
                    "(1, '甲', 0, ''), (2, '乙', 1, '旧乙'), (3, '丙', 0, '旧丙'), "
                    "(4, '丁', 0, ''), (50000, '远', 0, '')");
        // Customer 3's contacts carry Main 0 and NULL, neither of which counts as main, so its old
        // name stays; code 50000 widens the range of codes the progress is reported over.
        conn().exec("insert into Contact (CustCode, Name, Main) values (1, '王', 1), "
                    "(1, 'O''Brien -- %1', 1), (1, '李', 0), (2, '赵', 1), (3, '钱', 0), "
                    "(3, '孙', NULL), (50000, '周', 1)");
        // Twenty characters of two GBK bytes each are too long for the customer column, which
        // keeps fifteen, 30 bytes.
        conn().exec("insert into Contact (CustCode, Name, Main) values (4, " +
                    sql::q(QString(20, QChar(0x738B))) + ", 1)");
    }
    QString primary(int cust)
    {
        return conn()
            .scalar(QString("select Primary_Contact from Custom where CustCode=%1").arg(cust))
            .toString();
    }
    void expectLinked()
    {
        EXPECT_EQ(primary(1), "O'Brien -- %1");
        EXPECT_EQ(primary(2), "旧乙");
        EXPECT_EQ(primary(3), "旧丙");
        EXPECT_EQ(primary(4), QString(15, QChar(0x738B)));
        EXPECT_EQ(primary(50000), "周");
    }
};

TEST_P(MainContactLinking, LinksLiveCustomersOnceAndAgainTheSame)
{
    if (!conn().isSqlite())
        test::makeStringsNonStandard(conn());
    std::vector<std::pair<qint64, qint64>> steps;
    // Three customers are linked, 1, 4 and 50000, while 2 is in the bin and 3 has no main contact.
    EXPECT_EQ(linkMainContacts(conn(), [&](qint64 d, qint64 t) { steps.emplace_back(d, t); }), 3);
    expectLinked();
    // Ranges of codes, the last one reaching the total.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.back().first, steps.back().second);
    // A second run links the same three and leaves the same names.
    EXPECT_EQ(linkMainContacts(conn()), 3);
    expectLinked();
}

TEST_P(MainContactLinking, AFailureLeavesEveryCustomerAsItWas)
{
    // A customer column that refuses the name on its update stops the run: nothing is kept.
    conn().exec("update Custom set Primary_Contact='x' where CustCode=1");
    conn().exec("alter table Contact rename column Name to Gone");
    conn().forgetCatalogue();
    // The failure throws and the whole run is undone: customer 1 keeps its x and 50000 stays
    // empty.
    EXPECT_THROW(linkMainContacts(conn()), std::exception);
    EXPECT_EQ(primary(1), "x");
    EXPECT_EQ(primary(50000), "");
}

TEST_P(MainContactLinking, TheWindowRunsAndSaysSo)
{
    test::ScriptedPorts ports;
    TFrm_CustomMain w(conn());
    EXPECT_EQ(w.windowTitle(), "关联客户联系人");
    // Clicking start runs the linking; the message, the full progress bar and the names show it
    // ran to the end.
    w.findChild<QPushButton*>("Btn_Start")->click();
    EXPECT_EQ(ports.lastText(), "任务完成!");
    EXPECT_EQ(w.findChild<QProgressBar*>("ProgressBar1")->value(), 100);
    expectLinked();
}

CRM_ON_BOTH_ENGINES(MainContactLinking);

} // namespace
