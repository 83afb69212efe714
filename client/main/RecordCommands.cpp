/*
 * Routes the add, edit and delete commands of each record kind to the editor that recordKindInfo
 * names for it, after checking the data module's shared datasets. Customer commands go through the
 * customer centre and do nothing unless the centre is the current MDI child. Deleting any other
 * kind removes the row by its key through deleteRecord, then requeries the dataset and keeps the
 * position. Batch review stores an audit state for the selected or current customers, then reopens
 * the customer list and rebuilds its grid columns.
 */
#include "client/main/RecordCommands.h"

#include "client/core/Helpers.h"
#include "client/core/Names.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/BranchStore.h"
#include "client/customers/CustomerStore.h"
#include "client/customers/RecordStore.h"
#include "common/SqlText.h"
#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Ports.h"

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace crm::client {

namespace {

// The centre is recognised only by its window title matching this caption.
const QString kCentreCaption = QStringLiteral("客户信息");

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

RecordCommands::RecordCommands(WindowHost& host) : m_host(host) {}

db::Dataset& RecordCommands::dataset(RecordKind kind) const
{
    // The dataset name comes from the kind's table entry as UTF-8 text and is looked up in the
    // data module each time.
    return m_host.data().dataset(text(recordKindInfo(kind).dataset));
}

bool RecordCommands::centreIsActive() const
{
    // The current child even while another application has the focus.
    const QMdiSubWindow* sub = m_host.mdiArea().currentSubWindow();
    return sub && sub->widget() && sub->widget()->windowTitle() == kCentreCaption;
}

int RecordCommands::showEditor(RecordKind kind, EditorMode mode)
{
    return m_host.showEditor(text(recordKindInfo(kind).editor), mode);
}

void RecordCommands::add(RecordKind kind)
{
    if (kind == RecordKind::Customer) {
        addCustomer();
        return;
    }
    // Daily records skip the customer checks below; every other kind needs a saved current
    // customer.
    if (kind != RecordKind::Daily) {
        const RecordKindInfo& info = recordKindInfo(kind);
        const CustomerEditorView* editor = m_host.data().customerEditor();
        // While the customer editor is adding a customer whose save is still enabled, the kind's
        // own warning is shown and no editor opens.
        if (editor && editor->isAdding() && editor->saveEnabled()) {
            ui::ShowMsg(text(info.unsavedWarning), ui::MsgWarning);
            return;
        }
        const db::Dataset& cust = dataset(RecordKind::Customer);
        if (!cust.isOpen() || cust.isEmpty()) {
            ui::ShowMsg(kind == RecordKind::Contact ? QStringLiteral("请选择客户后再新增联系人")
                                                    : QStringLiteral("请选择客户后再新增"),
                        ui::MsgError);
            return;
        }
        // Contacts and schedules also need a company name in the open customer editor; without an
        // editor this check is skipped.
        if ((kind == RecordKind::Contact || kind == RecordKind::Schedule) && editor &&
            editor->companyName().isEmpty()) {
            ui::ShowMsg(QStringLiteral("公司名称不能为空"), ui::MsgWarning);
            return;
        }
    }
    // For a staff row the result decides whether the editing mode opens next; other kinds ignore
    // it.
    const int result = showEditor(kind, EditorMode::Add);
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
    // Editing needs a current row of the kind's dataset.
    if (dataset(kind).isEmpty()) {
        ui::ShowMsg(QStringLiteral("没有记录可以编辑！"), ui::MsgWarning);
        return;
    }
    showEditor(kind, EditorMode::Edit);
}

void RecordCommands::remove(RecordKind kind)
{
    if (kind == RecordKind::Customer) {
        removeCustomer();
        return;
    }
    db::Dataset& ds = dataset(kind);
    // A closed daily or schedule list ends the command without a message.
    if ((kind == RecordKind::Daily || kind == RecordKind::Schedule) && !ds.isOpen())
        return;
    if (ds.isEmpty()) {
        // An empty exhibit tool list is left silently.
        if (kind != RecordKind::ExhibitTool)
            ui::ShowMsg(QStringLiteral("没有记录可以删除！"), ui::MsgWarning);
        return;
    }
    if (ui::messageBox(nullptr, QStringLiteral("警告"), text(recordKindInfo(kind).deleteQuestion),
                       QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const RecordKindInfo& info = recordKindInfo(kind);
    try {
        // The key column named by the kind's entry is read from the current row as a 64-bit
        // number; a failed delete shows the error and leaves the list as it was.
        deleteRecord(m_host.data().connection(), kind,
                     ds.field(QString::fromLatin1(info.key)).toLongLong());
    } catch (const std::exception& e) {
        showError(e, m_host.hostWidget());
        return;
    }
    // The list drops the row and shows the one after it, as a delete in place would.
    try {
        // For example, deleting row 5 of 5 leaves 4 rows and min(5, 4) lands on the new last row;
        // deleting row 2 of 5 lands on row 2, the one that followed it.
        const int at = ds.recNo();
        ds.requery();
        if (!ds.isEmpty())
            ds.setRecNo(std::min(at, ds.recordCount()));
    } catch (const std::exception& e) {
        showError(e, m_host.hostWidget());
    }
}

void RecordCommands::addCustomer()
{
    // Outside the centre this does nothing and shows nothing.
    if (centreIsActive())
        showEditor(RecordKind::Customer, EditorMode::Add);
}

void RecordCommands::editCustomer()
{
    if (!centreIsActive())
        return;
    CustomerCentreView* centre = m_host.data().centre();
    if (dataset(RecordKind::Customer).isEmpty()) {
        ui::ShowMsg(QStringLiteral("没有记录可以编辑！"), ui::MsgWarning);
        // An empty customer list also clears what the centre shows.
        if (centre)
            centre->clearViewOnOpen();
        return;
    }
    // A customer outside the user's scope (another salesman's, listed by a reminder or a
    // search) is shown, never opened for changing.
    const db::Dataset& cust = dataset(RecordKind::Customer);
    const customers::CustomerRef customer{cust.field(QStringLiteral("CustCode")).toLongLong(),
                                          cust.fieldText(QStringLiteral("Company")),
                                          cust.fieldText(QStringLiteral("F_User")),
                                          cust.fieldText(QStringLiteral("F_User1"))};
    // The same editor opens either for changing or only for viewing, decided by the session's
    // scope over this customer.
    const EditorMode mode = customers::mayEditCustomer(m_host.session(), customer)
                                ? EditorMode::Edit
                                : EditorMode::View;
    // The prepare callback runs on the dialog before it is shown and copies each related tab's
    // caption from the centre to the editor; the centre pointer is the one taken above.
    m_host.showEditor(
        text(recordKindInfo(RecordKind::Customer).editor), mode, [this, centre](QDialog&) {
            // The editor registered itself with the data module when it was made.
            CustomerEditorView* editor = m_host.data().customerEditor();
            if (!centre || !editor)
                return;
            for (const TFrm_Data::RelatedTab& tab : TFrm_Data::relatedTabs())
                editor->setTabCaption(tab.editorTab, centre->tabCaption(tab.centreTab));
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
    // The deletion itself, with its own questions, is left to the TFrm_Del window.
    m_host.showModal(names::TFrm_Del);
}

void RecordCommands::batchReview(bool approve)
{
    const QString question = approve ? QStringLiteral("你确定要审核选中的客户吗？")
                                     : QStringLiteral("你确定要驳回选中的客户吗？");
    if (ui::messageBox(nullptr, QStringLiteral("提示"), question, QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    db::Dataset& cust = dataset(RecordKind::Customer);
    // A closed list ends the command after the question without any message.
    if (!cust.isOpen())
        return;

    db::Connection& conn = m_host.data().connection();
    CustomerCentreView* centre = m_host.data().centre();
    ui::DataGrid* grid = centre ? centre->customerGrid() : nullptr;
    try {
        // The selected customers, or the current one; no current customer is a failure, not a
        // review of nobody reported as a success.
        QList<qint64> codes;
        // Throwing here sends the command to the outer failure message instead of passing an empty
        // list on.
        const auto take = [&] {
            const QVariant code = cust.field(QStringLiteral("CustCode"));
            if (code.isNull())
                throw db::DbError(QStringLiteral("no current customer"));
            codes << code.toLongLong();
        };
        // With 全选 every customer of the list's selection, not only the rows read.
        const std::vector<qint64> selected =
            centre ? centre->selectedCodes() : std::vector<qint64>();
        // With no selection, the current row is the only customer reviewed.
        if (selected.empty())
            take();
        else
            codes = QList<qint64>(selected.begin(), selected.end());
        // Approving stores state 1 and rejecting stores state 3 for all codes at once.
        customers::setAuditStates(conn, codes, approve ? 1 : 3);
        ui::ShowMsg(approve ? QStringLiteral("批量审核成功!") : QStringLiteral("批量驳回成功!"),
                    ui::MsgInfo);

        // A failure while reopening is ignored, because the success message has already been
        // shown.
        try {
            cust.close();
            cust.open();
            if (centre)
                centre->reopenProjectList();
        } catch (const std::exception&) {
            // The lists are re-read by the next refresh; the review itself is stored.
        }
        // The grid pointer was taken before the reopen; its columns are rebuilt for the reopened
        // dataset.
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
