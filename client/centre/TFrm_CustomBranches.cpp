// The customer information centre's branch commands: 增加分公司, 撤消分公司 and opening a branch.
#include "client/centre/TFrm_Custom.h"

#include "client/centre/CentreQuickFindBar.h"
#include "client/centre/QuickFind.h"
#include "client/core/Helpers.h"
#include "client/core/Pickers.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/BranchStore.h"
#include "common/ui/DataGrid.h"
#include "common/ui/Ports.h"

namespace crm::client {

namespace {

// The branch commands change the parent: the same rule as the customer editor's, on the current
// row of the list. Refused with the reason.
bool mayChangeBranches(const SessionContext& session, const db::Dataset& list, QWidget* parent)
{
    // The reference is built from the current row of whichever list is passed: the customer code
    // and company name, plus the two user fields that mayEditCustomer checks against the session.
    const customers::CustomerRef customer{list.field(QStringLiteral("CustCode")).toLongLong(),
                                          list.fieldText(QStringLiteral("Company")),
                                          list.fieldText(QStringLiteral("F_User")),
                                          list.fieldText(QStringLiteral("F_User1"))};
    if (customers::mayEditCustomer(session, customer))
        return true;
    ui::ShowMsg(customers::branchesNotEditableMessage(), ui::MsgWarning, parent);
    return false;
}

} // namespace

void TFrm_Custom::unlinkCurrentBranch()
{
    // The branch grid may not exist yet. A closed or empty dataset is refused in the same way, so
    // the code below can read a current branch row.
    db::Dataset* branches = m_branchGrid ? m_branchGrid->dataset() : nullptr;
    if (!branches || !branches->isOpen() || branches->isEmpty()) {
        ui::ShowMsg(QStringLiteral("没有分公司撤销！"), ui::MsgWarning, this);
        return;
    }
    // Rights are checked on the parent, which is the current row of the main list, not on the
    // branch.
    if (!mayChangeBranches(m_host.session(), m_cust, this))
        return;
    if (ui::messageBox(this, QStringLiteral("提示"), QStringLiteral("你确定要撤销该分公司？"),
                       QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The parent's code is saved before the lists are reread, so the lambda can locate the same
    // customer again.
    const QVariant current = m_cust.field(QStringLiteral("CustCode"));
    try {
        const bool unlinked = customers::unlinkBranch(
            m_host.data().connection(), m_host.session(), current.toLongLong(),
            branches->field(QStringLiteral("CustCode")).toLongLong());
        // False means there was nothing left to unlink. The lists are still reread below so they
        // show what is stored now.
        if (!unlinked) {
            ui::ShowMsg(QStringLiteral("该分公司已被撤销或删除。"), ui::MsgWarning, this);
        }
        // The lambda captures the branch dataset pointer taken on entry. An error while reopening
        // it is shown, but the code after readMain still runs.
        readMain([this, current, branches] {
            rebuildCustomerColumns();
            m_cust.locate(QStringLiteral("CustCode"), current); // stays on the first row if gone
            try {
                branches->close();
                branches->open();
            } catch (const std::exception& e) {
                showError(e, this);
            }
        });
        // Success is reported only after the reread.
        if (unlinked)
            ui::ShowMsg(QStringLiteral("撤销分公司成功！"), ui::MsgInfo, this);
    } catch (const customers::BranchError& e) {
        ui::ShowMsg(e.message(), ui::MsgWarning, this);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::addBranches()
{
    if (!m_cust.isOpen() || m_cust.isEmpty()) {
        ui::messageBox(this, QStringLiteral("警示信息"), QStringLiteral("请选择母公司！"),
                       QMessageBox::Warning);
        return;
    }
    if (!mayChangeBranches(m_host.session(), m_cust, this))
        return;
    // The parent's code and name are taken before the picker opens. The main list is then located
    // back on that code, and the branch dataset is reopened if the grid has one.
    const qint64 parent = m_cust.field(QStringLiteral("CustCode")).toLongLong();
    const QString company = m_cust.field(QStringLiteral("Company")).toString();
    try {
        m_host.windows().pickers().customer(m_host,
                                            {.branchParent = parent, .branchParentName = company});
        m_cust.locate(QStringLiteral("CustCode"), parent);
        db::Dataset* branches = m_branchGrid ? m_branchGrid->dataset() : nullptr;
        if (branches) {
            branches->close();
            branches->open();
        }
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::openBranch()
{
    db::Dataset* branches = m_branchGrid ? m_branchGrid->dataset() : nullptr;
    if (!branches || !branches->isOpen() || branches->isEmpty())
        return;
    // The branch's code goes into the quick-find bar as a customer-code query. After the search,
    // the customer is opened only if the result list is not empty.
    const QString code = branches->field(QStringLiteral("CustCode")).toString();
    m_quickBar->setQuery(centre::kQuickFindCustCode, code);
    quickFind([this] {
        if (!m_cust.isEmpty())
            openCurrentCustomer();
    });
}

} // namespace crm::client
