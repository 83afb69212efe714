#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// The facts of the domain that the code gives meaning to: the numbered rights, the service
// modules, the roles, the code-table kinds, the editor modes, the exhibitor/visitor choice and
// the data module's dataset names. Each is written here once; everything else names them.
namespace crm::client {

constexpr int kRightCount = 100;

// Right n is the user's n-th T_UserAuthority row in UserAuthorityID order (the seeded
// catalogue lists the functions in this order); what each number allows is fixed by the code.
// Rights 55 to 100 exist as flags and allow nothing.
enum class Right : int {
    SystemAdministration = 1, // the user list, company information, backup
    AddCustomers = 2,         // customers, contacts, contact records; the import menu
    EditCustomers = 3,
    DeleteCustomers = 4,
    CombinedSearch = 5,
    PrintCustomers = 6,
    ExportCustomers = 7,
    SeeAllCustomers = 8, // every salesman's customers and activities
    ManageCategories = 9,
    ManageBaseCodes = 10,
    TransferCustomers = 11,
    BatchModify = 12,
    FindDuplicates = 13,
    RecycleBin = 14,
    ChangePassword = 15,
    CompanyInformation = 16,
    ReviewCustomers = 17, // approve and reject
    ImportCustomers = 18,
    ReportSettings = 19,
    ExportEmailAndMobile = 20,
    ContactsTab = 21,
    ManageExhibitions = 22,
    BoothTab = 23,
    CatalogueTab = 24,
    MeetingTab = 25,
    RentalTab = 26,
    HotelTab = 27,
    FinanceTab = 28, // and the payment types
    BasicData = 29,
    FasciaBoards = 30,
    ExhibitionPictures = 31,
    BoothSummary = 32,
    CatalogueSummary = 33,
    MeetingSummary = 34,
    RentalSummary = 35,
    HotelSummary = 36,
    FinanceSummary = 37,
    FasciaBoardSummary = 38,
    ColumnDisplay = 39,
    SaveColumnLayouts = 40,
    ContactRecords = 41, // the contact-record tab and the activity list
    Memos = 42,
    Fax = 43,
    GenerateCatalogue = 44,
    RenameCustomers = 45,
    PerformanceSummary = 46,
    ShareCustomers = 47,
    StaffTab = 48,
    BuildingTab = 49,
    OtherFeesTab = 50,
    StaffSummary = 51,
    StaffDetailSummary = 52,
    BuildingSummary = 53,
    OtherFeesSummary = 54,
};
constexpr int kNamedRightCount = 54;

constexpr int rightNumber(Right right)
{
    return int(right);
}

// The service-module switches of Info, in the order of its columns (F_UseExhibit ...).
enum class Module : int {
    Booths,
    Catalogue,
    Meetings,
    Staff,
    Rental,
    Building,
    Hotel,
    OtherFees,
    Finance,
};
constexpr int kModuleCount = 9;

// The roles whose names carry a meaning; every other role is Other.
enum class Role { SuperAdmin, Manager, PlainUser, Other };

Role roleFromName(const QString& partName); // exact, as stored in admin.PartName
QString roleName(Role role);                // empty for Other

// The built-in account: every right at login, never edited from the user list. Compared
// exactly, case included.
inline constexpr char kBuiltInAccount[] = "Admin";
bool isBuiltInAccount(const QString& userName);

// The sixteen vocabularies of T_Code, by their item number (F_Item).
enum class CodeKind : int {
    ProductCategory = 1,
    FasciaBoard = 2,
    PaymentMethod = 3,
    ExhibitionType = 4,
    BoothType = 5,
    HotelName = 6,
    BankName = 7,
    Currency = 8,
    ForbiddenSearchValue = 9,
    ContactSubject = 10,
    ContactMethod = 11,
    ContactRecordText = 12,
    SalesRegion = 13,
    AdvertisementType = 14,
    MeetingType = 15,
    CompetitorCompany = 16,
};
constexpr int kCodeKindCount = 16;

constexpr int codeItem(CodeKind kind)
{
    return int(kind);
}
// "1" ... "16", as T_Code.F_Item holds it.
QString codeItemText(CodeKind kind);
// The kind of an item number ("10"); nothing for anything else.
std::optional<CodeKind> codeKindFromItem(const QString& item);

// How a record editor opens.
enum class EditorMode { Add, Edit, View };

// Which customers the lists show: the main window's exhibitor (展商) and visitor (观众) boxes.
enum class CustomerKindFilter { All, Exhibitors, Visitors };

// The condition on Custom.F_Custkind (" and F_Custkind=0"); empty for All.
QString customerKindCondition(CustomerKindFilter filter);

// The data module's datasets, by name.
namespace datasets {
#define CRM_DATASET(name) inline constexpr char name[] = #name
// The customers and the records that hang off the current one.
CRM_DATASET(Qry_Cust);
CRM_DATASET(Qry_Contact);
CRM_DATASET(Qry_Schedule);
CRM_DATASET(Qry_Daily);
CRM_DATASET(Qry_Exhibit);
CRM_DATASET(Qry_HuiKan);
CRM_DATASET(Qry_Person);
CRM_DATASET(Qry_Communion);
CRM_DATASET(Qry_ExhibitTool);
CRM_DATASET(Qry_build);
CRM_DATASET(Qry_OtherConfirm);
CRM_DATASET(Qry_Hotel);
CRM_DATASET(Qry_Finance);
CRM_DATASET(Qry_Event);
CRM_DATASET(Qry_FCust);
// The others.
CRM_DATASET(Qry_Exhibition);
CRM_DATASET(Qry_Custom); // the company record (Info)
CRM_DATASET(Qry_Temp);
CRM_DATASET(Q_Temp);
CRM_DATASET(Qry_Str);
CRM_DATASET(Qry_CStr);
CRM_DATASET(Qry_Sql);
CRM_DATASET(Qry_Del);
CRM_DATASET(Qry_Print);
CRM_DATASET(Qry_Report);
CRM_DATASET(Qry_FieldShow);
CRM_DATASET(Qry_Import);
CRM_DATASET(Qry_SoftInfo);
CRM_DATASET(Qry_Post);
CRM_DATASET(Qry_Show);
CRM_DATASET(Qry_ShowContact);
CRM_DATASET(Qry_Other);
CRM_DATASET(Qry_HY);
CRM_DATASET(Qry_Type);
CRM_DATASET(Qry_From);
CRM_DATASET(Qry_Country);
CRM_DATASET(Qry_Province);
CRM_DATASET(Qry_zw);
CRM_DATASET(Qry_Depart);
#undef CRM_DATASET
} // namespace datasets

} // namespace crm::client

Q_DECLARE_METATYPE(crm::client::EditorMode)
Q_DECLARE_METATYPE(crm::client::CodeKind)
