/*
 * Holds the fixed starting configuration written by seed(): the column layouts of five grids, the
 * field lists of three editors, the heading mappings for customer and contact imports, and the
 * code lists and lookup names. Each public function hands literal tables to a small helper. The
 * helper converts the texts with u(), numbers the entries in list order and writes them through
 * insertRows. The order inside each list therefore matters, because it becomes ShowID, tab order
 * or F_Code.
 */
#include "database/SeedData.h"

namespace crm::database::seeding {

namespace {

// Every seed text is a UTF-8 literal, so this single conversion keeps the Chinese captions correct
// in QString.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// One grid column: its field, the header caption, the starting width, and whether it is visible at
// first.
struct GridColumn
{
    const char* field;
    const char* caption;
    int width;
    bool shown;
};

// Writes one T_FieldShow row per column under gridKey. ShowID counts from 0 in list order, so the
// first column gets 0 and the fourth gets 3, and ShowUp is always 0. Reordering the initializer
// list reorders the grid.
void insertGrid(db::Connection& conn, const char* gridKey, std::initializer_list<GridColumn> cols)
{
    QList<QVariantList> rows;
    int order = 0;
    for (const GridColumn& c : cols)
        rows << QVariantList{u(gridKey), u(c.field), u(c.caption), c.width, c.shown ? 1 : 0,
                             order++,    0};
    insertRows(conn, QStringLiteral("T_FieldShow"),
               {QStringLiteral("TableName"), QStringLiteral("Field"), QStringLiteral("Name"),
                QStringLiteral("Width"), QStringLiteral("show"), QStringLiteral("ShowID"),
                QStringLiteral("ShowUp")},
               rows);
}

// One editor control: its control name, the field meaning shown to the user, and whether it must
// be filled.
struct EditorField
{
    const char* control;
    const char* meaning;
    bool mustWrite;
};

// Writes one T_MustField row per control, each with F_IsShow 1. Tab order is taken from tabOrders
// by position. Where that list is shorter or absent, the control's 1-based position is used
// instead, so three values given for five controls leave the last two with 4 and 5.
void insertEditor(db::Connection& conn, const char* form, std::initializer_list<EditorField> fields,
                  const QList<int>& tabOrders = {})
{
    QList<QVariantList> rows;
    int i = 0;
    for (const EditorField& f : fields) {
        const int tabOrder = i < tabOrders.size() ? tabOrders.at(i) : i + 1;
        rows << QVariantList{u(form), u(f.control), u(f.meaning), f.mustWrite ? 1 : 0, 1, tabOrder};
        ++i;
    }
    insertRows(conn, QStringLiteral("T_MustField"),
               {QStringLiteral("F_FormName"), QStringLiteral("F_FieldControl"),
                QStringLiteral("F_FieldMean"), QStringLiteral("F_IFMustWrite"),
                QStringLiteral("F_IsShow"), QStringLiteral("F_TabOrder")},
               rows);
}

// A column that import can fill: the column name, its caption, and a comma-separated list of the
// other spreadsheet headings accepted for it.
struct ImportTarget
{
    const char* column;
    const char* caption;
    const char* otherHeadings;
};

// Writes one T_Import row per target. F_Field, the chosen spreadsheet heading shown in the mapping
// grid, starts empty, and the other headings are stored as one comma-separated string.
void insertImport(db::Connection& conn, const char* table,
                  std::initializer_list<ImportTarget> targets)
{
    QList<QVariantList> rows;
    for (const ImportTarget& t : targets)
        rows << QVariantList{u(table), u(t.column), u(t.caption), u(""), u(t.otherHeadings)};
    insertRows(conn, QStringLiteral("T_Import"),
               {QStringLiteral("TableName"), QStringLiteral("S_Field"), QStringLiteral("FieldName"),
                QStringLiteral("F_Field"), QStringLiteral("F_SourceFieldnames")},
               rows);
}

// Fills a one-column lookup table with one row per name, in the order given.
void insertNames(db::Connection& conn, const QString& table, const QString& column,
                 std::initializer_list<const char*> names)
{
    QList<QVariantList> rows;
    for (const char* n : names)
        rows << QVariantList{u(n)};
    insertRows(conn, table, {column}, rows);
}

} // namespace

// Seeds the layouts of the customer, contact, activity, daily and import-mapping grids. The bool
// in each entry marks the columns shown at first.
void seedGridColumns(db::Connection& conn)
{
    // Customers first: batch modify offers the rows from id 3 on, so ids 1 and 2 are the code
    // and the name. Captions double as the names the quick find and batch modify look up.
    insertGrid(
        conn, "Custom",
        {{"CustCode", "客户编号", 70, true},
         {"Company", "公司名称", 220, true},
         {"Category", "客户分组", 70, true},
         {"CustType", "客户类型", 80, true},
         {"Country", "国家", 60, false},
         {"Province", "省份", 60, true},
         {"City", "城市", 60, true},
         {"Tel", "电话", 110, true},
         {"Fax", "传真", 110, true},
         {"Primary_Contact", "主联系人", 70, true},
         {"Email", "电子信箱", 140, false},
         {"Url", "网址", 140, false},
         {"Address", "通讯地址", 200, false},
         {"PostCode", "邮政编码", 60, false},
         {"F_Name1", "英文名称", 160, false},
         {"F_EngAddress", "英文地址", 200, false},
         {"from", "客户来源", 80, false},
         {"Income", "公司规模", 70, false},
         {"F_Good", "产品类别", 120, false},
         {"F_MarketArea", "销往地区", 120, false},
         {"F_ExhibitName_str", "意向展会", 160, false},
         // The base column, so that the layout saver keeps this row apart from the one above.
         {"F_ExhibitName", "参加展会", 160, false},
         {"Introduce_str", "公司简介", 200, false},
         {"F_Contact_Str", "联系人信息", 200, false},
         {"F_User", "业务员", 70, true},
         {"F_User1", "共享给", 70, false},
         {"F_Project", "所属项目组", 90, false},
         {"F_InputName", "输入员", 70, false},
         {"date", "加入时间", 130, true},
         {"F_Date1", "修改时间", 130, false},
         {"F_Custkind", "业务关系", 60, false},
         {"F_Flag", "审核状态", 60, false},
         {"FCustCode", "母公司号", 70, false},
         {"FCompany", "母公司名称", 160, false}});

    // Contact grid: the first seven columns are shown and the remaining eight are hidden.
    insertGrid(conn, "Contact",
               {{"Name", "姓名", 70, true},
                {"Main", "主联系人", 60, true},
                {"Position", "职务", 80, true},
                {"Department", "部门", 80, true},
                {"Tel", "办公电话", 110, true},
                {"Mobile", "手机", 110, true},
                {"Email", "电子邮件", 140, true},
                {"Fax", "传真", 110, false},
                {"HomeTel", "家庭电话", 110, false},
                {"Address", "详细地址", 200, false},
                {"PostCode", "邮编", 60, false},
                {"Birthday", "生日", 80, false},
                {"Company", "公司名称", 200, false},
                {"CustCode", "客户编号", 70, false},
                {"F_User", "输入人", 70, false}});

    // The activity list preselects the second caption for its search.
    insertGrid(conn, "Schedule",
               {{"StartDate", "联系时间", 80, true},
                {"Company", "相关客户", 200, true},
                {"Subject", "联系主题", 120, true},
                {"Type", "联系方式", 80, true},
                {"Contact", "相关联系人", 80, true},
                {"Memo", "联系记录", 250, true},
                {"F_User", "我方人员", 70, true},
                {"AwokeDate", "提醒时间", 80, true},
                {"F_StartTime", "联系时刻", 70, false},
                {"Awoke", "需要跟进提醒", 60, false},
                {"F_AwokeTime", "跟进时间", 130, false},
                {"F_AwokeBefore", "提前分钟", 60, false},
                {"F_AwokeDone", "已确认不再提醒", 60, false},
                {"CustCode", "客户编号", 70, false}});

    // All four columns of the daily grid are shown.
    insertGrid(conn, "daily",
               {{"Subject", "主题", 150, true},
                {"Content", "内容", 300, true},
                {"AddDate", "时间", 90, true},
                {"author", "作者", 70, true}});

    // The mapping grid: the system field (read-only) first, the spreadsheet heading second.
    insertGrid(conn, "import",
               {{"FieldName", "系统字段", 120, true},
                {"F_Field", "Excel列名称", 160, true},
                {"S_Field", "字段名", 100, false}});
}

// In the customer editor only the company name must be filled. Its 31 tab orders are positional:
// Combo_City and Edit_Zip share 10, and FEdit_Code and FEdit_Com share 23. As a result, controls
// from Edit_Email on get one less than their position, and those from C_InPutName on get two less.
void seedMustFields(db::Connection& conn)
{
    // Customer editor: the tab orders are the panels' default positions in the add layout.
    insertEditor(conn, "客户信息",
                 {{"Edit_Code", "客户编号", false},
                  {"Edit_Com", "公司名称", true},
                  {"E_Name1", "英文名称", false},
                  {"Edit_Address", "通讯地址", false},
                  {"EDit_EngAddress", "英文地址", false},
                  {"Edit_tel", "电话", false},
                  {"Edit_Fax", "传真", false},
                  {"Combo_Country", "国家", false},
                  {"Combo_Province", "省份", false},
                  {"Combo_City", "城市", false},
                  {"Edit_Zip", "邮编", false},
                  {"Edit_Email", "电子信箱", false},
                  {"Edit_Url", "网址", false},
                  {"C_Project", "项目组", false},
                  {"Edit_Category", "客户分组", false},
                  {"Combo_Type", "客户类型", false},
                  {"Combo_From", "客户来源", false},
                  {"Combo_User", "业务员", false},
                  {"Combo_User1", "共享给", false},
                  {"C_Stow", "收藏夹", false},
                  {"E_Good", "产品类别", false},
                  {"E_MarketArea", "销往地区", false},
                  {"Edit_Income", "公司规模", false},
                  {"FEdit_Code", "母公司号", false},
                  {"FEdit_Com", "母公司名称", false},
                  {"C_InPutName", "输入员", false},
                  {"E_Date", "输入时间", false},
                  {"E_Date1", "修改时间", false},
                  {"E_ExhibitName", "意向展会", false},
                  {"Memo1", "公司/产品简介", false},
                  {"E_Mem", "备注", false}},
                 {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 10, 11, 12, 13, 14, 15,
                  16, 17, 18, 19, 20, 21, 22, 23, 23, 24, 25, 26, 27, 28, 29});

    // No tab orders are passed, so the contact editor's eleven controls take 1 to 11 in list
    // order, and only the name must be filled.
    insertEditor(conn, "联系人信息",
                 {{"Edit_Name", "姓名", true},
                  {"Combo_Zw", "职务", false},
                  {"Combo_Depart", "部门", false},
                  {"Edit_Tel", "办公电话", false},
                  {"Edit_Mobile", "移动电话", false},
                  {"Edit_HomeTel", "家庭电话", false},
                  {"Edit_Fax", "传真", false},
                  {"Edit_Email", "电子信箱", false},
                  {"Edit_Address", "详细地址", false},
                  {"Edit_PostCode", "邮编", false},
                  {"Memo1", "个人简介", false}});

    // The activity editor's four controls take tab orders 1 to 4, and none of them is required.
    insertEditor(conn, "联系记录信息",
                 {{"E_Subject", "联系主题", false},
                  {"E_Type", "联系方式", false},
                  {"Combo_Contact", "相关联系人", false},
                  {"E_Memo", "联系记录", false}});
}

void seedImportTargets(db::Connection& conn)
{
    // A heading maps to a field when it equals the caption or occurs inside the other headings,
    // so no list may contain another field's caption or heading ("电话" in "联系人电话" would
    // copy the company phone into the contact).
    insertImport(conn, "custom",
                 {{"Company", "公司名称", "公司,单位名称,客户名称,企业名称,公司全称,Company"},
                  {"F_Name1", "英文名称", "英文名,英文全称"},
                  {"Address", "通讯地址", "地址,通信地址,联系地址,Address"},
                  {"F_EngAddress", "英文地址", ""},
                  {"PostCode", "邮政编码", "邮编,邮码,Zip,PostCode"},
                  {"Tel", "电话", "电话号码,总机,Tel"},
                  {"Fax", "传真", "传真号码,Fax"},
                  {"Email", "电子信箱", "邮箱,电子邮箱,电子邮件,E-mail,Email"},
                  {"Url", "网址", "网站,主页,网页,Web,Url,Website"},
                  {"Country", "国家", "国别,Country"},
                  {"Province", "省份", "省,Province"},
                  {"City", "城市", "所在城市,City"},
                  {"CustType", "客户类型", "类型,客户类别"},
                  {"from", "客户来源", "来源,信息来源"},
                  {"Income", "公司规模", "规模,员工人数"},
                  {"F_Good", "产品类别", "产品,主营产品,经营范围"},
                  {"F_MarketArea", "销往地区", "销售区域,市场区域"},
                  {"F_ExhibitName", "意向展会", "参加展会"},
                  {"Introduce", "公司简介", "简介,介绍"},
                  {"F_Mem", "备注", "说明,Remark"},
                  {"F_User", "业务员", "销售员,负责人"}});

    // The contact Fax, Email, Address and PostCode captions begin with the contact prefix, and all
    // but Email list no other headings, so none of them equals the customer caption for the same
    // column.
    insertImport(conn, "contact",
                 {{"Name", "姓名", "联系人,联系人姓名,Name,Contact"},
                  {"Position", "职务", "职位,职称,Title"},
                  {"Department", "部门", "部门名称,科室"},
                  {"Tel", "办公电话", "直线,直拨"},
                  {"Mobile", "手机", "手机号,手机号码,Mobile"},
                  {"HomeTel", "家庭电话", "宅电"},
                  {"Fax", "联系人传真", ""},
                  {"Email", "联系人邮箱", "个人电邮"},
                  {"Address", "联系人地址", ""},
                  {"PostCode", "联系人邮编", ""},
                  {"Introduce", "个人简介", ""}});
}

// Seeds T_Code, then the plain lookup tables, the activity subjects in T_Other, and T_KeyWords. In
// T_Code, F_Item sorts the 56 entries into 16 lists, and F_Code numbers them from 1 across all
// lists.
void seedCodeLists(db::Connection& conn)
{
    // One code entry: its list number, its name, and an attribute stored in F_Name1. A
    // brace-initialised attribute is a null QString.
    struct Code
    {
        int item;
        const char* name;
        QString attribute;
    };
    // Only the list 1 entries carry the project group as their attribute.
    const QString project = defaultProject();
    const QList<Code> codes{
        {1, "电子电器", project},
        {1, "机械设备", project},
        {1, "纺织服装", project},
        {1, "食品饮料", project},
        {2, "标准楣板", {}},
        {2, "特装楣板", {}},
        {3, "现金", {}},
        {3, "银行转账", {}},
        {3, "支票", {}},
        {3, "汇票", {}},
        {4, "综合展", {}},
        {4, "专业展", {}},
        {4, "消费展", {}},
        {5, "标准展位", {}},
        {5, "光地", {}},
        {5, "特装展位", {}},
        {6, "会展中心大酒店", u("会展路1号")},
        {6, "国际商务酒店", u("世纪大道88号")},
        {7, "中国工商银行", {}},
        {7, "中国银行", {}},
        {7, "中国建设银行", {}},
        {7, "中国农业银行", {}},
        {8, "美元", u("7.1")},
        {8, "欧元", u("7.8")},
        {8, "港币", u("0.91")},
        {8, "日元", u("0.048")},
        {9, "公司", {}},
        {9, "有限公司", {}},
        {9, "中国", {}},
        {9, "集团", {}},
        {10, "产品介绍", {}},
        {10, "参展邀请", {}},
        {10, "报价", {}},
        {10, "合同签订", {}},
        {10, "售后回访", {}},
        {11, "电话", {}},
        {11, "传真", {}},
        {11, "电子邮件", {}},
        {11, "上门拜访", {}},
        {12, "客户有参展意向", {}},
        {12, "已寄送资料", {}},
        {12, "需要再次跟进", {}},
        {13, "华北", {}},
        {13, "华东", {}},
        {13, "华南", {}},
        {13, "欧洲", {}},
        {13, "北美", {}},
        {13, "东南亚", {}},
        {14, "会刊广告", {}},
        {14, "户外广告", {}},
        {14, "网站广告", {}},
        {15, "研讨会", {}},
        {15, "新闻发布会", {}},
        {15, "技术交流会", {}},
        {16, "华展会展服务有限公司", {}},
        {16, "博览展览工程有限公司", {}},
    };
    QList<QVariantList> rows;
    // code is preincremented, so the first entry gets 1 and the last of the 56 gets 56. Inserting
    // an entry in mid-list renumbers every entry after it.
    int code = 0;
    for (const Code& c : codes)
        // The code centre lists rows by a LIKE on F_Name1, so it is never NULL.
        rows << QVariantList{++code, u(c.name), c.attribute.isNull() ? u("") : c.attribute, c.item};
    insertRows(conn, QStringLiteral("T_Code"),
               {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_Name1"),
                QStringLiteral("F_Item")},
               rows);

    const QString name = QStringLiteral("name");
    // Customer types, countries, provinces, customer sources, positions, departments and deletion
    // reasons each fill the name column of their own table.
    insertNames(conn, QStringLiteral("type"), name, {"生产商", "贸易商", "代理商", "服务商"});
    insertNames(conn, QStringLiteral("country"), name,
                {"中国", "美国", "日本", "韩国", "德国", "英国", "法国"});
    insertNames(conn, QStringLiteral("province"), name,
                {"北京", "天津", "河北", "山西", "内蒙古", "辽宁", "吉林", "黑龙江", "上海",
                 "江苏", "浙江", "安徽", "福建", "江西",   "山东", "河南", "湖北",   "湖南",
                 "广东", "广西", "海南", "重庆", "四川",   "贵州", "云南", "西藏",   "陕西",
                 "甘肃", "青海", "宁夏", "新疆", "香港",   "澳门", "台湾"});
    insertNames(conn, QStringLiteral("custfrom"), name,
                {"展会现场", "网络", "电话营销", "客户介绍", "老客户"});
    insertNames(conn, QStringLiteral("zw"), name,
                {"总经理", "副总经理", "经理", "主管", "销售代表", "采购员"});
    insertNames(conn, QStringLiteral("department"), name,
                {"总经理办公室", "销售部", "市场部", "采购部", "技术部", "财务部"});
    insertNames(conn, QStringLiteral("Dict_DelReason"), name,
                {"重复客户", "公司已倒闭", "资料错误", "无效客户"});

    // Each of these five rows carries cataid "subject" next to its name.
    QList<QVariantList> subjects;
    for (const char* s : {"电话联系", "上门拜访", "邮件往来", "传真往来", "会议洽谈"})
        subjects << QVariantList{u("subject"), u(s)};
    insertRows(conn, QStringLiteral("T_Other"), {QStringLiteral("cataid"), QStringLiteral("Name")},
               subjects);

    // Inserted in the order shown, with longer phrases ahead of the shorter ones they contain.
    insertNames(conn, QStringLiteral("T_KeyWords"), QStringLiteral("F_Name"),
                {"有限责任公司", "股份有限公司", "有限公司", "股份", "集团", "公司"});
}

} // namespace crm::database::seeding
