#include "client/customers/CustomerRelatedTabs.h"

#include "client/core/Domain.h"
#include "client/core/Helpers.h"
#include "client/core/Names.h"
#include "client/core/Pickers.h"
#include "client/core/RecordKinds.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "common/db/Dataset.h"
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
using F = ui::ColumnFormat;

struct Column
{
    const char* field;
    const char* title;
    F format = F::Plain;
};

} // namespace

// One tab: its kind (for the dataset, the tab name and the commands), caption, the right and
// module that show it, whether it is a service of exhibitors only, and its fixed columns (none:
// the configured columns of the contact grid).
struct CustomerRelatedTabs::Tab
{
    K kind;
    const char* caption;
    std::optional<Right> right = {}; // empty: always shown
    std::optional<Module> module = {};
    bool exhibitorOnly = false;
    bool deleteKey = false;
    std::vector<Column> columns = {};
};

namespace {

const std::vector<CustomerRelatedTabs::Tab>& tabs()
{
    static const std::vector<CustomerRelatedTabs::Tab> t = {
        {K::Contact, "联系人", Right::ContactsTab},
        {K::Schedule,
         "联 系",
         Right::ContactRecords,
         std::nullopt,
         false,
         false,
         {{"StartDate", "联系时间", F::Date},
          {"Subject", "联系主题"},
          {"Memo", "联系记录"},
          {"F_user", "我方人员"},
          {"Type", "联系方式"},
          {"Contact", "联系人"},
          {"AwokeDate", "提醒时间", F::Date}}},
        {K::Exhibit,
         "参 展",
         Right::BoothTab,
         Module::Booths,
         false,
         true,
         {{"F_ExhibitName", "展会名称"},
          {"F_ShowCode", "展位号"},
          {"F_Date", "签约日期", F::Date},
          {"F_RivalName", "同行公司名称"},
          {"F_Floor", "展馆"},
          {"F_Num", "展位个数"},
          {"F_Area", "面积"},
          {"F_Price1", "展位定价", F::Money},
          {"F_Price2", "成交总价", F::Money},
          {"F_ShowType", "展位类型"},
          {"F_Standard", "规格"},
          {"F_Board", "楣板名称"},
          {"F_Date1", "寄参展手册", F::Date},
          {"F_AdvKind", "广告类型"},
          {"F_AdvContent", "广告内容"},
          {"F_AdvPrice", "广告金额", F::Money}}},
        {K::HuiKan,
         "会 刊",
         Right::CatalogueTab,
         Module::Catalogue,
         true,
         true,
         {{"F_ExhibitName", "展会名称"},
          {"F_Name", "会刊名称"},
          {"F_BanMian", "版面"},
          {"F_Standard", "规格"},
          {"F_Price1", "定价", F::Money},
          {"F_Price2", "成交价", F::Money},
          {"F_Mem", "备注"}}},
        {K::Communion,
         "会 议",
         Right::MeetingTab,
         Module::Meetings,
         false,
         true,
         {{"F_ExhibitName", "展会名称"},
          {"F_Name", "会议名称"},
          {"F_Date", "日期", F::Date},
          {"F_Time1", "开始时间"},
          {"F_Time2", "结束时间"},
          {"F_Field", "场地"},
          {"F_Area", "面积"},
          {"F_Price1", "定价", F::Money},
          {"F_Price2", "成交价", F::Money},
          {"F_Num", "人数"},
          {"F_TalkMan", "主讲人"},
          {"F_Duty", "职务"},
          {"F_Topic", "演讲主题"},
          {"F_Mem", "备注"}}},
        {K::Person,
         "人 员",
         Right::StaffTab,
         Module::Staff,
         true,
         true,
         {{"F_ExhibitName", "展会名称"},
          {"F_Custcode", "客户编号"},
          {"F_Num", "人数"},
          {"F_Price1", "定价", F::Money},
          {"F_Price2", "成交价", F::Money},
          {"F_GivePrice", "优惠价", F::Money},
          {"F_TotalPrice", "人员总金额", F::Money},
          {"F_Mem", "备注"}}},
        {K::ExhibitTool,
         "展 具",
         Right::RentalTab,
         Module::Rental,
         true,
         true,
         {{"F_ExhibitName", "展会名称"},
          {"F_ToolCode", "展具代号"},
          {"F_ToolName", "展具名称"},
          {"F_Price1", "单价", F::Money},
          {"F_Num", "个数"},
          {"F_Price2", "总价", F::Money},
          {"F_Mem", "备注"}}},
        {K::Build,
         "搭 建",
         Right::BuildingTab,
         Module::Building,
         true,
         true,
         {{"F_ExhibitName", "展会名称"},
          {"F_BuildItem", "搭建项目"},
          {"F_BuildMemo", "搭建说明"},
          {"F_Price", "搭建费用", F::Money}}},
        {K::Hotel,
         "宾 馆",
         Right::HotelTab,
         Module::Hotel,
         true,
         true,
         {{"F_ExhibitName", "展会名称"},
          {"F_HotelName", "宾馆名称"},
          {"F_Address", "地址"},
          {"F_Date", "入住日期", F::Date},
          {"F_Date1", "离开日期", F::Date},
          {"F_Price1", "单价", F::Money},
          {"F_Num", "天数"},
          {"F_Price2", "总价", F::Money},
          {"F_Persons", "入住人员"},
          {"F_Rooms", "房间号"},
          {"F_Mem", "备注"}}},
        {K::Other,
         "其 它",
         Right::OtherFeesTab,
         Module::OtherFees,
         true,
         true,
         {{"F_ExhibitName", "展会名称"},
          {"F_SpendItem", "支出项目"},
          {"F_Price", "单价", F::Money},
          {"F_Num", "数量"},
          {"F_TotalPrice", "总额", F::Money},
          {"F_InputName", "录入人员"},
          {"F_Mem", "备注"}}},
        {K::Finance,
         "财 务",
         Right::FinanceTab,
         Module::Finance,
         true,
         true,
         {{"F_ExhibitName", "展会名称"},
          {"F_TotalPrice", "应收款", F::Money},
          {"F_Price1", "已到金额", F::Money},
          {"F_Num", "期数"},
          {"F_PayType", "付款方式"},
          {"F_Bank", "进帐银行"},
          {"F_Date1", "入帐日期", F::Date},
          {"F_QianShouRen", "签收人"},
          {"F_Price3", "余额", F::Money},
          {"F_Price2", "开票金额", F::Money},
          {"F_Date2", "开票日期", F::Date},
          {"F_FaPiaoCode", "发票号"},
          {"F_Mem", "备注"}}},
        {K::Event,
         "修 改",
         std::nullopt,
         std::nullopt,
         false,
         false,
         {{"F_User", "修改人"}, {"F_Date", "修改时间", F::DateTime}}},
        {K::BranchCompany,
         "分公司",
         std::nullopt,
         std::nullopt,
         false,
         false,
         {{"CustCode", "客户编号"},
          {"Company", "公司名称"},
          {"F_Project", "所属项目组"},
          {"Date", "加入时间", F::Date},
          {"CustType", "客户类型"},
          {"Category", "行业编码"},
          {"F_User", "业务员"}}},
    };
    return t;
}

QString tabName(K kind)
{
    return QString::fromLatin1(recordKindInfo(kind).tab.editorTab);
}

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
    connect(m_addBranch, &QAction::triggered, this, &CustomerRelatedTabs::addBranches);
    connect(m_removeBranch, &QAction::triggered, this, &CustomerRelatedTabs::removeBranch);

