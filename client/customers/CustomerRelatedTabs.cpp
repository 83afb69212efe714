/*
 * Builds the customer editor's tab strip from a fixed table, one page per entry, each holding a
 * read-only grid over a shared dataset of the data module. The constructor decides each tab's
 * visibility once. It also wires each tab's pop-up menu, double click and Delete key to the host's
 * record commands, while the branch tab gets two actions of its own. The editor then passes its
 * mode and customer through setMode and setCustomer, which keep those two actions enabled only
 * while editing is permitted. Adding or removing a branch reruns the branch dataset and rewrites
 * the branch tab's caption with its row count.
 */
#include "client/customers/CustomerRelatedTabs.h"

#include "client/core/Domain.h"
#include "client/core/Helpers.h"
#include "client/core/Names.h"
#include "client/core/Pickers.h"
#include "client/core/RecordKinds.h"
#include "client/core/RelatedColumns.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "common/db/Dataset.h"
#include "common/ui/CheckMarkDelegate.h"
#include "common/ui/DataGrid.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <initializer_list>
#include <vector>

namespace crm::client {

namespace {

using K = RecordKind;

} // namespace

// One tab: its kind (for the dataset, the tab name and the commands), caption, the right and
// module that show it, whether it is a service of exhibitors only, and its fixed columns (none:
// the configured columns of the contact grid).
struct CustomerRelatedTabs::Tab
{
    K kind;
    const char* caption;
    // When true, the Delete key in this tab's grid triggers the tab's delete command; this only
    // takes effect for kinds that have commands.
    bool deleteKey = false;
};

namespace {

const std::vector<CustomerRelatedTabs::Tab>& tabs()
{
    // The order here is the order of the tabs, and each page is named by its kind's editor tab
    // name, which every lookup by name relies on.
    static const std::vector<CustomerRelatedTabs::Tab> t = {
        {K::Contact, "联系人"},          {K::Schedule, "联 系"},        {K::Exhibit, "参 展", true},
        {K::HuiKan, "会 刊", true},      {K::Communion, "会 议", true}, {K::Person, "人 员", true},
        {K::ExhibitTool, "展 具", true}, {K::Build, "搭 建", true},     {K::Hotel, "宾 馆", true},
        {K::Other, "其 它", true},       {K::Finance, "财 务", true},   {K::Event, "修 改"},
        {K::BranchCompany, "分公司"},
    };
    return t;
}

QString tabName(K kind)
{
    return QString::fromLatin1(recordKindInfo(kind).tab.editorTab);
}

// The branch tab's page name, used by reopenBranches to find the tab whose caption it rewrites.
const QString kFCust = QStringLiteral("Tab_FCust");

} // namespace

CustomerRelatedTabs::CustomerRelatedTabs(WindowHost& host, bool exhibitorView, QWidget* parent)
    : QTabWidget(parent), m_host(host),
      m_addBranch(new QAction(QStringLiteral("增加分公司"), this)),
      m_removeBranch(new QAction(QStringLiteral("撤消分公司"), this))
{
    setObjectName(QStringLiteral("PageControl1"));
    setDocumentMode(true); // flat buttons
    // A caption carries its record count ("修改记录[10]"): never cut, the bar scrolls instead.
    tabBar()->setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    m_addBranch->setObjectName(QStringLiteral("N_AddFCust"));
    m_removeBranch->setObjectName(QStringLiteral("N_DelFCust"));
    // The actions are parented to this widget, so they live as long as the tab strip does.
    connect(m_addBranch, &QAction::triggered, this, &CustomerRelatedTabs::addBranches);
    connect(m_removeBranch, &QAction::triggered, this, &CustomerRelatedTabs::removeBranch);

    const SessionContext& session = host.session();
    for (const Tab& tab : tabs())
        buildTab(tab, relatedTabShown(tab.kind, session, exhibitorView));
    // The mode starts as View, so both branch actions start disabled until the editor calls
    // setMode.
    updateBranchCommands();
}

CustomerRelatedTabs::~CustomerRelatedTabs() = default;

void CustomerRelatedTabs::buildTab(const Tab& tab, bool shown)
{
    const RecordKindInfo& info = recordKindInfo(tab.kind);
    const QString name = tabName(tab.kind);
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new ui::DataGrid(page);
    grid->setObjectName(name + QStringLiteral("_Grid"));
    layout->addWidget(grid);
    // The grid shows the data module's own dataset rather than a copy, so reopening that dataset
    // elsewhere refreshes this grid.
    db::Dataset& dataset = m_host.data().dataset(QString::fromLatin1(info.dataset));
    grid->setDataset(&dataset);
    grid->setReadOnly(true);
    // Keyed by page name, so grid() and popupMenu() use the same names as the tab lookups.
    m_grids.insert(name, grid);
    const int index = addTab(page, QString::fromUtf8(tab.caption));
    setTabVisible(index, shown);

    const std::vector<ui::GridColumn> columns = relatedColumns(tab.kind, RelatedWindow::Editor);
    // No fixed columns for this kind: the grid takes the configured Contact columns read through
    // the connection.
    if (columns.empty()) {
        try {
            ui::BuildGridColumns(*grid, dataset, QStringLiteral("Contact"),
                                 m_host.data().connection());
            ui::showCheckMarks(*grid, QStringLiteral("Main")); // 主联系人: a mark or nothing
        } catch (const std::exception& e) {
            showError(e, this); // the tab stays, without columns
        }
    } else {
        for (const ui::GridColumn& column : columns)
            grid->addColumn(column);
    }
    // The branch grid's footer puts a label under column 0 and the row count under column 1.
    if (tab.kind == K::BranchCompany) {
        grid->setColumnFooter(0, ui::FooterKind::Text, QStringLiteral("记录总数："));
        grid->setColumnFooter(1, ui::FooterKind::Count);
    }
    if (tab.kind == K::Exhibit) {
        // A booth sold under a competitor's name.
        grid->setRowTextColor([](const db::Dataset& ds, int row) {
            // The field is looked up on every call, so a dataset without F_IsRival simply keeps
            // the default colour.
            const int field = ds.fieldIndex(QStringLiteral("F_IsRival"));
            if (field >= 0 && ds.valueAt(row, field).toInt() != 0)
                return QColor(Qt::red);
            // An invalid QColor leaves the row in the grid's normal text colour.
            return QColor();
        });
    }

    auto* menu = new QMenu(this);
    menu->setObjectName(name + QStringLiteral("_Menu"));
    if (info.hasCommands()) {
        QAction* edit = m_host.action(QString::fromLatin1(info.edit.name));
        // The menu holds the host's shared add, edit and delete actions, so enabling them
        // elsewhere also applies here.
        for (const char* command : {info.add.name, info.edit.name, info.del.name})
            menu->addAction(m_host.action(QString::fromLatin1(command)));
        // A double click only stands in for the edit command; a disabled command does nothing.
        connect(grid, &ui::DataGrid::rowDoubleClicked, this, [edit] {
            if (edit->isEnabled())
                edit->trigger();
        });
        if (tab.deleteKey) {
            m_deleteOnKey.insert(grid->view(), m_host.action(QString::fromLatin1(info.del.name)));
            grid->view()->installEventFilter(this);
        }
        grid->setContextMenu(menu);
        m_menus.insert(name, menu);
    } else if (tab.kind == K::BranchCompany) {
        menu->addAction(m_addBranch);
        menu->addAction(m_removeBranch);
        // A branch row opens that customer instead of an editor: the row's CustCode goes out
        // through openCustomer. Clicks with no open data, on an empty dataset or below the rows
        // are ignored.
        connect(grid, &ui::DataGrid::rowDoubleClicked, this, [this, grid](int row) {
            db::Dataset* ds = grid->dataset();
            if (!ds || !ds->isOpen() || ds->isEmpty() || row < 0)
                return;
            const qint64 code =
                ds->valueAt(row, ds->fieldIndex(QStringLiteral("CustCode"))).toLongLong();
            Q_EMIT openCustomer(code);
        });
        grid->setContextMenu(menu);
        m_menus.insert(name, menu);
    } else {
        // Without commands or branch actions the menu would be empty, so it is discarded and
        // popupMenu returns null for this tab.
        delete menu; // the modification log has no commands
    }
}

bool CustomerRelatedTabs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The Delete key in a mapped grid is consumed even when the command is disabled, so the
        // view never handles it itself. Keys in other views pass on.
        if (QAction* del = m_deleteOnKey.value(watched)) {
            if (del->isEnabled())
                del->trigger();
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

int CustomerRelatedTabs::indexOfTab(const QString& tabName) const
{
    // A tab is found by its page's object name, not by its caption, because captions change with
    // the record counts.
    for (int i = 0; i < count(); ++i)
        if (widget(i)->objectName() == tabName)
            return i;
    return -1;
}

void CustomerRelatedTabs::setTabCaption(const QString& tabName, const QString& caption)
{
    const int i = indexOfTab(tabName);
    if (i >= 0)
        setTabText(i, caption);
}

QString CustomerRelatedTabs::tabCaption(const QString& tabName) const
{
    const int i = indexOfTab(tabName);
    // An unknown name gives an empty caption rather than an error.
    return i >= 0 ? tabText(i) : QString();
}

bool CustomerRelatedTabs::isTabShown(const QString& tabName) const
{
    const int i = indexOfTab(tabName);
    // False both for an unknown name and for a tab hidden at construction.
    return i >= 0 && isTabVisible(i);
}

ui::DataGrid* CustomerRelatedTabs::grid(const QString& tabName) const
{
    // Null when no tab has that name.
    return m_grids.value(tabName);
}

QMenu* CustomerRelatedTabs::popupMenu(const QString& tabName) const
{
    return m_menus.value(tabName);
}

void CustomerRelatedTabs::setMode(EditorMode mode)
{
    m_mode = mode;
    updateBranchCommands();
}

void CustomerRelatedTabs::setCustomer(const customers::CustomerRef& customer)
{
    m_customer = customer;
    updateBranchCommands();
}

void CustomerRelatedTabs::updateBranchCommands()
{
    // Same rule as branchChangeAllowed, but silent: it only greys the actions.
    const bool allowed =
        m_mode != EditorMode::View && customers::mayEditCustomer(m_host.session(), m_customer);
    m_addBranch->setEnabled(allowed);
    m_removeBranch->setEnabled(allowed);
}

// The slots are public and can be called directly, so the rights are checked again here, and the
// user is told why a change is refused.
bool CustomerRelatedTabs::branchChangeAllowed()
{
    if (m_mode == EditorMode::View) {
        ui::ShowMsg(QStringLiteral("浏览状态下不能修改分公司！"), ui::MsgWarning, this);
        return false;
    }
    if (!customers::mayEditCustomer(m_host.session(), m_customer)) {
        ui::ShowMsg(customers::branchesNotEditableMessage(), ui::MsgWarning, this);
        return false;
    }
    return true;
}

void CustomerRelatedTabs::reopenBranches()
{
    db::Dataset& branches = m_host.data().dataset(datasets::Qry_FCust);
    try {
        // An open dataset is rerun in place. A closed one is opened. A failure is shown and leaves
        // the caption as it was.
        if (branches.isOpen())
            branches.requery();
        else
            branches.open();
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    const int n = branches.recordCount();
    // The count goes into the caption only when there are rows: three branches give "分公司[3]", none
    // gives the bare caption.
    setTabCaption(kFCust, n > 0 ? QStringLiteral("分公司[%1]").arg(n) : QStringLiteral("分公司"));
}

void CustomerRelatedTabs::addBranches()
{
    CustomerEditorView* editor = m_host.data().customerEditor();
    // A branch can only be linked to a customer that already has a code, and in add mode only once
    // its pending changes are saved.
    if (m_customer.code == 0 || (m_mode == EditorMode::Add && editor && editor->saveEnabled())) {
        ui::ShowMsg(QStringLiteral("请先保存客户资料，再新增分公司！"), ui::MsgWarning, this);
        return;
    }
    if (!branchChangeAllowed())
        return;
    try {
        // The picker receives this customer as the parent, so it does the linking itself; this
        // slot only refreshes afterwards.
        m_host.windows().pickers().customer(
            m_host, {.branchParent = m_customer.code, .branchParentName = m_customer.company});
    } catch (const std::exception& e) {
        showError(e, this);
    }
    // Reopened even after an error, so the tab shows whatever links were made before it.
    reopenBranches();
}

void CustomerRelatedTabs::removeBranch()
{
    if (!branchChangeAllowed())
        return;
    db::Dataset& branches = m_host.data().dataset(datasets::Qry_FCust);
    // The branch to remove is the dataset's current row, so there must be one.
    if (!branches.isOpen() || branches.isEmpty()) {
        ui::ShowMsg(QStringLiteral("没有分公司撤销！"), ui::MsgWarning, this);
        return;
    }
    // Cancel is the default button, so pressing Enter does not remove the branch.
    if (ui::messageBox(this, QStringLiteral("提示"), QStringLiteral("你确定要撤销该分公司？"),
                       QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel,
                       QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const qint64 branch = branches.field(QStringLiteral("CustCode")).toLongLong();
    bool unlinked = false;
    try {
        unlinked = customers::unlinkBranch(m_host.data().connection(), m_host.session(),
                                           m_customer.code, branch);
    } catch (const customers::BranchError& e) {
        ui::ShowMsg(e.message(), ui::MsgWarning, this);
        return;
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    // Refreshed before the outcome is checked, so the list matches the database whether or not
    // this call removed the link.
    reopenBranches();
    // False means the link was already gone when the unlink ran, so nothing was changed here.
    if (!unlinked) {
        ui::ShowMsg(QStringLiteral("该公司已不是本客户的分公司！"), ui::MsgWarning, this);
        return;
    }
    db::Dataset& customers = m_host.data().dataset(datasets::Qry_Cust);
    try {
        if (customers.isOpen())
            customers.requery(); // keeps its row; a list that cannot be read shows it later
    } catch (const std::exception&) {
    }
    ui::ShowMsg(QStringLiteral("撤销分公司成功！"), ui::MsgInfo, this);
}

} // namespace crm::client
