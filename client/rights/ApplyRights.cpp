/*
 * Turns the session user's right flags and role into the enabled and visible state of the main
 * window's commands. The commands are reached by name through the lookup. The kRules table is
 * applied first, in order, then the role-based passes, so a later step overrides an earlier one
 * for the same name. ApplyRights loads the flags into the session before applyRightsToCommands
 * reads them.
 */
#include "client/rights/ApplyRights.h"

#include "client/core/Names.h"

#include <QAction>

namespace crm::client {

namespace {

namespace n = names;
using R = Right;

// Enable drives setEnabled and Show drives setVisible on each named command.
enum class Effect { Enable, Show };

// Ties one right flag to the commands it governs: each named command is set on or off as that flag
// reads.
struct RightRule
{
    Right right;
    Effect effect;
    std::initializer_list<const char*> names;
};

// In this order: a command named twice (M_Company, ExportEmail, A_PersonCollect) is decided
// by its last rule.
const RightRule kRules[] = {
    {R::SystemAdministration, Effect::Enable, {n::M_Company, n::M_Backup, n::M_UserList}},
    {R::SystemAdministration, Effect::Show, {n::MenuUserRights, n::MenuCompanyInfo, n::MenuBackup}},
    {R::AddCustomers, Effect::Show, {n::MenuImport}},
    {R::AddCustomers, Effect::Enable, {n::AddCust, n::AddContact, n::AddSchedule}},
    {R::EditCustomers, Effect::Enable, {n::EditCust, n::EditContact, n::EditSchedule}},
    {R::DeleteCustomers, Effect::Enable, {n::DelCust, n::DelContact, n::DelSchedule}},
    {R::CombinedSearch, Effect::Show, {n::SearchCust}},
    {R::PrintCustomers,
     Effect::Enable,
     {n::PreviewCustBar, n::PreviewCust, n::PreviewCustEnv, n::PreviewCustBasic}},
    {R::ExportCustomers,
     Effect::Enable,
     {n::ExportCustCSV, n::ExportContactCSV, n::ExportEmail, n::ExportCSVSchedule}},
    {R::ManageCategories, Effect::Enable, {n::M_Category}},
    {R::ManageBaseCodes, Effect::Enable, {n::M_Other}},
    {R::TransferCustomers, Effect::Enable, {n::Remove}},
    {R::BatchModify, Effect::Enable, {n::BatchEdit}},
    {R::FindDuplicates, Effect::Enable, {n::M_Repeat}},
    {R::RecycleBin, Effect::Enable, {n::M_Trash}},
    {R::ChangePassword, Effect::Enable, {n::A_PassWord}},
    {R::CompanyInformation, Effect::Enable, {n::M_Company}},
    {R::ReviewCustomers, Effect::Enable, {n::A_SHe, n::A_SH1}},
    {R::ShareCustomers, Effect::Enable, {n::A_GXiang}},
    {R::ImportCustomers, Effect::Enable, {n::A_Import}},
    {R::ReportSettings, Effect::Enable, {n::MenuReportSetup}},
    {R::ExportEmailAndMobile, Effect::Enable, {n::ExportEmail}},
    {R::ContactRecords, Effect::Enable, {n::A_Contact}},
    {R::Memos, Effect::Enable, {n::A_History}},
    {R::Fax, Effect::Enable, {n::A_Fax}},
    {R::GenerateCatalogue, Effect::Enable, {n::A_HuiKan}},
    {R::RenameCustomers, Effect::Enable, {n::EditCltName}},
    {R::ManageExhibitions, Effect::Enable, {n::A_Exhibit}},
    {R::FinanceTab, Effect::Enable, {n::A_PayType}},
    {R::BasicData, Effect::Enable, {n::MenuBasicData}},
    {R::FasciaBoards, Effect::Enable, {n::A_MeiBan}},
    {R::ExhibitionPictures, Effect::Enable, {n::A_Picture}},
    {R::BoothSummary, Effect::Enable, {n::A_ExhibitCollect}},
    {R::PerformanceSummary, Effect::Enable, {n::A_ExhibitCollect1}},
    {R::CatalogueSummary, Effect::Enable, {n::A_HuiKanCollect, n::A_PersonCollect}},
    {R::MeetingSummary, Effect::Enable, {n::A_CommunionCollect}},
    {R::RentalSummary, Effect::Enable, {n::A_ExhibitToolCollect}},
    {R::HotelSummary, Effect::Enable, {n::A_HotelCollect}},
    {R::FinanceSummary, Effect::Enable, {n::A_FinanceCollect}},
    {R::FasciaBoardSummary, Effect::Enable, {n::A_BoardCollect}},
    {R::StaffSummary, Effect::Enable, {n::A_PersonCollect}},
    {R::StaffDetailSummary, Effect::Enable, {n::A_PersonDtlCollect}},
    {R::BuildingSummary, Effect::Enable, {n::A_BuildCollect}},
    {R::OtherFeesSummary, Effect::Enable, {n::A_OtherCollect}},
    {R::ColumnDisplay, Effect::Enable, {n::ShowGridCust, n::ShowGridContact}},
    {R::SaveColumnLayouts, Effect::Enable, {n::SaveToGridCust, n::SaveToGridContact}},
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

// Wraps the lookup so each call reaches a command by name, and quietly skips a name the lookup
// returns null for.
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
        // An empty lookup function makes every enable and show call do nothing, instead of calling
        // an empty std::function.
        return m_lookup ? m_lookup(QString::fromUtf8(name)) : nullptr;
    }
    // Held by reference, so the lookup must outlive this object; here the object lives only inside
    // applyRightsToCommands.
    const ActionLookup& m_lookup;
};

} // namespace

