#include "client/main/RecordCommands.h"

#include "client/core/Helpers.h"
#include "client/core/TFrm_Data.h"
#include "client/main/TFrm_Main.h"
#include "common/SqlText.h"
#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Ports.h"

#include <QDialog>

namespace crm::client {

namespace {

const std::array<RecordKindInfo, kRecordKindCount> kKinds = {{
    {RecordKind::Customer, "AddCust", "新增客户", "EditCust", "编辑客户", "DelCust", "删除客户",
     "Qry_Cust", "TFrm_AddCust", nullptr, nullptr},
    {RecordKind::Contact, "AddContact", "新增联系人", "EditContact", "编辑联系人", "DelContact",
     "删除联系人", "Qry_Contact", "TFrm_AddContact", "请先保存客户资料，再新增联系人资料！",
     "你确定要删除该联系人吗？"},
    {RecordKind::Schedule, "AddSchedule", "添加联系记录", "EditSchedule", "编辑联系记录",
     "DelSchedule", "删除联系记录", "Qry_Schedule", "TFrm_AddSchedule",
     "请先保存客户资料，再新增联系活动！", "你确定要删除该联系活动吗？"},
    {RecordKind::Daily, "AddDaily", "新增备忘信息", "EditDaily", "编辑备忘信息", "DelDaily",
     "删除备忘信息", "Qry_Daily", "TFrm_AddDaily", nullptr, "你确定要删除该日记记录吗？"},
    {RecordKind::Exhibit, "AddExhibit", "增加参展信息", "EditExhibit", "编辑参展信息", "DelExhibit",
     "删除参展信息", "Qry_Exhibit", "TFrm_AddExhibit", "请先保存客户资料，再新增展位资料！",
     "你确定要删除该展会记录吗？"},
    {RecordKind::HuiKan, "AddHuiKan", "新增会刊", "EditHuiKan", "编辑会刊", "DelHuiKan", "删除会刊",
     "Qry_HuiKan", "TFrm_AddHuiKan", "请先保存客户资料，再新增会刊资料！",
     "你确定要删除该会刊记录吗？"},
    {RecordKind::Person, "AddPerson", "新增参展人员", "EditPerson", "编辑参展人员", "DelPerson",
     "删除参展人员", "Qry_Person", "TFrm_AddPerson", "请先保存客户资料，再新增参展人员资料！",
     "你确定要删除该批参展人员记录吗？"},
    {RecordKind::Communion, "AddCommunion", "增加交流会", "EditCommunion", "编辑交流会",
     "DelCommunion", "删除交流会", "Qry_Communion", "TFrm_AddCommunion",
     "请先保存客户资料，再新增会议资料！", "你确定要删除该会议记录吗？"},
    {RecordKind::ExhibitTool, "AddExhibitTool", "增加展具租赁", "EditExhibitTool", "编辑展具租赁",
     "DelExhibitTool", "删除展具租赁", "Qry_ExhibitTool", "TFrm_AddExhibitTool",
     "请先保存客户资料，再新增展具租赁资料！", "你确定要删除该展具租赁记录吗？"},
    {RecordKind::Build, "AddBuild", "增加搭建信息", "EditBuild", "编辑搭建信息", "DelBuild",
     "删除搭建信息", "Qry_build", "TFrm_AddBuild", "请先保存客户资料，再新增搭建资料！",
     "你确定要删除该搭建记录吗？"},
    {RecordKind::Hotel, "AddHotel", "增加宾馆", "EditHotel", "编辑宾馆", "DelHotel", "删除宾馆",
     "Qry_Hotel", "TFrm_AddHotel", "请先保存客户资料，再新增宾馆资料！", "你确定要删除该记录吗？"},
    {RecordKind::Other, "AddOther", "增加其它费用", "EditOther", "编辑其它费用", "DelOther",
     "删除其它费用", "Qry_OtherConfirm", "TFrm_AddOther", "请先保存客户资料，再新增其它费用资料！",
     "你确定要删除该记录吗？"},
    {RecordKind::Finance, "AddFinance", "增加财务", "EditFinance", "编辑财务", "DelFinance",
     "删除财务", "Qry_Finance", "TFrm_AddFinance", "请先保存客户资料，再新增财务资料！",
     "你确定要删除该记录吗？"},
}};

const QString kCentreCaption = QStringLiteral("客户信息");

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

const std::array<RecordKindInfo, kRecordKindCount>& recordKinds()
{
    return kKinds;
}

const RecordKindInfo& recordKindInfo(RecordKind kind)
{
    return kKinds[size_t(kind)];
}

RecordCommands::RecordCommands(TFrm_Main& main) : m_main(main) {}

db::Dataset& RecordCommands::dataset(RecordKind kind) const
{
    return m_main.data().dataset(text(recordKindInfo(kind).dataset));
}

bool RecordCommands::centreIsActive() const
{
    const QWidget* child = m_main.activeChild();
    return child && child->windowTitle() == kCentreCaption;
}

int RecordCommands::showEditor(RecordKind kind, int mode)
{
    return m_main.showModal(text(recordKindInfo(kind).editor), mode);
}

void RecordCommands::add(RecordKind kind)
{
    if (kind == RecordKind::Customer) {
        addCustomer();
        return;
    }
    if (kind != RecordKind::Daily) {
        const RecordKindInfo& info = recordKindInfo(kind);
        const CustomerEditorView* editor = m_main.data().customerEditor();
        if (editor && editor->isAdding() && editor->saveEnabled()) {
            ui::ShowMsg(text(info.unsavedWarning), ui::MsgWarning);
            return;
        }
        const db::Dataset& cust = m_main.data().dataset(QStringLiteral("Qry_Cust"));
        if (!cust.isOpen() || cust.isEmpty()) {
            ui::ShowMsg(kind == RecordKind::Contact ? QStringLiteral("请选择客户后再新增联系人")
                                                    : QStringLiteral("请选择客户后再新增"),
                        ui::MsgError);
            return;
        }
        if ((kind == RecordKind::Contact || kind == RecordKind::Schedule) && editor &&
            editor->companyName().isEmpty()) {
            ui::ShowMsg(QStringLiteral("公司名称不能为空"), ui::MsgWarning);
            return;
        }
    }
    const int result = showEditor(kind, 1);
    // The person list of a new staff row is filled in the editor's editing mode.
    if (kind == RecordKind::Person && result == QDialog::Accepted)
        edit(RecordKind::Person);
}

void RecordCommands::edit(RecordKind kind)
{
    if (kind == RecordKind::Customer) {
        editCustomer();
        return;
    }
    if (dataset(kind).isEmpty()) {
        ui::ShowMsg(QStringLiteral("没有记录可以编辑！"), ui::MsgWarning);
        return;
    }
    showEditor(kind, 0);
}

void RecordCommands::remove(RecordKind kind)
{
    if (kind == RecordKind::Customer) {
        removeCustomer();
        return;
    }
    db::Dataset& ds = dataset(kind);
    if ((kind == RecordKind::Daily || kind == RecordKind::Schedule) && !ds.isOpen())
        return;
    if (ds.isEmpty()) {
        if (kind != RecordKind::ExhibitTool)
            ui::ShowMsg(QStringLiteral("没有记录可以删除！"), ui::MsgWarning);
        return;
    }
    if (ui::messageBox(nullptr, QStringLiteral("警告"), text(recordKindInfo(kind).deleteQuestion),
                       QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    try {
        ds.remove();
    } catch (const std::exception& e) {
        showError(e, &m_main);
    }
}

void RecordCommands::addCustomer()
{
    if (centreIsActive())
        showEditor(RecordKind::Customer, 1);
}

void RecordCommands::editCustomer()
{
    if (!centreIsActive())
        return;
    CustomerCentreView* centre = m_main.data().centre();
    if (dataset(RecordKind::Customer).isEmpty()) {
        ui::ShowMsg(QStringLiteral("没有记录可以编辑！"), ui::MsgWarning);
        if (centre)
            centre->clearViewOnOpen();
        return;
    }
    m_main.showModal(text(recordKindInfo(RecordKind::Customer).editor), 0, [centre](QDialog& d) {
        auto* editorTabs = dynamic_cast<TabCaptionSink*>(&d);
        if (!centre || !editorTabs)
            return;
        for (const TFrm_Data::RelatedTab& tab : TFrm_Data::relatedTabs())
            editorTabs->setTabCaption(tab.editorTab, centre->tabCaption(tab.centreTab));
    });
}

void RecordCommands::removeCustomer()
{
    if (!centreIsActive())
        return;
    if (dataset(RecordKind::Customer).isEmpty()) {
        ui::ShowMsg(QStringLiteral("没有记录可以删除！"), ui::MsgWarning);
        return;
    }
    m_main.showModal(QStringLiteral("TFrm_Del"));
}

void RecordCommands::batchReview(bool approve)
{
    const QString question = approve ? QStringLiteral("你确定要审核选中的客户吗？")
                                     : QStringLiteral("你确定要驳回选中的客户吗？");
    if (ui::messageBox(nullptr, QStringLiteral("提示"), question, QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    db::Dataset& cust = dataset(RecordKind::Customer);
    if (!cust.isOpen())
        return;

    db::Connection& conn = m_main.data().connection();
    CustomerCentreView* centre = m_main.data().centre();
    ui::DataGrid* grid = centre ? centre->customerGrid() : nullptr;
    const QString head = QStringLiteral("Update Custom set F_Flag=%1 where CustCode=")
                             .arg(sql::num(qint64(approve ? 1 : 3)));
    const auto review = [&] {
        // No current customer is a failure, not a review of nobody reported as a success.
        const QVariant code = cust.field(QStringLiteral("CustCode"));
        if (code.isNull())
            throw db::DbError(QStringLiteral("no current customer"));
        conn.exec(head + sql::num(code.toLongLong()));
    };
    try {
        db::Transaction transaction(conn);
        const auto selected = grid ? grid->selectedBookmarks() : std::vector<qint64>();
        if (selected.empty()) {
            review();
        } else {
            for (const qint64 bookmark : selected) {
                cust.gotoBookmark(bookmark); // a row that has gone leaves the current one
                review();
            }
        }
        transaction.commit();
        ui::ShowMsg(approve ? QStringLiteral("批量审核成功!") : QStringLiteral("批量驳回成功!"),
                    ui::MsgInfo);

        try {
            cust.close();
            cust.open();
            if (centre)
                centre->reopenProjectList();
        } catch (const std::exception&) {
            // The lists are re-read by the next refresh; the review itself is stored.
        }
        if (grid)
            ui::BuildGridColumns(*grid, cust, QStringLiteral("Custom"), conn);
    } catch (const std::exception&) {
        ui::messageBox(nullptr, QStringLiteral("询问"),
                       approve ? QStringLiteral("批量审核数据出错!请与软件开发商联系")
                               : QStringLiteral("批量驳回数据出错!请与软件开发商联系"),
                       QMessageBox::Information);
    }
}

} // namespace crm::client
