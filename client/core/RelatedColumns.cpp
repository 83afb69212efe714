/*
 * Keeps two static tables: one of related-tab columns and one of tab visibility rules. Each column
 * row gives its record kind, field, title, format and the window it belongs to. relatedColumns
 * walks the column table in order and turns the kind's rows that are not reserved for the other
 * window into grid columns. relatedTabShown looks up the kind's rule and checks the session's
 * right, its module and the exhibitors flag. Both tables are read only, so the order of a kind's
 * rows in kColumns is the order of its grid columns.
 */
#include "client/core/RelatedColumns.h"

namespace crm::client {

namespace {

using K = RecordKind;
using F = ui::ColumnFormat;

// Which window shows a column: Both for either, or Centre or Editor for that one alone;
// relatedColumns drops only the rows tagged with the other window.
enum class In { Both, Centre, Editor };

// One row of kColumns; a kind's rows are picked out by kind wherever they stand, and their order
// among themselves is the column order.
struct Column
{
    K kind;
    // Database column name, read as Latin-1; the same field may appear in two rows when each
    // window shows it differently.
    const char* field;
    // Heading text, read as UTF-8 because the titles are not ASCII.
    const char* title;
    F format = F::Plain;
    // Defaults to Both; a field that differs between the windows gets one row per window, as the
    // meetings' F_Name and the finance F_Price3 do.
    In in = In::Both;
};

// The editor also shows each service record's remark; the centre lists 余额 before 签收人 and
// calls a meeting a 交流会.
const Column kColumns[] = {
    {K::Schedule, "StartDate", "联系时间", F::Date},
    {K::Schedule, "Subject", "联系主题"},
    {K::Schedule, "Memo", "联系记录"},
    {K::Schedule, "F_user", "我方人员"},
    {K::Schedule, "Type", "联系方式"},
    {K::Schedule, "Contact", "联系人"},
    {K::Schedule, "AwokeDate", "提醒时间", F::Date},

    {K::Exhibit, "F_ExhibitName", "展会名称"},
    {K::Exhibit, "F_ShowCode", "展位号"},
    {K::Exhibit, "F_Date", "签约日期", F::Date},
    {K::Exhibit, "F_RivalName", "同行公司名称"},
    {K::Exhibit, "F_Floor", "展馆"},
    {K::Exhibit, "F_Num", "展位个数"},
    {K::Exhibit, "F_Area", "面积"},
    {K::Exhibit, "F_Price1", "展位定价", F::Money},
    {K::Exhibit, "F_Price2", "成交总价", F::Money},
    {K::Exhibit, "F_ShowType", "展位类型"},
    {K::Exhibit, "F_Standard", "规格"},
    {K::Exhibit, "F_Board", "楣板名称"},
    {K::Exhibit, "F_Date1", "寄参展手册", F::Date},
    {K::Exhibit, "F_AdvKind", "广告类型"},
    {K::Exhibit, "F_AdvContent", "广告内容"},
    {K::Exhibit, "F_AdvPrice", "广告金额", F::Money},

    {K::HuiKan, "F_ExhibitName", "展会名称"},
    {K::HuiKan, "F_Name", "会刊名称"},
    {K::HuiKan, "F_BanMian", "版面"},
    {K::HuiKan, "F_Standard", "规格"},
    {K::HuiKan, "F_Price1", "定价", F::Money},
    {K::HuiKan, "F_Price2", "成交价", F::Money},
    {K::HuiKan, "F_Mem", "备注", F::Plain, In::Editor},

    {K::Person, "F_ExhibitName", "展会名称"},
    {K::Person, "F_Custcode", "客户编号"},
    {K::Person, "F_Num", "人数"},
    {K::Person, "F_Price1", "定价", F::Money},
    {K::Person, "F_Price2", "成交价", F::Money},
    {K::Person, "F_GivePrice", "优惠价", F::Money},
    {K::Person, "F_TotalPrice", "人员总金额", F::Money},
    {K::Person, "F_Mem", "备注", F::Plain, In::Editor},

    {K::Communion, "F_ExhibitName", "展会名称"},
    {K::Communion, "F_Name", "交流会名称", F::Plain, In::Centre},
    {K::Communion, "F_Name", "会议名称", F::Plain, In::Editor},
    {K::Communion, "F_Date", "日期", F::Date},
    {K::Communion, "F_Time1", "开始时间"},
    {K::Communion, "F_Time2", "结束时间"},
    {K::Communion, "F_Field", "场地"},
    {K::Communion, "F_Area", "面积"},
    {K::Communion, "F_Price1", "定价", F::Money},
    {K::Communion, "F_Price2", "成交价", F::Money},
    {K::Communion, "F_Num", "人数"},
    {K::Communion, "F_TalkMan", "主讲人"},
    {K::Communion, "F_Duty", "职务"},
    {K::Communion, "F_Topic", "演讲主题"},
    {K::Communion, "F_Mem", "备注", F::Plain, In::Editor},

    {K::ExhibitTool, "F_ExhibitName", "展会名称"},
    {K::ExhibitTool, "F_ToolCode", "展具代号"},
    {K::ExhibitTool, "F_ToolName", "展具名称"},
    {K::ExhibitTool, "F_Price1", "单价", F::Money},
    {K::ExhibitTool, "F_Num", "个数"},
    {K::ExhibitTool, "F_Price2", "总价", F::Money},
    {K::ExhibitTool, "F_Mem", "备注", F::Plain, In::Editor},

    {K::Build, "F_ExhibitName", "展会名称"},
    {K::Build, "F_BuildItem", "搭建项目"},
    {K::Build, "F_BuildMemo", "搭建说明", F::Plain, In::Editor},
    {K::Build, "F_Price", "搭建费用", F::Money},

    {K::Other, "F_ExhibitName", "展会名称"},
    {K::Other, "F_SpendItem", "支出项目"},
    {K::Other, "F_Price", "单价", F::Money},
    {K::Other, "F_Num", "数量"},
    {K::Other, "F_TotalPrice", "总额", F::Money},
    {K::Other, "F_InputName", "录入人员"},
    {K::Other, "F_Mem", "备注", F::Plain, In::Editor},

    {K::Hotel, "F_ExhibitName", "展会名称"},
    {K::Hotel, "F_HotelName", "宾馆名称"},
    {K::Hotel, "F_Address", "地址"},
    {K::Hotel, "F_Date", "入住日期", F::Date},
    {K::Hotel, "F_Date1", "离开日期", F::Date},
    {K::Hotel, "F_Price1", "单价", F::Money},
    {K::Hotel, "F_Num", "天数"},
    {K::Hotel, "F_Price2", "总价", F::Money},
    {K::Hotel, "F_Persons", "入住人员"},
    {K::Hotel, "F_Rooms", "房间号"},
    {K::Hotel, "F_Mem", "备注", F::Plain, In::Editor},

    {K::Finance, "F_ExhibitName", "展会名称"},
    {K::Finance, "F_TotalPrice", "应收款", F::Money},
    {K::Finance, "F_Price1", "已到金额", F::Money},
    {K::Finance, "F_Num", "期数"},
    {K::Finance, "F_PayType", "付款方式"},
    {K::Finance, "F_Bank", "进帐银行"},
    {K::Finance, "F_Date1", "入帐日期", F::Date},
    {K::Finance, "F_Price3", "余额", F::Money, In::Centre},
    {K::Finance, "F_QianShouRen", "签收人"},
    {K::Finance, "F_Price3", "余额", F::Money, In::Editor},
    {K::Finance, "F_Price2", "开票金额", F::Money},
    {K::Finance, "F_Date2", "开票日期", F::Date},
    {K::Finance, "F_FaPiaoCode", "发票号"},
    {K::Finance, "F_Mem", "备注", F::Plain, In::Editor},

    {K::Event, "F_User", "修改人"},
    {K::Event, "F_Date", "修改时间", F::DateTime},

    {K::BranchCompany, "CustCode", "客户编号"},
    {K::BranchCompany, "Company", "公司名称"},
    {K::BranchCompany, "F_Project", "所属项目组"},
    {K::BranchCompany, "Date", "加入时间", F::Date},
    {K::BranchCompany, "CustType", "客户类型"},
    {K::BranchCompany, "Category", "行业编码"},
    {K::BranchCompany, "F_User", "业务员"},
};

// Visibility rule for one related tab: its right is checked every time, the module only when one
// is set, and the exhibitors flag only when exhibitorsOnly is true.
struct TabRule
{
    K kind;
    Right right;
    std::optional<Module> module = {};
    bool exhibitorsOnly = false;
};

// Tabs without a rule (the modification log, the branches) are always shown.
const TabRule kTabRules[] = {
    {K::Contact, Right::ContactsTab},
    {K::Schedule, Right::ContactRecords},
    {K::Exhibit, Right::BoothTab, Module::Booths},
    {K::HuiKan, Right::CatalogueTab, Module::Catalogue, true},
    {K::Communion, Right::MeetingTab, Module::Meetings},
    {K::Person, Right::StaffTab, Module::Staff, true},
    {K::ExhibitTool, Right::RentalTab, Module::Rental, true},
    {K::Build, Right::BuildingTab, Module::Building, true},
    {K::Hotel, Right::HotelTab, Module::Hotel, true},
    {K::Other, Right::OtherFeesTab, Module::OtherFees, true},
    {K::Finance, Right::FinanceTab, Module::Finance, true},
};

} // namespace

bool relatedTabShown(RecordKind kind, const SessionContext& session, bool exhibitorsShown)
{
    // The first rule of the kind decides, and each kind has at most one rule. Example: HuiKan with
    // exhibitorsShown false gives false whatever the rights, while Contact, which has no module,
    // needs only Right::ContactsTab.
    for (const TabRule& r : kTabRules)
        if (r.kind == kind)
            return session.right(r.right) && (!r.module || session.module(*r.module)) &&
                   (!r.exhibitorsOnly || exhibitorsShown);
    return true;
}

std::vector<ui::GridColumn> relatedColumns(RecordKind kind, RelatedWindow window)
{
    // A row is excluded only when it is tagged for the other window, so In::Both rows pass in
    // both. Example: Finance in the centre keeps the Centre-tagged F_Price3 before F_QianShouRen
    // and drops the Editor copy and F_Mem, giving 12 of its 14 rows. The editor gets 13, with 余额
    // after 签收人.
    const In other = window == RelatedWindow::Centre ? In::Editor : In::Centre;
    std::vector<ui::GridColumn> out;
    // Every call scans the whole table; a kind with no rows, such as Contact, gives an empty
    // vector.
    for (const Column& c : kColumns) {
        if (c.kind != kind || c.in == other)
            continue;
        ui::GridColumn column;
        column.field = QString::fromLatin1(c.field);
        column.title = QString::fromUtf8(c.title);
        column.format = c.format;
        out.push_back(column);
    }
    return out;
}

} // namespace crm::client
