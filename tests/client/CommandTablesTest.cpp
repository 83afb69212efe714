/*
 * Runs on each database engine to check that the summary and record-command descriptors agree with
 * the rules that read them. applyRightsToCommands is checked by granting one right at a time, and
 * applyModuleSwitches by switching on one module at a time. Each right must enable only the
 * commands that name it. Each module must show only its own summaries. Service-record commands
 * must stay off for a plain user unless the session manages exhibitions alone.
 */
#include "client/core/RecordKinds.h"
#include "client/core/TFrm_Softinfo.h"
#include "client/rights/ApplyRights.h"
#include "tests/client/support/FrameTest.h"

#include <QAction>

using namespace crm;
using namespace crm::client;

namespace {

// The descriptors and the rules that read them agree: a summary's or record command's right
// enables exactly its command, a summary's module shows exactly its command.
class CommandTables : public test::FrameTest
{
protected:
    bool enabled(const char* name) const { return main->action(name)->isEnabled(); }
    // Clears every flag, sets at most the one given (nullopt leaves all off), then reapplies
    // rights to the main window's actions, found by name.
    void applyOnly(std::optional<Right> right)
    {
        SessionContext& s = main->session();
        s.rights.fill(false);
        if (right)
            s.rights[size_t(rightNumber(*right))] = true;
        applyRightsToCommands(
            s, [this](const QString& n) { return main->action(n); }, main->industry());
    }
};

TEST_P(CommandTables, EachSummaryFollowsItsOwnRightAndModule)
{
    open("EXPOKIT");
    main->session().roleName = "普通管理员";
    for (const SummaryInfo& s : summaries()) {
        applyOnly(s.right);
        for (const SummaryInfo& other : summaries())
            EXPECT_EQ(enabled(other.name), other.right == s.right) << s.name << " " << other.name;
    }

    for (int m = 0; m < kModuleCount; ++m) {
        const Module module = Module(m);
        // Every module column is reset first, so after the next update exactly one module, the one
        // at index m of moduleColumns, is on.
        conn().exec("update Info set F_UseExhibit=0, F_UseHuikan=0, F_UseCommunion=0, "
                    "F_UsePerson=0, F_UseExhibitTool=0, F_UseBuild=0, F_UseHotel=0, "
                    "F_UseOtherconfirm=0, F_UseFinance=0");
        conn().exec(QString("update Info set %1=1")
                        .arg(QString::fromLatin1(TFrm_Softinfo::moduleColumns()[size_t(m)])));
        main->applyModuleSwitches();
        for (const SummaryInfo& s : summaries())
            EXPECT_EQ(main->action(s.name)->isVisible(), s.module == module) << s.name;
    }
}

TEST_P(CommandTables, RecordCommandsFollowTheirRightsAndTheServiceRule)
{
    open("EXPOKIT");
    SessionContext& session = main->session();
    session.roleName = "普通管理员";
    for (const Right right : {Right::AddCustomers, Right::EditCustomers, Right::DeleteCustomers}) {
        applyOnly(right);
        for (const RecordKindInfo& k : recordKinds()) {
            // Kinds without commands are skipped, and commands whose right is empty are not
            // checked against the grant.
            if (!k.hasCommands())
                continue;
            for (const RecordCommandName& c : {k.add, k.edit, k.del}) {
                if (c.right) {
                    EXPECT_EQ(enabled(c.name), c.right == right)
                        << c.name << " " << rightNumber(right);
                }
            }
        }
    }
    // A plain user reaches the service records only when managing exhibitions alone.
    for (const bool onlyExhibitions : {false, true}) {
        session.roleName = "普通用户";
        session.onlyManagesExhibition = onlyExhibitions;
        // No right is granted at all, so only onlyManagesExhibition decides whether service-record
        // commands are enabled.
        applyOnly(std::nullopt);
        for (const RecordKindInfo& k : recordKinds()) {
            if (!k.serviceRecord)
                continue;
            for (const RecordCommandName& c : {k.add, k.edit, k.del})
                EXPECT_EQ(enabled(c.name), onlyExhibitions) << c.name;
        }
    }
}

CRM_ON_BOTH_ENGINES(CommandTables);

} // namespace
