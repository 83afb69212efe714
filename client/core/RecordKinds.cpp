/*
 * Holds the client's table of record-kind descriptors, one entry per RecordKind in enum order, and
 * its table of summary descriptors, and hands both out as spans over static storage. The customer
 * and exhibition reference lists are not written out by hand. They are derived from the
 * descriptors' link and exhibitionLink columns, extended with the tables that are no record kind,
 * and built once on first request. A new RecordKind therefore needs an entry at the same position
 * in kKinds, with the array size raised, or recordKindInfo hands back a neighbour's descriptor.
 */
#include "client/core/RecordKinds.h"

#include "client/core/Names.h"

#include <QLatin1String>

#include <array>
#include <vector>

namespace crm::client {

namespace {

namespace n = names;
namespace ds = datasets;
using K = RecordKind;

// The customer information centre's window name, used as the list window of every kind except the
// memos, which list in TFrm_Daily.
const char* const kCentre = n::TFrm_Custom;

// In the order of RecordKind.
const std::array<RecordKindInfo, 15> kKinds = {{
    {.kind = K::Customer,
     .add = {n::AddCust, "新增客户", Right::AddCustomers},
     .edit = {n::EditCust, "编辑客户", Right::EditCustomers},
     .del = {n::DelCust, "删除客户", Right::DeleteCustomers},
     .dataset = ds::Qry_Cust,
     .table = "Custom",
     .key = "CustID",
     .link = nullptr,
     .editor = "TFrm_AddCust",
     .listWindow = kCentre},
    {.kind = K::Contact,
     .add = {n::AddContact, "新增联系人", Right::AddCustomers},
     .edit = {n::EditContact, "编辑联系人", Right::EditCustomers},
     .del = {n::DelContact, "删除联系人", Right::DeleteCustomers},
     .dataset = ds::Qry_Contact,
     .table = "Contact",
     .key = "ContactId",
     .link = "CustCode",
     .nameCopy = "Company",
     .editor = "TFrm_AddContact",
     .listWindow = kCentre,
     .tab = {"Tab_Contact", "Tab_Contact", "联系人", false},
     .unsavedWarning = "请先保存客户资料，再新增联系人资料！",
     .deleteQuestion = "你确定要删除该联系人吗？"},
    {.kind = K::Schedule,
     .add = {n::AddSchedule, "添加联系记录", Right::AddCustomers},
     .edit = {n::EditSchedule, "编辑联系记录", Right::EditCustomers},
     .del = {n::DelSchedule, "删除联系记录", Right::DeleteCustomers},
     .dataset = ds::Qry_Schedule,
     .table = "T_Schedule",
     .key = "ScheduleID",
     .link = "CustCode",
     .nameCopy = "Company",
     .editor = "TFrm_AddSchedule",
     .listWindow = kCentre,
     .tab = {"Tab_Schedule", "Tab_Schedule", "联系记录"},
     .unsavedWarning = "请先保存客户资料，再新增联系活动！",
     .deleteQuestion = "你确定要删除该联系活动吗？"},
    {.kind = K::Daily,
     .add = {n::AddDaily, "新增备忘信息"},
     .edit = {n::EditDaily, "编辑备忘信息"},
     .del = {n::DelDaily, "删除备忘信息"},
     .dataset = ds::Qry_Daily,
     .table = "T_Daily",
     .key = "F_ID",
     .link = nullptr,
     .editor = "TFrm_AddDaily",
     .listWindow = n::TFrm_Daily,
     .deleteQuestion = "你确定要删除该日记记录吗？"},
    {.kind = K::Exhibit,
     .add = {n::AddExhibit, "增加参展信息"},
     .edit = {n::EditExhibit, "编辑参展信息"},
     .del = {n::DelExhibit, "删除参展信息"},
     .module = Module::Booths,
     .dataset = ds::Qry_Exhibit,
     .table = "T_Exhibit",
     .key = "F_Id",
     .link = "F_CustCode",
     .exhibitionLink = "F_ExhibitName",
     .editor = "TFrm_AddExhibit",
     .listWindow = kCentre,
     .tab = {"Tab_Exhibit", "Tab_Exhibit", "参 展"},
     .unsavedWarning = "请先保存客户资料，再新增展位资料！",
     .deleteQuestion = "你确定要删除该展会记录吗？"},
    {.kind = K::HuiKan,
     .add = {n::AddHuiKan, "新增会刊"},
     .edit = {n::EditHuiKan, "编辑会刊"},
     .del = {n::DelHuiKan, "删除会刊"},
     .serviceRecord = true,
     .module = Module::Catalogue,
     .dataset = ds::Qry_HuiKan,
     .table = "T_HuiKan",
     .key = "F_ID",
     .link = "F_CustCode",
     .exhibitionLink = "F_ExhibitName",
     .editor = "TFrm_AddHuiKan",
     .listWindow = kCentre,
     .tab = {"Tab_HuiKan", "Tab_HuiKan", "会 刊"},
     .unsavedWarning = "请先保存客户资料，再新增会刊资料！",
     .deleteQuestion = "你确定要删除该会刊记录吗？"},
    {.kind = K::Person,
     .add = {n::AddPerson, "新增参展人员"},
     .edit = {n::EditPerson, "编辑参展人员"},
     .del = {n::DelPerson, "删除参展人员"},
     .module = Module::Staff,
     .dataset = ds::Qry_Person,
     .table = "T_Person",
     .key = "F_ID",
     .link = "F_CustCode",
     .exhibitionLink = "F_ExhibitName",
     .editor = "TFrm_AddPerson",
     .listWindow = kCentre,
     .tab = {"Tab_Person", "Tab_Person", "人 员"},
     .unsavedWarning = "请先保存客户资料，再新增参展人员资料！",
     .deleteQuestion = "你确定要删除该批参展人员记录吗？"},
    {.kind = K::Communion,
     .add = {n::AddCommunion, "增加交流会"},
     .edit = {n::EditCommunion, "编辑交流会"},
     .del = {n::DelCommunion, "删除交流会"},
     .serviceRecord = true,
     .module = Module::Meetings,
     .dataset = ds::Qry_Communion,
     .table = "T_Communion",
     .key = "F_ID",
     .link = "F_CustCode",
     .exhibitionLink = "F_ExhibitName",
     .editor = "TFrm_AddCommunion",
     .listWindow = kCentre,
     .tab = {"Tab_Communion", "Tab_Communion", "会 议"},
     .unsavedWarning = "请先保存客户资料，再新增会议资料！",
     .deleteQuestion = "你确定要删除该会议记录吗？"},
    {.kind = K::ExhibitTool,
     .add = {n::AddExhibitTool, "增加展具租赁"},
     .edit = {n::EditExhibitTool, "编辑展具租赁"},
     .del = {n::DelExhibitTool, "删除展具租赁"},
     .serviceRecord = true,
     .module = Module::Rental,
     .dataset = ds::Qry_ExhibitTool,
     .table = "T_ExhibitTool",
     .key = "F_ID",
     .link = "F_CustCode",
     .exhibitionLink = "F_ExhibitName",
     .editor = "TFrm_AddExhibitTool",
     .listWindow = kCentre,
     .tab = {"Tab_ExhibitTool", "Tab_ExhibitTool", "展 具"},
     .unsavedWarning = "请先保存客户资料，再新增展具租赁资料！",
     .deleteQuestion = "你确定要删除该展具租赁记录吗？"},
    {.kind = K::Build,
     .add = {n::AddBuild, "增加搭建信息"},
     .edit = {n::EditBuild, "编辑搭建信息"},
     .del = {n::DelBuild, "删除搭建信息"},
     .serviceRecord = true,
     .module = Module::Building,
     .dataset = ds::Qry_build,
     .table = "T_Build",
     .key = "F_ID",
     .link = "F_CustCode",
     .exhibitionLink = "F_ExhibitName",
     .editor = "TFrm_AddBuild",
     .listWindow = kCentre,
     .tab = {"Tab_Build", "Tab_Build", "搭 建"},
     .unsavedWarning = "请先保存客户资料，再新增搭建资料！",
     .deleteQuestion = "你确定要删除该搭建记录吗？"},
    {.kind = K::Other,
     .add = {n::AddOther, "增加其它费用"},
     .edit = {n::EditOther, "编辑其它费用"},
     .del = {n::DelOther, "删除其它费用"},
     .serviceRecord = true,
     .module = Module::OtherFees,
     .dataset = ds::Qry_OtherConfirm,
     .table = "T_OtherConfirm",
     .key = "F_ID",
     .link = "F_CustCode",
     .exhibitionLink = "F_ExhibitName",
     .editor = "TFrm_AddOther",
     .listWindow = kCentre,
     .tab = {"Tab_Other", "Tab_Other", "其 它"},
     .unsavedWarning = "请先保存客户资料，再新增其它费用资料！",
     .deleteQuestion = "你确定要删除该记录吗？"},
    {.kind = K::Hotel,
     .add = {n::AddHotel, "增加宾馆"},
     .edit = {n::EditHotel, "编辑宾馆"},
     .del = {n::DelHotel, "删除宾馆"},
     .serviceRecord = true,
     .module = Module::Hotel,
     .dataset = ds::Qry_Hotel,
     .table = "T_Hotel",
     .key = "F_ID",
     .link = "F_CustCode",
     .exhibitionLink = "F_ExhibitName",
     .editor = "TFrm_AddHotel",
     .listWindow = kCentre,
     .tab = {"Tab_Hotel", "Tab_Hotel", "宾 馆"},
     .unsavedWarning = "请先保存客户资料，再新增宾馆资料！",
     .deleteQuestion = "你确定要删除该记录吗？"},
    {.kind = K::Finance,
     .add = {n::AddFinance, "增加财务"},
     .edit = {n::EditFinance, "编辑财务"},
     .del = {n::DelFinance, "删除财务"},
     .serviceRecord = true,
     .module = Module::Finance,
     .dataset = ds::Qry_Finance,
     .table = "T_Finance",
     .key = "F_ID",
     .link = "F_CustCode",
     .exhibitionLink = "F_ExhibitName",
     .editor = "TFrm_AddFinance",
     .listWindow = kCentre,
     .tab = {"Tab_Finance", "Tab_Finance", "财 务"},
     .unsavedWarning = "请先保存客户资料，再新增财务资料！",
     .deleteQuestion = "你确定要删除该记录吗？"},
    {.kind = K::Event,
     .dataset = ds::Qry_Event,
     .table = "T_Event",
     .key = "F_ID",
     .link = "F_CustCode",
     .listWindow = kCentre,
     .tab = {"Tab_Event", "Tab_Event", "修改记录"}},
    // The centre names this tab Tab_Fcust, the editor Tab_FCust.
    {.kind = K::BranchCompany,
     .dataset = ds::Qry_FCust,
     .table = "Custom",
     .key = "CustID",
     .link = "FCustCode",
     .nameCopy = "FCompany",
     .listWindow = kCentre,
     .tab = {"Tab_Fcust", "Tab_FCust", "分公司"}},
}};

// Twelve summaries, in the order summaries() returns them. The second and third strings are the
// command caption and the menu and navigation entry, which differ for the booth, meeting and
// other-fees summaries. The booth, fascia-board and performance summaries all sit under
// Module::Booths, so that switch shows three of them.
const SummaryInfo kSummaries[] = {
    {n::A_ExhibitCollect, "展位汇总", "销售汇总", "TFrm_CollectExhibit", Right::BoothSummary,
     Module::Booths},
    {n::A_BoardCollect, "楣板汇总", "楣板汇总", "TFrm_CollectBoard", Right::FasciaBoardSummary,
     Module::Booths},
    {n::A_HuiKanCollect, "会刊汇总", "会刊汇总", "TFrm_CollectHuiKan", Right::CatalogueSummary,
     Module::Catalogue},
    {n::A_CommunionCollect, "交流会汇总", "会议汇总", "TFrm_CollectCommunion",
     Right::MeetingSummary, Module::Meetings},
    {n::A_PersonCollect, "参展人员汇总", "参展人员汇总", "TFrm_CollectPerson", Right::StaffSummary,
     Module::Staff},
    {n::A_PersonDtlCollect, "参展人员明细汇总", "参展人员明细汇总", "TFrm_CollectPersonDtl",
     Right::StaffDetailSummary, Module::Staff},
    {n::A_ExhibitToolCollect, "展具租赁汇总", "展具租赁汇总", "TFrm_CollectExhibitTool",
     Right::RentalSummary, Module::Rental},
    {n::A_BuildCollect, "搭建信息汇总", "搭建信息汇总", "TFrm_CollectBuild", Right::BuildingSummary,
     Module::Building},
    {n::A_HotelCollect, "接待宾馆汇总", "接待宾馆汇总", "TFrm_CollectHotel", Right::HotelSummary,
     Module::Hotel},
    {n::A_OtherCollect, "其它确认汇总", "其它费用汇总", "TFrm_CollectOther",
     Right::OtherFeesSummary, Module::OtherFees},
    {n::A_FinanceCollect, "财务汇总", "财务汇总", "TFrm_CollectFinance", Right::FinanceSummary,
     Module::Finance},
    {n::A_ExhibitCollect1, "业绩汇总", "业绩汇总", "TFrm_CollectExhibit1",
     Right::PerformanceSummary, Module::Booths},
};

// Tables that refer to customers and exhibitions without being a record kind: the persons of
// a staff record (by code and exhibition), the favourites (kept when the customer is purged)
// and the exhibition pictures.
const Reference kOtherCustomerReferences[] = {{"T_PersonDtl", "F_CustCode", true},
                                              {"T_CltStow", "F_CltCode", false}};
// T_PersonDtl appears in both extra lists because a staff detail row names both a customer code
// and an exhibition; both of its entries are purged.
const Reference kOtherExhibitionReferences[] = {{"T_PersonDtl", "F_ExhibitName", true},
                                                {"T_Image", "F_ExhibitName", true}};
// A customer's interests name exhibitions as typed or picked, several to a memo: free text.
const Reference kExhibitionNamesAsText[] = {{"Custom", "F_ExhibitName", false}};

// Walks the kinds in enum order and takes each one whose link is set: the thirteen from Contact to
// BranchCompany, since Customer and Daily have none. Table names are compared by content, not by
// pointer, so only the branch entry (Custom on FCustCode) is not purged. The two extra tables
// follow, giving fifteen references from Contact.CustCode to T_CltStow.F_CltCode.
std::vector<Reference> customerReferenceList()
{
    std::vector<Reference> refs;
    for (const RecordKindInfo& k : kKinds)
        if (k.link)
            // Branches are customers of their own: they stay, unlinked by hand.
            refs.push_back({k.table, k.link, QLatin1String(k.table) != QLatin1String("Custom")});
    for (const Reference& r : kOtherCustomerReferences)
        refs.push_back(r);
    return refs;
}

// Takes the nine kinds from Exhibit to Finance, each on F_ExhibitName and each purged, then
// T_PersonDtl and T_Image, eleven in all. Customers, contacts, schedules, memos, events and
// branches have no exhibitionLink and are left out.
std::vector<Reference> exhibitionReferenceList()
{
    std::vector<Reference> refs;
    for (const RecordKindInfo& k : kKinds)
        if (k.exhibitionLink)
            refs.push_back({k.table, k.exhibitionLink, true});
    for (const Reference& r : kOtherExhibitionReferences)
        refs.push_back(r);
    return refs;
}

} // namespace

std::span<const Reference> customerCodeReferences()
{
    // The list is built on the first call only, and the language makes that initialisation
    // thread-safe. The vector lives until the program ends, so a caller may keep the returned
    // span.
    static const std::vector<Reference> refs = customerReferenceList();
    return refs;
}

std::span<const Reference> exhibitionNameReferences()
{
    // Built once in the same way; kinds come first, then the two extra tables.
    static const std::vector<Reference> refs = exhibitionReferenceList();
    return refs;
}

std::span<const Reference> exhibitionNamesAsText()
{
    // Returned on its own and kept out of exhibitionNameReferences, so code walking that list
    // leaves this free-text column alone; it is not marked purged.
    return kExhibitionNamesAsText;
}

std::span<const RecordKindInfo> recordKinds()
{
    // All fifteen descriptors in enum order, including Event and BranchCompany, whose
    // hasCommands() is false because they set no add command.
    return kKinds;
}

const RecordKindInfo& recordKindInfo(RecordKind kind)
{
    // Indexes by the enumerator's value and relies on kKinds following the enum order:
    // RecordKind::Exhibit is 4 and yields the T_Exhibit entry. There is no range check, so kind
    // must be one of the fifteen declared enumerators.
    return kKinds[size_t(kind)];
}

std::span<const SummaryInfo> summaries()
{
    // In table order; every summary carries both a right and a module, whereas a record kind may
    // leave either empty.
    return kSummaries;
}

} // namespace crm::client