void applyRightsToCommands(const SessionContext& session, const ActionLookup& lookup,
                           [[maybe_unused]] const QString& industryCode)
{
    // The product line changes no rule here: with BASEKIT the main window hides the whole
    // exhibition menu and summary group itself, whatever the rights.
    const Commands commands(lookup);
    // Each assignment replaces the earlier one, so the last rule wins for a repeated name. For
    // example, M_Company is first set from SystemAdministration and then reset from
    // CompanyInformation.
    for (const RightRule& rule : kRules) {
        const bool on = session.right(rule.right);
        for (const char* name : rule.names) {
            if (rule.effect == Effect::Enable)
                commands.enable(name, on);
            else
                commands.show(name, on);
        }
    }

    // A plain user gets service commands only with onlyManagesExhibition set. Any other user
    // always gets them.
    const bool isPlainUser = session.isPlainUser();
    const bool servicesAllowed = !isPlainUser || session.onlyManagesExhibition;
    // All 21 add, edit and delete service commands share one switch. For example, a plain user
    // without onlyManagesExhibition finds every one of them disabled.
    for (const char* name : kServiceRecordCommands)
        commands.enable(name, servicesAllowed);

    // These passes run after the rules so they win. A super admin gets these five commands
    // regardless of flags. Anyone else loses backup and restore, even when SystemAdministration
    // enabled M_Backup.
    if (session.isSuperAdmin()) {
        for (const char* name :
             {n::M_Backup, n::M_Restore, n::EditCltName, n::A_ExhibitCollect1, n::A_GXiang})
            commands.enable(name, true);
    } else {
        commands.enable(n::M_Backup, false);
        commands.enable(n::M_Restore, false);
    }

    // Plain users never see the exhibition codes menu or the customer search, whatever
    // CombinedSearch said. Other users keep the search visibility the rules gave them.
    commands.show(n::MenuExhibitCodes, !isPlainUser);
    if (isPlainUser)
        commands.show(n::SearchCust, false);
}

void ApplyRights(db::Connection& conn, SessionContext& session, const ActionLookup& lookup,
                 const QString& industryCode)
{
    // Must come first: applyRightsToCommands reads only the flags already stored in the session.
    session.rights = loadRightFlags(conn, session.userName);
    applyRightsToCommands(session, lookup, industryCode);
}

} // namespace crm::client