    const SessionContext& session = host.session();
    for (const Tab& tab : tabs()) {
        bool shown = !tab.right || session.right(*tab.right);
        if (tab.module && !session.module(*tab.module))
            shown = false;
        if (tab.exhibitorOnly && !exhibitorView)
            shown = false;
        buildTab(tab, shown);
    }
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
    db::Dataset& dataset = m_host.data().dataset(QString::fromLatin1(info.dataset));
    grid->setDataset(&dataset);
    grid->setReadOnly(true);
    m_grids.insert(name, grid);
    const int index = addTab(page, QString::fromUtf8(tab.caption));
    setTabVisible(index, shown);

    if (tab.columns.empty()) {
        try {
            ui::BuildGridColumns(*grid, dataset, QStringLiteral("Contact"),
                                 m_host.data().connection());
        } catch (const std::exception& e) {
            showError(e, this); // the tab stays, without columns
        }
    } else {
        for (const Column& c : tab.columns) {
            ui::GridColumn column;
            column.field = QString::fromLatin1(c.field);
            column.title = QString::fromUtf8(c.title);
            column.format = c.format;
            grid->addColumn(column);
        }
    }
    if (tab.kind == K::BranchCompany) {
        grid->setColumnFooter(0, ui::FooterKind::Text, QStringLiteral("记录总数："));
        grid->setColumnFooter(1, ui::FooterKind::Count);
    }
    if (tab.kind == K::Exhibit) {
        // A booth sold under a competitor's name.
        grid->setRowTextColor([](const db::Dataset& ds, int row) {
            const int field = ds.fieldIndex(QStringLiteral("F_IsRival"));
            if (field >= 0 && ds.valueAt(row, field).toInt() != 0)
                return QColor(Qt::red);
            return QColor();
        });
    }

