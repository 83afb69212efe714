// Runs once per product line: test_line_basekit and test_line_expokit link the same tests with
// each line's industry code.
#include "client/core/BuildInfo.h"
#include "client/core/TFrm_Splash.h"
#include "common/Clock.h"
#include "common/DatabaseLine.h"
#include "common/IniFile.h"
#include "common/OnlineSessions.h"
#include "server/ServerConstants.h"
#include "server/TFrm_Connect.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace crm;

namespace {

bool genericLine()
{
    return crm::industryCode() == QLatin1String("BASEKIT");
}

} // namespace

TEST(ProductLine, TheLinkedLineNamesTheSplashAndTheHeartbeatOfBothPrograms)
{
    ASSERT_TRUE(isIndustryCode(crm::industryCode()));
    EXPECT_EQ(client::industryCode(), crm::industryCode());
    EXPECT_EQ(server::industryCode(), crm::industryCode());
    EXPECT_EQ(client::isBaseKit(), genericLine());

    client::TFrm_Splash splash;
    EXPECT_EQ(splash.productText(), genericLine() ? QStringLiteral("通用v3.73.001")
                                                  : QStringLiteral("展览行业v3.73.001"));
    EXPECT_EQ(server::consoleName(),
              QStringLiteral("TServer_") + crm::industryCode() + QStringLiteral("_A_V3"));
}

namespace {

class ConsoleOfTheLine : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_dir =
            test::scratchDir() + QStringLiteral("/line-console-") + QString::number(int(engine()));
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
        m_oldXdg = qgetenv("XDG_CONFIG_HOME"); // the autostart entry stays in the test's folder
        qputenv("XDG_CONFIG_HOME", (m_dir + QStringLiteral("/xdg")).toUtf8());
        Clock::setInstance(&m_clock);
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
        DbTest::TearDown();
    }
    int modulesOn()
    {
        return conn()
            .scalar(QStringLiteral("select ") + serviceModuleSwitches().join(QLatin1Char('+')) +
                    QStringLiteral(" from Info"))
            .toInt();
    }

    test::ScriptedPorts m_ports;
    QString m_dir;
    QByteArray m_oldXdg;
    FixedClock m_clock{QDateTime(QDate(2026, 6, 1), QTime(9, 0))};
};

} // namespace

// In a database shared by both lines, the generic console switches the exhibition services
// off only when the database is the generic line's; the exhibition line's modules survive a
// generic console started on its database. The clients of the console's line find it.
TEST_P(ConsoleOfTheLine, SwitchesTheModulesOffOnlyOnAGenericDatabase)
{
    for (const QString& line : {QStringLiteral("BASEKIT"), QStringLiteral("EXPOKIT")}) {
        setDatabaseLine(conn(), line);
        conn().exec(QStringLiteral("update Info set ") +
                    serviceModuleSwitches().join(QStringLiteral("=1,")) + QStringLiteral("=1"));
        IniFile config(m_dir + QStringLiteral("/Config.ini"));
        {
            server::TFrm_Connect console(conn(), config, m_dir);
            const bool cleared = genericLine() && line == QLatin1String("BASEKIT");
            EXPECT_EQ(modulesOn(), cleared ? 0 : 9)
                << crm::industryCode().toStdString() << " console on " << line.toStdString();
            EXPECT_EQ(sessions::checkServerUsers(
                          conn(),
                          sessions::serverTableName(client::industryCode(), client::versionText()),
                          QStringLiteral("张三"), {}, {QStringLiteral("client-pc"), 7}),
                      1);
        }
        EXPECT_EQ(m_ports.shown.size(), 0u);
    }
}

CRM_ON_BOTH_ENGINES(ConsoleOfTheLine);
