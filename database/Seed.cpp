/*
 * Fills a freshly created database with its starting rows. seed() runs every step inside one
 * transaction. First come the rights catalogue and the three roles' grants, then the project
 * group, categories and Info row. Next is the Admin account, whose rights are copied from the
 * superadmin role's rows, and last the grid, editor, import and code-list data from the seeding
 * helpers. Every step writes through insertRows, which issues one insert per row with values
 * rendered by the connection's literal(). seedAdministrator reads rows that seedRights wrote, so
 * that order must be kept.
 */
#include "database/Seed.h"

#include "common/SqlText.h"
#include "database/Schema.h"
#include "database/SchemaDefinition.h"
#include "database/SeedData.h"

#include <QSet>

namespace crm::database {

namespace {

// Role names are stored as plain text in T_Part, T_PartAuthority and admin, and roleGrants
// compares against them, so these same strings must be used wherever a role is written or checked.
const QString kSuperAdmin = QStringLiteral("超级管理员");
const QString kManager = QStringLiteral("普通管理员");
const QString kUser = QStringLiteral("普通用户");
// Values written to F_XTProdKind: rights marked exhibitionOnly get kExhibitionLine, while the
// other named rights and all spare rights get kBothLines.
const QString kBothLines = QStringLiteral("BASEKIT,EXPOKIT,");
const QString kExhibitionLine = QStringLiteral("EXPOKIT,");

// One named right: its function name, the text stored as its remark, and whether it belongs only
// to the exhibition line.
struct Right
{
    const char* name;
    const char* enables;
    bool exhibitionOnly;
};

// Right n is the n-th row a user receives, so this list is in right-number order and its
// position is what the client's code gives meaning to.
const Right kRights[] = {
    {"系统管理", "用户列表、用户单位信息、数据库备份", false},
    {"新增客户资料", "新增客户、联系人、联系记录；导入数据菜单", false},
    {"修改客户资料", "修改客户、联系人、联系记录", false},
    {"删除客户资料", "删除客户、联系人、联系记录", false},
    {"组合查询", "客户组合查询", false},
    {"打印客户资料", "条码、列表、信封和客户资料打印", false},
    {"导出客户资料", "导出客户、联系人、电子邮件和联系活动", false},
    {"查看所有客户", "查看所有业务员的客户和联系活动", false},
    {"客户分组管理", "客户分组", false},
    {"基本代码管理", "国家、职位、部门等基本代码", false},
    {"客户移交", "把客户移交给其他业务员", false},
    {"批量修改", "批量修改客户资料", false},
    {"重复客户查找", "查找重复客户", false},
    {"回收站", "客户回收站", false},
    {"修改密码", "修改自己的密码", false},
    {"用户单位信息", "本单位信息和界面字段设置", false},
    {"客户审核", "审核和驳回客户", false},
    {"导入客户数据", "从Excel导入客户数据", false},
    {"报表打印设置", "报表打印设置菜单", false},
    {"导出电子邮件和手机", "导出电子邮件和手机号码", false},
    {"查看联系人", "联系人页", false},
    {"展会管理", "展会资料管理", true},
    {"参展信息", "参展页", true},
    {"会刊信息", "会刊页", true},
    {"交流会信息", "会议页", true},
    {"展具租赁", "展具页", true},
    {"宾馆信息", "宾馆页", true},
    {"财务信息", "财务页和付款方式", true},
    {"基本资料", "基本资料菜单", false},
    {"楣板管理", "楣板资料", true},
    {"展会图片", "展会布局图和展会信息图片", true},
    {"展位汇总", "展位销售汇总", true},
    {"会刊汇总", "会刊汇总", true},
    {"交流会汇总", "交流会汇总", true},
    {"展具租赁汇总", "展具租赁汇总", true},
    {"接待宾馆汇总", "接待宾馆汇总", true},
    {"财务汇总", "财务汇总", true},
    {"楣板汇总", "楣板汇总", true},
    {"设置列显示", "设置客户和联系人列表显示的列", false},
    {"保存列属性", "保存客户和联系人列表的列顺序和宽度", false},
    {"联系活动", "联系页和联系活动列表", false},
    {"备忘录", "备忘录", false},
    {"传真", "传真客户", false},
    {"生成会刊", "生成会刊", true},
    {"修改客户名称", "修改已有客户的公司名称", false},
    {"业绩汇总", "业务员业绩汇总", true},
    {"共享客户", "把客户共享给其他业务员", false},
    {"参展人员", "人员页", true},
    {"搭建信息", "搭建页", true},
    {"其它费用", "其它页", true},
    {"参展人员汇总", "参展人员汇总", true},
    {"参展人员明细汇总", "参展人员明细汇总", true},
    {"搭建汇总", "搭建汇总", true},
    {"其它费用汇总", "其它费用汇总", true},
};
// The catalogue always holds 100 rights. The 54 named ones are followed by spares numbered 55 to
// 100, so each role gets 100 T_PartAuthority rows.
constexpr int kRightCount = 100;
constexpr int kNamedRights = int(sizeof(kRights) / sizeof(kRights[0]));
// Adding or removing a named right shifts every later right number, so this assert makes such a
// change fail the build instead of silently renumbering.
static_assert(kNamedRights == 54);

struct Function
{
    QString name;
    QString enables;
    QString lines;
};

// Builds the full catalogue in right-number order, so position n-1 holds right n. Named rights are
// converted from UTF-8. Spare right 55, for example, gets the placeholder name with 55 appended, a
// fixed remark and kBothLines.
QList<Function> functionCatalogue()
{
    QList<Function> list;
    for (const Right& r : kRights)
        list << Function{QString::fromUtf8(r.name), QString::fromUtf8(r.enables),
                         r.exhibitionOnly ? kExhibitionLine : kBothLines};
    for (int n = kNamedRights + 1; n <= kRightCount; ++n)
        list << Function{QStringLiteral("备用权限%1").arg(n), QStringLiteral("备用"), kBothLines};
    return list;
}

// Rights a role starts with; users copy them when they are given the role.
bool roleGrants(const QString& role, int right)
{
    // The superadmin holds every right, spares included. The other roles never hold a spare,
    // because the check below returns false above 54.
    if (role == kSuperAdmin)
        return true;
    if (right > kNamedRights)
        return false;
    if (role == kManager) {
        // Recycle-bin purges, the organiser's own settings and renaming stay with the superadmin.
        static const QSet<int> withheld{14, 16, 45};
        return !withheld.contains(right);
    }
    // Day-to-day work on one's own customers: add and edit, print, the record tabs, activities,
    // memos, fax, password and column layout; nothing that administers or sees others' data.
    static const QSet<int> granted{2,  3,  6,  15, 21, 23, 24, 25, 26,
                                   27, 39, 40, 41, 42, 43, 48, 49, 50};
    // With this set a plain user holds 18 of the 100 rights; for example, right 2 is granted but
    // right 1 is not.
    return granted.contains(right);
}

// Writes the catalogue to T_System, the three roles to T_Part, and then, role by role, one
// T_PartAuthority row per right with Authority 1 or 0 from roleGrants. seedAdministrator reads the
// superadmin's rows back ordered by F_ID, expecting them in this insertion order.
void seedRights(db::Connection& conn)
{
    const QList<Function> catalogue = functionCatalogue();
    QList<QVariantList> rows;
    for (const Function& f : catalogue)
        rows << QVariantList{f.name, f.enables};
    seeding::insertRows(conn, QStringLiteral("T_System"),
                        {QStringLiteral("FunctionName"), QStringLiteral("Remark")}, rows);

    const QList<QVariantList> roles{
        {kSuperAdmin, QStringLiteral("全部权限，可以备份和恢复数据库、修改角色权限")},
        {kManager, QStringLiteral("管理用户和客户资料，不能指定超级管理员")},
        {kUser, QStringLiteral("只能操作自己的客户")}};
    seeding::insertRows(conn, QStringLiteral("T_Part"),
                        {QStringLiteral("PartName"), QStringLiteral("Remark")}, roles);

    for (const QVariantList& role : roles) {
        const QString part = role.at(0).toString();
        // rows still holds the T_System rows from above, and must also be emptied between roles.
        rows.clear();
        // n is 1-based so that it matches the right numbers roleGrants checks.
        for (int n = 1; n <= catalogue.size(); ++n) {
            const Function& f = catalogue.at(n - 1);
            rows << QVariantList{part, f.name, roleGrants(part, n) ? 1 : 0, f.lines, f.enables};
        }
        seeding::insertRows(conn, QStringLiteral("T_PartAuthority"),
                            {QStringLiteral("PartName"), QStringLiteral("FunctionName"),
                             QStringLiteral("Authority"), QStringLiteral("F_XTProdKind"),
                             QStringLiteral("Remark")},
                            rows);
    }
}

// Creates the default project group, the default categories tied to it, and the single Info row.
// The categories and the Admin account both name the project through defaultProject(), so these
// rows link by that text. The Info row's 16 values line up with its 16 columns.
void seedOrganisation(db::Connection& conn)
{
    const QString project = seeding::defaultProject();
    seeding::insertRows(conn, QStringLiteral("T_Project"), {QStringLiteral("F_Name")}, {{project}});

    QList<QVariantList> rows;
    for (const seeding::CategorySeed& c : seeding::defaultCategories())
        rows << QVariantList{c.code, c.name, project, c.limitDays};
    seeding::insertRows(conn, QStringLiteral("category"),
                        {QStringLiteral("Code"), QStringLiteral("Name"),
                         QStringLiteral("F_Project"), QStringLiteral("F_Limitday")},
                        rows);

    // The organiser's own record; every service module switched on, no automatic release.
    seeding::insertRows(conn, QStringLiteral("Info"),
                        {QStringLiteral("company"), QStringLiteral("regname"),
                         QStringLiteral("address"), QStringLiteral("postcode"),
                         QStringLiteral("tel"), QStringLiteral("fax"), QStringLiteral("F_Day"),
                         QStringLiteral("F_UseExhibit"), QStringLiteral("F_UseHuikan"),
                         QStringLiteral("F_UseCommunion"), QStringLiteral("F_UsePerson"),
                         QStringLiteral("F_UseExhibitTool"), QStringLiteral("F_UseBuild"),
                         QStringLiteral("F_UseHotel"), QStringLiteral("F_UseOtherconfirm"),
                         QStringLiteral("F_UseFinance")},
                        {{QStringLiteral("本单位"), QString(), QString(), QString(), QString(),
                          QString(), 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}});
}

// Creates the Admin account in the superadmin role and default project. It then copies that role's
// rights into T_UserAuthority and gives the account every default category in both limits and
// Alllimits. If this runs before seedRights, the select finds nothing and Admin gets no rights.
void seedAdministrator(db::Connection& conn)
{
    const QString admin = QStringLiteral("Admin");
    // An empty password: the first login sets the real one.
    seeding::insertRows(conn, QStringLiteral("admin"),
                        {QStringLiteral("UserName"), QStringLiteral("Password"),
                         QStringLiteral("PartName"), QStringLiteral("F_Project"),
                         QStringLiteral("F_ProjectFlag"), QStringLiteral("F_OnlyManaExhibit"),
                         QStringLiteral("Permit"), QStringLiteral("IsUser"),
                         QStringLiteral("Remark")},
                        {{admin, QStringLiteral(""), kSuperAdmin, seeding::defaultProject(), 1, 0,
                          0, 1, QStringLiteral("系统管理员")}});

    // The user's rows are the role's rows in the role's order: that order numbers the rights.
    QList<QVariantList> rows;
    // Remark is not copied: user rows carry only the name, function, authority and line.
    QSqlQuery q = conn.query(QStringLiteral("select FunctionName, Authority, F_XTProdKind from "
                                            "T_PartAuthority where PartName=%1 order by F_ID")
                                 .arg(sql::q(kSuperAdmin)));
    while (q.next())
        rows << QVariantList{admin, q.value(0).toString(), q.value(1).toInt(),
                             q.value(2).toString()};
    seeding::insertRows(conn, QStringLiteral("T_UserAuthority"),
                        {QStringLiteral("UserName"), QStringLiteral("FunctionName"),
                         QStringLiteral("Authority"), QStringLiteral("F_XTProdKind")},
                        rows);

    rows.clear();
    for (const seeding::CategorySeed& c : seeding::defaultCategories())
        rows << QVariantList{admin, c.code + QLatin1Char('-') + c.name};
    // The same category rows go into both tables.
    for (const QString& table : {QStringLiteral("limits"), QStringLiteral("Alllimits")})
        seeding::insertRows(conn, table, {QStringLiteral("F_Code"), QStringLiteral("F_Name")},
                            rows);
}

} // namespace

namespace seeding {

// Used by the T_Project row, the category rows, the Admin account and the first code list, so all
// of them name the same group.
QString defaultProject()
{
    return QStringLiteral("默认项目组");
}

QList<CategorySeed> defaultCategories()
{
    // Own contact cycles: 0 follows Info.F_Day, above 0 is the group's own, -1 never releases.
    return {{QStringLiteral("01"), QStringLiteral("展商客户"), 0},
            {QStringLiteral("0101"), QStringLiteral("重点展商"), 30},
            {QStringLiteral("0102"), QStringLiteral("一般展商"), 0},
            {QStringLiteral("02"), QStringLiteral("观众客户"), -1},
            {QStringLiteral("0201"), QStringLiteral("专业观众"), 0}};
}

// Turns each row into its own insert statement. Column names pass through columnSql so that date
// and from get quoted, and each value passes through conn.literal. An empty rows list issues
// nothing. A row whose length differs from columns trips the assert only in debug builds.
void insertRows(db::Connection& conn, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows)
{
    QStringList cols;
    for (const QString& c : columns)
        cols << columnSql(c);
    const QString head =
        QStringLiteral("insert into %1 (%2) values (").arg(table, cols.join(QLatin1Char(',')));
    for (const QVariantList& row : rows) {
        Q_ASSERT(row.size() == columns.size());
        QStringList values;
        for (const QVariant& v : row)
            values << conn.literal(v);
        conn.exec(head + values.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
}

} // namespace seeding

// commit is reached only when every step has returned. seedOrganisation writes the project that
// later rows name, and seedRights must run before seedAdministrator.
void seed(db::Connection& conn)
{
    db::Transaction t(conn);
    seedRights(conn);
    seedOrganisation(conn);
    seedAdministrator(conn);
    seeding::seedGridColumns(conn);
    seeding::seedMustFields(conn);
    seeding::seedImportTargets(conn);
    seeding::seedCodeLists(conn);
    t.commit();
}

// Creates the tables first, since every seed step inserts into them, and keeps both phases under
// one outer transaction.
void initialize(db::Connection& conn)
{
    db::Transaction t(conn);
    createSchema(conn);
    seed(conn);
    t.commit();
}

} // namespace crm::database
