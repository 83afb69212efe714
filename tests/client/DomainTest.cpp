/*
 * Checks the client's domain tables against the seeded database and schema. Each Right constant is
 * matched to the function named at its number in T_System and in every role's T_PartAuthority
 * rows. The same constant must also be the only flag loadRightFlags sets when a user holds just
 * that function. Further checks cover exact-name matching of roles and the built-in account, and
 * which item numbers give a code kind. The customer-code and exhibition-name reference lists must
 * match the schema's columns in both directions.
 */
#include "client/core/Domain.h"
#include "client/core/RecordKinds.h"
#include "client/core/SessionContext.h"
#include "common/SqlText.h"
#include "database/SchemaDefinition.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>

#include <set>

using namespace crm;
using namespace crm::client;

namespace {

// Each constant with the function the seeded catalogue names at its number.
struct CatalogueRow
{
    Right right;
    const char* function;
};

// Right numbers are 1-based, so in each list ordered by F_ID the function of right n sits at index
// n-1.
const CatalogueRow kCatalogue[] = {
    {Right::SystemAdministration, "系统管理"},
    {Right::AddCustomers, "新增客户资料"},
    {Right::EditCustomers, "修改客户资料"},
    {Right::DeleteCustomers, "删除客户资料"},
    {Right::CombinedSearch, "组合查询"},
    {Right::PrintCustomers, "打印客户资料"},
    {Right::ExportCustomers, "导出客户资料"},
    {Right::SeeAllCustomers, "查看所有客户"},
    {Right::ManageCategories, "客户分组管理"},
    {Right::ManageBaseCodes, "基本代码管理"},
    {Right::TransferCustomers, "客户移交"},
    {Right::BatchModify, "批量修改"},
    {Right::FindDuplicates, "重复客户查找"},
    {Right::RecycleBin, "回收站"},
    {Right::ChangePassword, "修改密码"},
    {Right::CompanyInformation, "用户单位信息"},
    {Right::ReviewCustomers, "客户审核"},
    {Right::ImportCustomers, "导入客户数据"},
    {Right::ReportSettings, "报表打印设置"},
    {Right::ExportEmailAndMobile, "导出电子邮件和手机"},
    {Right::ContactsTab, "查看联系人"},
    {Right::ManageExhibitions, "展会管理"},
    {Right::BoothTab, "参展信息"},
    {Right::CatalogueTab, "会刊信息"},
    {Right::MeetingTab, "交流会信息"},
    {Right::RentalTab, "展具租赁"},
    {Right::HotelTab, "宾馆信息"},
    {Right::FinanceTab, "财务信息"},
    {Right::BasicData, "基本资料"},
    {Right::FasciaBoards, "楣板管理"},
    {Right::ExhibitionPictures, "展会图片"},
    {Right::BoothSummary, "展位汇总"},
    {Right::CatalogueSummary, "会刊汇总"},
    {Right::MeetingSummary, "交流会汇总"},
    {Right::RentalSummary, "展具租赁汇总"},
    {Right::HotelSummary, "接待宾馆汇总"},
    {Right::FinanceSummary, "财务汇总"},
    {Right::FasciaBoardSummary, "楣板汇总"},
    {Right::ColumnDisplay, "设置列显示"},
    {Right::SaveColumnLayouts, "保存列属性"},
    {Right::ContactRecords, "联系活动"},
    {Right::Memos, "备忘录"},
    {Right::Fax, "传真"},
    {Right::GenerateCatalogue, "生成会刊"},
    {Right::RenameCustomers, "修改客户名称"},
    {Right::PerformanceSummary, "业绩汇总"},
    {Right::ShareCustomers, "共享客户"},
    {Right::StaffTab, "参展人员"},
    {Right::BuildingTab, "搭建信息"},
    {Right::OtherFeesTab, "其它费用"},
    {Right::StaffSummary, "参展人员汇总"},
    {Right::StaffDetailSummary, "参展人员明细汇总"},
    {Right::BuildingSummary, "搭建汇总"},
    {Right::OtherFeesSummary, "其它费用汇总"},
};

class RightsCatalogue : public test::DbTest
{
protected:
    QStringList functions(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = conn().query(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

// A right constant means what the catalogue's row of its number says: in the catalogue, in the
// rows every role hands a new user, and in the flags a login reads from a user's rows.
TEST_P(RightsCatalogue, EveryConstantIsTheRowOfItsNumber)
{
    std::set<int> numbers;
    for (const CatalogueRow& row : kCatalogue)
        numbers.insert(rightNumber(row.right));
    // With no duplicates, a count equal to kNamedRightCount, a smallest of 1 and a largest of
    // kNamedRightCount, the numbers are exactly 1 to kNamedRightCount without a gap.
    ASSERT_EQ(numbers.size(), std::size(kCatalogue)) << "a constant listed twice";
    ASSERT_EQ(int(numbers.size()), kNamedRightCount) << "a constant missing from the table";
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), kNamedRightCount);

    // Ordered by F_ID, so a function's position gives its right number.
    const QStringList catalogue = functions("select FunctionName from T_System order by F_ID");
    QList<QStringList> orders{catalogue};
    for (const Role role : {Role::SuperAdmin, Role::Manager, Role::PlainUser})
        orders << functions(QStringLiteral("select FunctionName from T_PartAuthority where "
                                           "PartName=%1 order by F_ID")
                                .arg(sql::q(roleName(role))));
    for (const QStringList& order : orders) {
        // Each list holds kRightCount rows, while only the named constants are checked by
        // position.
        ASSERT_EQ(order.size(), kRightCount);
        for (const CatalogueRow& row : kCatalogue)
            EXPECT_EQ(order.at(rightNumber(row.right) - 1).toStdString(), row.function)
                << "right " << rightNumber(row.right);
    }

    // A user granted the one function holds the one constant, whatever else it has rows for.
    const QString user = QStringLiteral("李四");
    // One row per catalogue function, all with Authority 0, so the loop below only flips values.
    for (const QString& function : catalogue)
        conn().exec(QStringLiteral("insert into T_UserAuthority (UserName,FunctionName,Authority) "
                                   "values (%1,%2,0)")
                        .arg(sql::q(user), sql::q(function)));
    for (const CatalogueRow& row : kCatalogue) {
        // The CASE sets exactly one row to 1 and resets every other, including the one granted in
        // the previous round.
        conn().exec(QStringLiteral("update T_UserAuthority set Authority=case when FunctionName=%1 "
                                   "then 1 else 0 end where UserName=%2")
                        .arg(sql::q(QString::fromUtf8(row.function)), sql::q(user)));
        SessionContext session;
        session.rights = loadRightFlags(conn(), user);
        EXPECT_TRUE(session.right(row.right)) << row.function;
        // Exactly one true flag shows that no other constant reads the same function's row.
        EXPECT_EQ(std::count(session.rights.begin(), session.rights.end(), true), 1)
            << row.function;
    }
}

CRM_ON_BOTH_ENGINES(RightsCatalogue);

// The names with a meaning are compared exactly: a role or account name with a blank or in
// another case is just another name.
TEST(Domain, RolesAndTheBuiltInAccountAreKnownOnlyByTheirExactNames)
{
    EXPECT_EQ(roleFromName("超级管理员"), Role::SuperAdmin);
    EXPECT_EQ(roleFromName("普通管理员"), Role::Manager);
    EXPECT_EQ(roleFromName("普通用户"), Role::PlainUser);
    // The empty name, a leading blank, a trailing blank and an unlisted name all give Other.
    for (const char* other : {"业务员", "", " 超级管理员", "普通用户 "})
        EXPECT_EQ(roleFromName(QString::fromUtf8(other)), Role::Other) << other;
    EXPECT_TRUE(isBuiltInAccount("Admin"));
    // A different case or a trailing blank is not the built-in account.
    for (const char* name : {"admin", "ADMIN", "Admin ", ""})
        EXPECT_FALSE(isBuiltInAccount(name)) << name;
}

// An item number that names no list gives no kind, so the code centre refuses to open.
TEST(Domain, OnlyTheSixteenItemNumbersAreCodeKinds)
{
    // Each item from 1 to kCodeKindCount must give a kind whose item text is that number again;
    // value() throws on an empty optional, which fails the case.
    for (int item = 1; item <= kCodeKindCount; ++item)
        EXPECT_EQ(codeItemText(codeKindFromItem(QString::number(item)).value()),
                  QString::number(item));
    // Empty, zero, one past the last, non-numeric, trailing junk and negative items are all
    // refused.
    for (const char* item : {"", "0", "17", "x", "1;", "-1"})
        EXPECT_FALSE(codeKindFromItem(item).has_value()) << item;
}

} // namespace

namespace {

// Every column of the schema that holds a customer's code or an exhibition's name is one the
// cascades know, and every one they know exists: a new table cannot be forgotten by a code
// change, a rename or a purge.
TEST(Domain, TheReferringColumnsAreThoseOfTheSchema)
{
    using crm::client::Reference;
    // Keys are lowercased table.column, so schema and reference names match whatever their case.
    const auto key = [](const QString& table, const QString& column) {
        return (table + '.' + column).toLower();
    };
    // Every listed reference must name a table and column of the schema definition before it joins
    // the set.
    const auto listed = [&](std::initializer_list<std::span<const Reference>> lists) {
        std::set<QString> out;
        for (const auto& list : lists)
            for (const Reference& r : list) {
                const auto* table = crm::database::findTable(QString::fromLatin1(r.table));
                EXPECT_TRUE(table && table->column(QString::fromLatin1(r.column)))
                    << r.table << "." << r.column;
                out.insert(key(QString::fromLatin1(r.table), QString::fromLatin1(r.column)));
            }
        return out;
    };
    const std::set<QString> customer = listed({crm::client::customerCodeReferences()});
    const std::set<QString> exhibition =
        listed({crm::client::exhibitionNameReferences(), crm::client::exhibitionNamesAsText()});

    // Column names are matched case-insensitively against these lists.
    const QStringList customerColumns{"CustCode", "F_CustCode", "FCustCode", "F_CltCode"};
    const QStringList exhibitionColumns{"F_ExhibitName", "ExhibitionName", "F_Exhibition"};
    for (const auto& table : crm::database::schemaTables())
        for (const auto& column : table.columns) {
            const QString k = key(table.name, column.name);
            // Custom.CustCode and T_Exhibition.ExhibitionName hold the keys themselves, not
            // references, so they are excluded.
            if (customerColumns.contains(column.name, Qt::CaseInsensitive) &&
                k != key("Custom", "CustCode"))
                EXPECT_TRUE(customer.count(k)) << k.toStdString();
            if (exhibitionColumns.contains(column.name, Qt::CaseInsensitive) &&
                k != key("T_Exhibition", "ExhibitionName"))
                EXPECT_TRUE(exhibition.count(k)) << k.toStdString();
        }
}

} // namespace
