#include "client/rights/ApplyRights.h"

#include "client/rights/RoleRules.h"

#include <QAction>

namespace crm::client {

namespace {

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
    {1, Effect::Enable, {"M_Company", "M_Backup", "M_UserList"}},
    {1, Effect::Show, {"menu:操作权限管理", "menu:用户信息设置", "menu:数据库备份"}},
    {2, Effect::Show, {"menu:导入数据"}},
    {2, Effect::Enable, {"AddCust", "AddContact", "AddSchedule"}},
    {3, Effect::Enable, {"EditCust", "EditContact", "EditSchedule"}},
    {4, Effect::Enable, {"DelCust", "DelContact", "DelSchedule"}},
    {5, Effect::Show, {"SearchCust"}},
    {6, Effect::Enable, {"PreviewCustBar", "PreviewCust", "PreviewCustEnv", "PreviewCustBasic"}},
    {7, Effect::Enable, {"ExportCustCSV", "ExportContactCSV", "ExportEmail", "ExportCSVSchedule"}},
    {9, Effect::Enable, {"M_Category"}},
    {10, Effect::Enable, {"M_Other"}},
    {11, Effect::Enable, {"Remove"}},
    {12, Effect::Enable, {"BatchEdit"}},
    {13, Effect::Enable, {"M_Repeat"}},
    {14, Effect::Enable, {"M_Trash"}},
    {15, Effect::Enable, {"A_PassWord"}},
    {16, Effect::Enable, {"M_Company"}},
    {17, Effect::Enable, {"A_SHe", "A_SH1"}},
    {47, Effect::Enable, {"A_GXiang"}},
    {18, Effect::Enable, {"A_Import"}},
    {19, Effect::Enable, {"menu:报表打印设置"}},
    {20, Effect::Enable, {"ExportEmail"}},
    {41, Effect::Enable, {"A_Contact"}},
    {42, Effect::Enable, {"A_History"}},
    {43, Effect::Enable, {"A_Fax"}},
    {44, Effect::Enable, {"A_HuiKan"}},
    {45, Effect::Enable, {"EditCltName"}},
    {22, Effect::Enable, {"A_Exhibit"}},
    {28, Effect::Enable, {"A_PayType"}},
    {29, Effect::Enable, {"menu:基本资料"}},
    {30, Effect::Enable, {"A_MeiBan"}},
    {31, Effect::Enable, {"A_Picture"}},
    {32, Effect::Enable, {"A_ExhibitCollect"}},
    {46, Effect::Enable, {"A_ExhibitCollect1"}},
    {33, Effect::Enable, {"A_HuiKanCollect", "A_PersonCollect"}},
    {34, Effect::Enable, {"A_CommunionCollect"}},
    {35, Effect::Enable, {"A_ExhibitToolCollect"}},
    {36, Effect::Enable, {"A_HotelCollect"}},
    {37, Effect::Enable, {"A_FinanceCollect"}},
    {38, Effect::Enable, {"A_BoardCollect"}},
    {51, Effect::Enable, {"A_PersonCollect"}},
    {52, Effect::Enable, {"A_PersonDtlCollect"}},
    {53, Effect::Enable, {"A_BuildCollect"}},
    {54, Effect::Enable, {"A_OtherCollect"}},
    {39, Effect::Enable, {"ShowGridCust", "ShowGridContact"}},
    {40, Effect::Enable, {"SaveToGridCust", "SaveToGridContact"}},
};

// Catalogue entries, meetings, rental, building, hotel, other fees and finance; booths, staff
// and memos are left as they are.
const char* const kServiceRecordCommands[] = {
    "AddHuiKan",    "EditHuiKan",     "DelHuiKan",       "AddCommunion",   "EditCommunion",
    "DelCommunion", "AddExhibitTool", "EditExhibitTool", "DelExhibitTool", "AddBuild",
    "EditBuild",    "DelBuild",       "AddHotel",        "EditHotel",      "DelHotel",
    "AddOther",     "EditOther",      "DelOther",        "AddFinance",     "EditFinance",
    "DelFinance",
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
             {"M_Backup", "M_Restore", "EditCltName", "A_ExhibitCollect1", "A_GXiang"})
            commands.enable(name, true);
    } else {
        commands.enable("M_Backup", false);
        commands.enable("M_Restore", false);
    }

    commands.show("menu:展会相关代码", !isPlainUser);
    if (isPlainUser)
        commands.show("SearchCust", false);
}

void ApplyRights(db::Connection& conn, SessionContext& session, const ActionLookup& lookup,
                 const QString& industryCode)
{
    session.rights = loadRightFlags(conn, session.userName);
    applyRightsToCommands(session, lookup, industryCode);
}

} // namespace crm::client
