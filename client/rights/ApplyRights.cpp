#include "client/rights/ApplyRights.h"

#include "client/core/Names.h"
#include "client/rights/RoleRules.h"

#include <QAction>

namespace crm::client {

namespace {

namespace n = names;

enum class Effect { Enable, Show };

struct RightRule
{
    int right;
    Effect effect;
    std::initializer_list<const char*> names;
};

// In this order: a command named twice (M_Company, ExportEmail, A_PersonCollect) is decided
// by its last rule.
const RightRule kRules[] = {
    {1, Effect::Enable, {n::M_Company, n::M_Backup, n::M_UserList}},
    {1, Effect::Show, {n::MenuUserRights, n::MenuCompanyInfo, n::MenuBackup}},
    {2, Effect::Show, {n::MenuImport}},
    {2, Effect::Enable, {n::AddCust, n::AddContact, n::AddSchedule}},
    {3, Effect::Enable, {n::EditCust, n::EditContact, n::EditSchedule}},
    {4, Effect::Enable, {n::DelCust, n::DelContact, n::DelSchedule}},
    {5, Effect::Show, {n::SearchCust}},
    {6,
     Effect::Enable,
     {n::PreviewCustBar, n::PreviewCust, n::PreviewCustEnv, n::PreviewCustBasic}},
    {7,
     Effect::Enable,
     {n::ExportCustCSV, n::ExportContactCSV, n::ExportEmail, n::ExportCSVSchedule}},
    {9, Effect::Enable, {n::M_Category}},
    {10, Effect::Enable, {n::M_Other}},
    {11, Effect::Enable, {n::Remove}},
    {12, Effect::Enable, {n::BatchEdit}},
    {13, Effect::Enable, {n::M_Repeat}},
    {14, Effect::Enable, {n::M_Trash}},
    {15, Effect::Enable, {n::A_PassWord}},
    {16, Effect::Enable, {n::M_Company}},
    {17, Effect::Enable, {n::A_SHe, n::A_SH1}},
    {47, Effect::Enable, {n::A_GXiang}},
    {18, Effect::Enable, {n::A_Import}},
    {19, Effect::Enable, {n::MenuReportSetup}},
    {20, Effect::Enable, {n::ExportEmail}},
    {41, Effect::Enable, {n::A_Contact}},
    {42, Effect::Enable, {n::A_History}},
    {43, Effect::Enable, {n::A_Fax}},
    {44, Effect::Enable, {n::A_HuiKan}},
    {45, Effect::Enable, {n::EditCltName}},
    {22, Effect::Enable, {n::A_Exhibit}},
    {28, Effect::Enable, {n::A_PayType}},
    {29, Effect::Enable, {n::MenuBasicData}},
    {30, Effect::Enable, {n::A_MeiBan}},
    {31, Effect::Enable, {n::A_Picture}},
    {32, Effect::Enable, {n::A_ExhibitCollect}},
    {46, Effect::Enable, {n::A_ExhibitCollect1}},
    {33, Effect::Enable, {n::A_HuiKanCollect, n::A_PersonCollect}},
    {34, Effect::Enable, {n::A_CommunionCollect}},
    {35, Effect::Enable, {n::A_ExhibitToolCollect}},
    {36, Effect::Enable, {n::A_HotelCollect}},
    {37, Effect::Enable, {n::A_FinanceCollect}},
    {38, Effect::Enable, {n::A_BoardCollect}},
    {51, Effect::Enable, {n::A_PersonCollect}},
    {52, Effect::Enable, {n::A_PersonDtlCollect}},
    {53, Effect::Enable, {n::A_BuildCollect}},
    {54, Effect::Enable, {n::A_OtherCollect}},
    {39, Effect::Enable, {n::ShowGridCust, n::ShowGridContact}},
    {40, Effect::Enable, {n::SaveToGridCust, n::SaveToGridContact}},
};

// Catalogue entries, meetings, rental, building, hotel, other fees and finance; booths, staff
// and memos are left as they are.
const char* const kServiceRecordCommands[] = {
    n::AddHuiKan,    n::EditHuiKan,     n::DelHuiKan,       n::AddCommunion,   n::EditCommunion,
    n::DelCommunion, n::AddExhibitTool, n::EditExhibitTool, n::DelExhibitTool, n::AddBuild,
    n::EditBuild,    n::DelBuild,       n::AddHotel,        n::EditHotel,      n::DelHotel,
    n::AddOther,     n::EditOther,      n::DelOther,        n::AddFinance,     n::EditFinance,
    n::DelFinance,
};

class Commands
{
public:
    explicit Commands(const ActionLookup& lookup) : m_lookup(lookup) {}

    void enable(const char* name, bool on) const
    {
        if (QAction* a = find(name))
            a->setEnabled(on);
    }
    void show(const char* name, bool on) const
    {
        if (QAction* a = find(name))
            a->setVisible(on);
    }

private:
    QAction* find(const char* name) const
    {
        return m_lookup ? m_lookup(QString::fromUtf8(name)) : nullptr;
    }
    const ActionLookup& m_lookup;
};

} // namespace

void applyRightsToCommands(const SessionContext& session, const ActionLookup& lookup,
                           [[maybe_unused]] const QString& industryCode)
{
    // The product line changes no rule here: with BASEKIT the main window hides the whole
    // exhibition menu and summary group itself, whatever the rights.
    const Commands commands(lookup);
    for (const RightRule& rule : kRules) {
        const bool on = session.right(rule.right);
        for (const char* name : rule.names) {
            if (rule.effect == Effect::Enable)
                commands.enable(name, on);
            else
                commands.show(name, on);
        }
    }

    const bool isPlainUser = session.roleName == roles::plainUser();
    const bool servicesAllowed = !isPlainUser || session.onlyManagesExhibition;
    for (const char* name : kServiceRecordCommands)
        commands.enable(name, servicesAllowed);

    if (session.roleName == roles::superAdmin()) {
        for (const char* name :
             {n::M_Backup, n::M_Restore, n::EditCltName, n::A_ExhibitCollect1, n::A_GXiang})
            commands.enable(name, true);
    } else {
        commands.enable(n::M_Backup, false);
        commands.enable(n::M_Restore, false);
    }

    commands.show(n::MenuExhibitCodes, !isPlainUser);
    if (isPlainUser)
        commands.show(n::SearchCust, false);
}

void ApplyRights(db::Connection& conn, SessionContext& session, const ActionLookup& lookup,
                 const QString& industryCode)
{
    session.rights = loadRightFlags(conn, session.userName);
    applyRightsToCommands(session, lookup, industryCode);
}

} // namespace crm::client