    auto* menu = new QMenu(this);
    menu->setObjectName(name + QStringLiteral("_Menu"));
    if (info.hasCommands()) {
        QAction* edit = m_host.action(QString::fromLatin1(info.edit.name));
        for (const char* command : {info.add.name, info.edit.name, info.del.name})
            menu->addAction(m_host.action(QString::fromLatin1(command)));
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
        delete menu; // the modification log has no commands
    }
}

bool CustomerRelatedTabs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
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
    return i >= 0 ? tabText(i) : QString();
}

bool CustomerRelatedTabs::isTabShown(const QString& tabName) const
{
    const int i = indexOfTab(tabName);
    return i >= 0 && isTabVisible(i);
}

ui::DataGrid* CustomerRelatedTabs::grid(const QString& tabName) const
{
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
    const bool allowed =
        m_mode != EditorMode::View && customers::mayEditCustomer(m_host.session(), m_customer);
    m_addBranch->setEnabled(allowed);
    m_removeBranch->setEnabled(allowed);
}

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
        if (branches.isOpen())
            branches.requery();
        else
            branches.open();
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    const int n = branches.recordCount();
    setTabCaption(kFCust, n > 0 ? QStringLiteral("分公司[%1]").arg(n) : QStringLiteral("分公司"));
}

void CustomerRelatedTabs::addBranches()
{
    CustomerEditorView* editor = m_host.data().customerEditor();
    if (m_customer.code == 0 || (m_mode == EditorMode::Add && editor && editor->saveEnabled())) {
        ui::ShowMsg(QStringLiteral("请先保存客户资料，再新增分公司！"), ui::MsgWarning, this);
        return;
    }
    if (!branchChangeAllowed())
        return;
    try {
        m_host.windows().pickers().customer(
            m_host, {.branchParent = m_customer.code, .branchParentName = m_customer.company});
    } catch (const std::exception& e) {
        showError(e, this);
    }
    reopenBranches();
}

void CustomerRelatedTabs::removeBranch()
{
    if (!branchChangeAllowed())
        return;
    db::Dataset& branches = m_host.data().dataset(datasets::Qry_FCust);
    if (!branches.isOpen() || branches.isEmpty()) {
        ui::ShowMsg(QStringLiteral("没有分公司撤销！"), ui::MsgWarning, this);
        return;
    }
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
    reopenBranches();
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
