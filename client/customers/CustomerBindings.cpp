#include "client/customers/CustomerBindings.h"

#include <algorithm>
#include <numeric>

namespace crm::client::customers {

const ui::BindingTable& customerBindings()
{
    using ui::BindKind;
    static const ui::BindingTable table{
        {"Edit_Com", "Company", BindKind::Text, 200, "公司名称", true},
        {"E_Name1", "F_Name1", BindKind::Text, 100, "英文名称"},
        {"Edit_Address", "Address", BindKind::Text, 200, "通讯地址"},
        {"EDit_EngAddress", "F_EngAddress", BindKind::Text, 200, "英文地址"},
        {"Edit_tel", "Tel", BindKind::Text, 50, "电话"},
        {"Edit_Fax", "Fax", BindKind::Text, 50, "传真"},
        {"Combo_Country", "Country", BindKind::Text, 50, "国家"},
        {"Combo_Province", "Province", BindKind::Text, 50, "省份"},
        {"Combo_City", "City", BindKind::Text, 50, "城市"},
        {"Edit_Zip", "PostCode", BindKind::Text, 10, "邮编"},
        {"Edit_Email", "Email", BindKind::Text, 50, "电子信箱"},
        {"Edit_Url", "Url", BindKind::Text, 50, "网址"},
        {"C_Project", "F_Project", BindKind::Text, 50, "项目组"},
        {"Combo_Type", "CustType", BindKind::Text, 50, "客户类型"},
        {"Combo_From", "from", BindKind::Text, 50, "客户来源"},
        {"Combo_User", "F_User", BindKind::Text, 50, "业务员"},
        {"Combo_User1", "F_User1", BindKind::Text, 50, "共享给"},
        {"E_Good", "F_Good", BindKind::Text, 50, "产品类别"},
        {"E_MarketArea", "F_MarketArea", BindKind::Text, 200, "销往地区"},
        {"Edit_Income", "Income", BindKind::Text, 50, "公司规模"},
        {"FEdit_Code", "FCustCode", BindKind::Int, 0, "母公司号"},
        {"FEdit_Com", "FCompany", BindKind::Text, 200, "母公司名称"},
        {"C_InPutName", "F_InputName", BindKind::Text, 50, "输入员"},
        {"E_Date", "date", BindKind::Date, 0, "输入日期"},
        {"E_Time", "F_Time", BindKind::Time, 0, "输入时间"},
        {"E_Date1", "F_Date1", BindKind::Date, 0, "修改日期"},
        {"E_Time1", "F_Time1", BindKind::Time, 0, "修改时间"},
        {"E_ExhibitName", "F_ExhibitName", BindKind::Text, 0, "意向展会"},
        {"Memo1", "Introduce", BindKind::Text, 0, "公司/产品简介"},
        {"E_Mem", "F_Mem", BindKind::Text, 0, "备注"},
    };
    return table;
}

const std::vector<FieldPanelDef>& fieldPanels()
{
    static const std::vector<FieldPanelDef> panels{
        {1, "客户编号", "Edit_Code"},       {2, "公司名称", "Edit_Com"},
        {3, "英文名称", "E_Name1"},         {4, "通讯地址", "Edit_Address"},
        {5, "英文地址", "EDit_EngAddress"}, {6, "电    话", "Edit_tel"},
        {7, "传    真", "Edit_Fax"},        {8, "国    家", "Combo_Country"},
        {9, "省    份", "Combo_Province"},  {10, "城    市", "Combo_City"},
        {11, "电子信箱", "Edit_Email"},     {12, "网    址", "Edit_Url"},
        {13, "项 目 组", "C_Project"},      {14, "客户分组", "Edit_Category"},
        {15, "客户类型", "Combo_Type"},     {16, "客户来源", "Combo_From"},
        {17, "业 务 员", "Combo_User"},     {18, "共 享 给", "Combo_User1"},
        {19, "收 藏 夹", "C_Stow"},         {20, "产品类别", "E_Good"},
        {21, "销往地区", "E_MarketArea"},   {22, "公司规模", "Edit_Income"},
        {23, "母公司号", "FEdit_Com"},      {24, "输 入 员", "C_InPutName"},
        {25, "输入时间", "E_Date"},         {26, "修改时间", "E_Date1"},
    };
    return panels;
}

std::vector<QPoint> placeFieldPanels(const std::vector<int>& tags)
{
    const int n = int(tags.size());
    const int perColumn = (n + 2) / 3;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return tags[size_t(a)] < tags[size_t(b)]; });
    std::vector<QPoint> at(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int column = i / perColumn, row = i % perColumn;
        at[size_t(order[size_t(i)])] =
            QPoint(10 + column * (kPanelWidth + 10), 26 + row * (kPanelHeight + 5));
    }
    return at;
}

int customerPanelHeight(int shownPanels)
{
    return (shownPanels + 2) / 3 * (kPanelHeight + 5) + 25;
}

} // namespace crm::client::customers
