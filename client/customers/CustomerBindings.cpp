/*
 * Holds the customer editor's field table and the first-contact table as function-local statics
 * built on the first call, and derives from the customer table the columns the editor writes and
 * its field panels. fieldPanels folds consecutive rows of equal slot into one panel,
 * placeFieldPanels lays the shown panels out in three columns of kPanelWidth by kPanelHeight cells
 * with 10-pixel column gaps and 5-pixel row gaps starting at (10, 26), and customerPanelHeight
 * sizes the panel for the same number of rows.
 */
#include "client/customers/CustomerBindings.h"

#include <algorithm>
#include <numeric>

namespace crm::client::customers {

const ui::BindingTable& customerBindings()
{
    using ui::BindKind;
    using C = ui::ControlKind;
    // Read only on the first call, when the static table is built; later calls make it without
    // using it.
    const QString pickHint = QStringLiteral("请双击选择");
    // Row order matters: fieldPanels starts a panel whenever a row's slot differs from the
    // previous panel's, so rows sharing a slot (10, 23, 24, 25, 26) must stay adjacent, and the
    // first of them gives the panel its caption.
    static const ui::BindingTable table{
        {.control = "Edit_Code", .column = "", .caption = "客户编号", .slot = 1},
        {.control = "Edit_Com",
         .column = "Company",
         .maxBytes = 200,
         .caption = "公司名称",
         .required = true,
         .labelName = "lbl_Com",
         .slot = 2},
        {.control = "E_Name1",
         .column = "F_Name1",
         .maxBytes = 100,
         .caption = "英文名称",
         .labelName = "lbl_Name1",
         .slot = 3},
        {.control = "Edit_Address",
         .column = "Address",
         .maxBytes = 200,
         .caption = "通讯地址",
         .labelName = "lbl_Address",
         .slot = 4},
        {.control = "EDit_EngAddress",
         .column = "F_EngAddress",
         .maxBytes = 200,
         .caption = "英文地址",
         .labelName = "lbl_EngAddress",
         .slot = 5},
        {.control = "Edit_tel",
         .column = "Tel",
         .maxBytes = 50,
         .caption = "电话",
         .label = "电    话",
         .labelName = "lbl_Tel",
         .slot = 6},
        {.control = "Edit_Fax",
         .column = "Fax",
         .maxBytes = 50,
         .caption = "传真",
         .label = "传    真",
         .labelName = "lbl_Fax",
         .slot = 7},
        {.control = "Combo_Country",
         .column = "Country",
         .maxBytes = 50,
         .caption = "国家",
         .widget = C::ComboBox,
         .label = "国    家",
         .slot = 8},
        {.control = "Combo_Province",
         .column = "Province",
         .maxBytes = 50,
         .caption = "省份",
         .widget = C::ComboBox,
         .label = "省    份",
         .slot = 9},
        {.control = "Combo_City",
         .column = "City",
         .maxBytes = 50,
         .caption = "城市",
         .widget = C::EditableComboBox,
         .label = "城    市",
         .slot = 10},
        {.control = "Edit_Zip",
         .column = "PostCode",
         .maxBytes = 10,
         .caption = "邮编",
         .label = "邮编",
         .maxLength = 6,
         .width = 56,
         .slot = 10,
         .fixed = true},
        {.control = "Edit_Email",
         .column = "Email",
         .maxBytes = 50,
         .caption = "电子信箱",
         .labelName = "lbl_Email",
         .pick = "mail",
         .slot = 11},
        {.control = "Edit_Url",
         .column = "Url",
         .maxBytes = 50,
         .caption = "网址",
         .label = "网    址",
         .labelName = "lbl_Url",
         .pick = "web",
         .slot = 12},
        {.control = "C_Project",
         .column = "F_Project",
         .maxBytes = 50,
         .caption = "项目组",
         .widget = C::ComboBox,
         .label = "项 目 组",
         .slot = 13},
        {.control = "Edit_Category", .column = "", .caption = "客户分组", .slot = 14},
        {.control = "Combo_Type",
         .column = "CustType",
         .maxBytes = 50,
         .caption = "客户类型",
         .widget = C::ComboBox,
         .keep = true,
         .slot = 15},
        {.control = "Combo_From",
         .column = "from",
         .maxBytes = 50,
         .caption = "客户来源",
         .widget = C::ComboBox,
         .keep = true,
         .slot = 16},
        {.control = "Combo_User",
         .column = "F_User",
         .maxBytes = 50,
         .caption = "业务员",
         .widget = C::ComboBox,
         .label = "业 务 员",
         .slot = 17},
        {.control = "Combo_User1",
         .column = "F_User1",
         .maxBytes = 50,
         .caption = "共享给",
         .widget = C::ComboBox,
         .label = "共 享 给",
         .slot = 18},
        {.control = "C_Stow",
         .column = "",
         .caption = "收藏夹",
         .widget = C::ComboBox,
         .label = "收 藏 夹",
         .hint = "双击选择收藏夹，下拉列表是表示该客户已收藏过的收藏夹",
         .pick = "folder",
         .slot = 19},
        {.control = "E_Good",
         .column = "F_Good",
         .maxBytes = 50,
         .caption = "产品类别",
         .hint = pickHint,
         .pick = "goods",
         .slot = 20},
        {.control = "E_MarketArea",
         .column = "F_MarketArea",
         .maxBytes = 200,
         .caption = "销往地区",
         .hint = pickHint,
         .pick = "regions",
         .slot = 21},
        {.control = "Edit_Income",
         .column = "Income",
         .maxBytes = 50,
         .caption = "公司规模",
         .slot = 22},
        {.control = "FEdit_Code",
         .column = "FCustCode",
         .kind = BindKind::Int,
         .caption = "母公司号",
         .width = 50,
         .hint = "双击选择公司",
         .pick = "parent",
         .slot = 23,
         .fixed = true},
        {.control = "FEdit_Com",
         .column = "FCompany",
         .maxBytes = 200,
         .caption = "母公司名称",
         .label = "名称",
         .slot = 23},
        {.control = "C_InPutName",
         .column = "F_InputName",
         .maxBytes = 50,
         .caption = "输入员",
         .widget = C::ComboBox,
         .label = "输 入 员",
         .slot = 24},
        {.control = "Check_Flag",
         .column = "",
         .caption = "是否已审",
         .widget = C::CheckBox,
         .slot = 24,
         .fixed = true},
        {.control = "E_Date",
         .column = "date",
         .kind = BindKind::Date,
         .caption = "输入日期",
         .widget = C::DateEdit,
         .label = "输入时间",
         .slot = 25},
        {.control = "E_Time",
         .column = "F_Time",
         .kind = BindKind::Time,
         .caption = "输入时间",
         .widget = C::TimeEdit,
         .slot = 25,
         .fixed = true},
        {.control = "E_Date1",
         .column = "F_Date1",
         .kind = BindKind::Date,
         .caption = "修改日期",
         .widget = C::DateEdit,
         .label = "修改时间",
         .slot = 26},
        {.control = "E_Time1",
         .column = "F_Time1",
         .kind = BindKind::Time,
         .caption = "修改时间",
         .widget = C::TimeEdit,
         .slot = 26,
         .fixed = true},
        // The memo strip keeps its texts as typed.
        {.control = "E_ExhibitName",
         .column = "F_ExhibitName",
         .kind = BindKind::TypedText,
         .caption = "意向展会",
         .widget = C::PlainText,
         .labelName = "Lbl_E_ExhibitName",
         .pick = "exhibition"},
        {.control = "Memo1",
         .column = "Introduce",
         .kind = BindKind::TypedText,
         .caption = "公司/产品简介",
         .widget = C::PlainText,
         .label = "公司/产品 简介",
         .labelName = "lbl_Introduce"},
        {.control = "E_Mem",
         .column = "F_Mem",
         .kind = BindKind::TypedText,
         .caption = "备注",
         .widget = C::PlainText,
         .label = "备    注",
         .labelName = "lbl_Mem"},
    };
    return table;
}

// fieldPanels reads only customerBindings, so these rows never become field panels.
const ui::BindingTable& firstContactBindings()
{
    using C = ui::ControlKind;
    static const ui::BindingTable table{
        {.control = "Edit_Name",
         .column = "Name",
         .maxBytes = 50,
         .caption = "姓名",
         .label = "姓    名"},
        {.control = "Combo_Zw",
         .column = "Position",
         .maxBytes = 50,
         .caption = "职务",
         .widget = C::EditableComboBox,
         .label = "职    务",
         .keep = true},
        {.control = "Combo_Depart",
         .column = "Department",
         .maxBytes = 50,
         .caption = "部门",
         .widget = C::EditableComboBox,
         .label = "部    门",
         .keep = true},
        {.control = "Edit_Tel1", .column = "Tel", .maxBytes = 50, .caption = "办公电话"},
        {.control = "Edit_Mobile", .column = "Mobile", .maxBytes = 50, .caption = "移动电话"},
        {.control = "Edit_HomeTel", .column = "HomeTel", .maxBytes = 50, .caption = "家庭电话"},
        {.control = "Edit_Fax1",
         .column = "Fax",
         .maxBytes = 50,
         .caption = "传真",
         .label = "传    真"},
        {.control = "Edit_Email1",
         .column = "Email",
         .maxBytes = 50,
         .caption = "电子邮箱",
         .pick = "mail"},
    };
    return table;
}

const QStringList& editorColumns()
{
    // Built once: every row of the customer table for which bound() holds, in table order, then
    // the three columns the editor fills itself, which therefore end the list.
    static const QStringList columns = [] {
        QStringList c;
        for (const ui::FieldBinding& b : customerBindings())
            if (b.bound())
                c << b.column;
        c << QLatin1String(kCategoryColumn) << QLatin1String(kKindColumn)
          << QLatin1String(kFlagColumn);
        return c;
    }();
    return columns;
}

const std::vector<FieldPanelDef>& fieldPanels()
{
    static const std::vector<FieldPanelDef> panels = [] {
        std::vector<FieldPanelDef> out;
        for (const ui::FieldBinding& b : customerBindings()) {
            // Skips the memo rows, which set no slot.
            if (b.slot <= 0)
                continue;
            // A slot that reappeared after another slot would open a second panel with the same
            // tag.
            if (out.empty() || out.back().tag != b.slot)
                out.push_back({b.slot, b.labelText(), QString()});
            // The first row of a slot that is not fixed becomes the panel's mainControl. Example:
            // slot 23 opens with FEdit_Code, which gives the caption but is fixed, so FEdit_Com
            // becomes the main control; a slot whose rows are all fixed keeps an empty
            // mainControl.
            if (out.back().mainControl.isEmpty() && !b.fixed)
                out.back().mainControl = b.control;
        }
        return out;
    }();
    return panels;
}

std::vector<QPoint> placeFieldPanels(const std::vector<int>& tags)
{
    const int n = int(tags.size());
    // Rounds n / 3 up: 7 panels give 3 per column; n 0 gives 0, but then the loop below never
    // runs, so nothing is divided by it.
    const int perColumn = (n + 2) / 3;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices rather than tags so equal tags keep their input order and each position can be
    // written back to the panel's input index.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return tags[size_t(a)] < tags[size_t(b)]; });
    std::vector<QPoint> at(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Panels fill a column top to bottom before the next column starts. Example with perColumn
        // 3: the fifth panel (i 4) is column 1, row 1, placed at x 10 + 252 = 262, y 26 + 25 = 51.
        const int column = i / perColumn, row = i % perColumn;
        at[size_t(order[size_t(i)])] =
            QPoint(10 + column * (kPanelWidth + 10), 26 + row * (kPanelHeight + 5));
    }
    return at;
}

int customerPanelHeight(int shownPanels)
{
    // Uses the same rounded-up row count as placeFieldPanels: 7 panels give 3 rows, 3 × 25 + 25 =
    // 100; 0 panels give 25.
    return (shownPanels + 2) / 3 * (kPanelHeight + 5) + 25;
}

} // namespace crm::client::customers
