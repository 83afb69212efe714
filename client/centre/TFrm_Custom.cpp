#include "client/centre/TFrm_Custom.h"

#include "client/centre/CentreTrees.h"
#include "client/centre/CustomerListComposer.h"
#include "client/centre/QuickFind.h"
#include "client/core/Helpers.h"
#include "client/core/Names.h"
#include "client/core/RecordKinds.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/BranchStore.h"
#include "common/Clock.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Ports.h"
#include "common/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace crm::client {

namespace centre {

namespace {

QString codeList(const std::vector<qint64>& codes)
{
    QStringList parts;
    for (const qint64 c : codes)
        parts << sql::q(QString::number(c));
    return parts.join(QLatin1Char(','));
}

int count(db::Connection& conn, const QString& where)
{
    return conn.scalar(QStringLiteral("select count(*) from T_CltStow where ") + where).toInt();
}

} // namespace

int removeFromFavourites(db::Connection& conn, const std::vector<qint64>& custCodes,
                         const QString& folder, const QString& user)
{
    if (custCodes.empty() || folder.isEmpty())
        return 0;
    const QString where = QStringLiteral("F_CltCode in (%1) and F_Stow=%2 and F_User=%3")
                              .arg(codeList(custCodes), sql::q(folder), sql::q(user));
    db::Transaction transaction(conn);
    const int n = count(conn, where);
    conn.exec(QStringLiteral("delete from T_CltStow where ") + where);
    transaction.commit();
    return n;
}

int emptyFavourites(db::Connection& conn, const QString& folder, const QString& user)
{
    if (folder.isEmpty())
        return 0;
    const QString where =
        QStringLiteral("F_Stow=%1 and F_User=%2").arg(sql::q(folder), sql::q(user));
    db::Transaction transaction(conn);
    const int n = count(conn, where);
    conn.exec(QStringLiteral("delete from T_CltStow where ") + where);
    transaction.commit();
    return n;
}

} // namespace centre

namespace {

const QString kAllTypes = QStringLiteral("--所有类型--");

// The grid and fixed columns of each related tab ("field title" pairs, empty: built from the
// column configuration); the data module's tab names tie them to its datasets.
struct TabGrid
{
    const char* tab;
    const char* grid;
    const char* columns;
    int frozen;
};

const TabGrid kTabGrids[] = {
    {"Tab_Contact", "Grid_Contact", "", 0},
    {"Tab_Schedule", "Grid_Sch1",
     "StartDate 联系时间|Subject 联系主题|Memo 联系记录|F_user 我方人员|Type 联系方式|"
     "Contact 联系人|AwokeDate 提醒时间",
     0},
    {"Tab_Exhibit", "DBGridEh2",
     "F_ExhibitName 展会名称|F_ShowCode 展位号|F_Date 签约日期|F_RivalName 同行公司名称|"
     "F_Floor 展馆|F_Num 展位个数|F_Area 面积|F_Price1 展位定价|F_Price2 成交总价|"
     "F_ShowType 展位类型|F_Standard 规格|F_Board 楣板名称|F_Date1 寄参展手册|"
     "F_AdvKind 广告类型|F_AdvContent 广告内容|F_AdvPrice 广告金额",
     2},
    {"Tab_HuiKan", "DBGridEh3",
     "F_ExhibitName 展会名称|F_Name 会刊名称|F_BanMian 版面|F_Standard 规格|F_Price1 定价|"
     "F_Price2 成交价",
     2},
    {"Tab_Person", "DBGridEh10",
     "F_ExhibitName 展会名称|F_Custcode 客户编号|F_Num 人数|F_Price1 定价|F_Price2 成交价|"
     "F_GivePrice 优惠价|F_TotalPrice 人员总金额",
     2},
    {"Tab_Communion", "DBGridEh4",
     "F_ExhibitName 展会名称|F_Name 交流会名称|F_Date 日期|F_Time1 开始时间|F_Time2 结束时间|"
     "F_Field 场地|F_Area 面积|F_Price1 定价|F_Price2 成交价|F_Num 人数|F_TalkMan 主讲人|"
     "F_Duty 职务|F_Topic 演讲主题",
     2},
    {"Tab_ExhibitTool", "DBGridEh5",
     "F_ExhibitName 展会名称|F_ToolCode 展具代号|F_ToolName 展具名称|F_Price1 单价|F_Num 个数|"
     "F_Price2 总价",
     2},
    {"Tab_Build", "DBGridEh11", "F_ExhibitName 展会名称|F_BuildItem 搭建项目|F_Price 搭建费用", 2},
    {"Tab_Other", "DBGridEh12",
     "F_ExhibitName 展会名称|F_SpendItem 支出项目|F_Price 单价|F_Num 数量|F_TotalPrice 总额|"
     "F_InputName 录入人员",
     2},
    {"Tab_Hotel", "DBGridEh6",
     "F_ExhibitName 展会名称|F_HotelName 宾馆名称|F_Address 地址|F_Date 入住日期|"
     "F_Date1 离开日期|F_Price1 单价|F_Num 天数|F_Price2 总价|F_Persons 入住人员|F_Rooms 房间号",
     2},
    {"Tab_Finance", "DBGridEh7",
     "F_ExhibitName 展会名称|F_TotalPrice 应收款|F_Price1 已到金额|F_Num 期数|"
     "F_PayType 付款方式|F_Bank 进帐银行|F_Date1 入帐日期|F_Price3 余额|F_QianShouRen 签收人|"
     "F_Price2 开票金额|F_Date2 开票日期|F_FaPiaoCode 发票号",
     2},
    {"Tab_Event", "DBGridEh8", "F_User 修改人|F_Date 修改时间", 0},
    {"Tab_Fcust", "DBGridEh9",
     "CustCode 客户编号|Company 公司名称|F_Project 所属项目组|Date 加入时间|CustType 客户类型|"
     "Category 行业编码|F_User 业务员",
     0},
};

void addColumns(ui::DataGrid& grid, const QString& columns, bool sortable)
{
    for (const QString& pair : columns.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        ui::GridColumn c;
        c.field = pair.section(QLatin1Char(' '), 0, 0);
        c.title = pair.section(QLatin1Char(' '), 1);
        c.titleButton = sortable;
        grid.addColumn(c);
    }
}

// Runs a function for one key pressed in the watched widget, and swallows the key.
class KeyFilter : public QObject
{
public:
    KeyFilter(int key, std::function<void()> run, QObject* parent)
        : QObject(parent), m_key(key), m_run(std::move(run))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_key &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            m_run();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_key;
    std::function<void()> m_run;
};

// Draws the release-days cell in the window's warning colour.
class ReleaseDaysDelegate : public QStyledItemDelegate
{
public:
    ReleaseDaysDelegate(TFrm_Custom& window, QObject* parent)
        : QStyledItemDelegate(parent), m_window(window)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const ui::DataGrid* grid = m_window.customerGrid();
        if (index.column() != grid->columnOfField(QStringLiteral("F_ReleaseDays")))
            return;
        const QColor c = m_window.releaseDaysColor(index.row());
        if (c.isValid())
            option->palette.setColor(QPalette::Text, c);
    }

private:
    TFrm_Custom& m_window;
};

} // namespace

TFrm_Custom::TFrm_Custom(WindowHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_cust(host.data().dataset(QStringLiteral("Qry_Cust"))),
      m_projectList(&host.data().connection())
{
    setObjectName(QStringLiteral("Frm_Custom"));
    setWindowTitle(QStringLiteral("客户信息"));
    setWindowState(Qt::WindowMaximized); // the working surface fills the frame
    m_projectList.setObjectName(QStringLiteral("Qry_Cust"));
    buildLayout();
    buildRelatedTabs();
    buildMenus();
    fillCustomerTypes();
    applyRightsToTabs();
    m_host.data().setCentre(this);
    try {
        const QVariant days = m_host.data().connection().scalar(
            QStringLiteral("select max(F_ReleaseWarnDays) from Info"));
        if (!days.isNull())
            m_releaseWarnDays = days.toInt();
    } catch (const std::exception& e) {
        showError(e, this);
    }
    if (m_host.session().onlyManagesExhibition) {
        // The exhibition browser: no top bar, the text filter instead of the filter bar.
        m_topBar->hide();
        m_filterBar->hide();
        m_stringBar->show();
    }

    // The detail lists take their statements from the data module; they are opened here so
    // that the first current customer fills the tabs.
    for (const RecordKindInfo& k : recordKinds()) {
        if (!k.isDetail() || !k.tab.centreTab)
            continue;
        db::Dataset& ds = m_host.data().dataset(QLatin1String(k.dataset));
        if (!k.tab.openOnScroll && !ds.isOpen()) {
            try {
                ds.open();
            } catch (const std::exception& e) {
                showError(e, this);
            }
        }
    }
    connect(&m_cust, &db::Dataset::afterOpen, this, &TFrm_Custom::updateStatus);
    connect(&m_cust, &db::Dataset::afterRefresh, this, &TFrm_Custom::updateStatus);
    // A customer the editor added is appended to the list without a new query.
    connect(&m_cust, &db::Dataset::rowInserted, this, [this](int) { updateStatus(); });
    try {
        m_trees->buildTrees();
        showRoot();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::rebuildGroupTree()
{
    m_trees->rebuildGroupTree();
}

TFrm_Custom::~TFrm_Custom()
{
    if (m_host.data().centre() == this)
        m_host.data().setCentre(nullptr);
    try {
        m_cust.setFilter(QString());
    } catch (const std::exception&) {
    }
    if (auto* panels = dynamic_cast<StatusPanels*>(m_host.hostWidget())) {
        panels->setPanelText(1, QString());
        panels->setPanelText(2, QString());
    }
}

void TFrm_Custom::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildTopBar());
    m_split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(m_split, 1);

    // Panel6: the navigation trees; their double clicks hand over the lists, and the
    // favourites tree the folder whose members the favourites commands act on.
    m_treePane = new QWidget(m_split);
    m_treePane->setObjectName(QStringLiteral("Panel6"));
    auto* treeLayout = new QVBoxLayout(m_treePane);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    m_trees = new centre::CentreTrees(m_host, m_treePane);
    treeLayout->addWidget(m_trees);
    connect(m_trees, &centre::CentreTrees::listsRequested, this,
            [this](const QString& mainSql, const QString& projectSql) {
                try {
                    showCustomerLists(mainSql,
                                      projectSql.isEmpty() ? m_projectPage.statement : projectSql);
                } catch (const std::exception& e) {
                    showError(e, this);
                }
            });
    connect(m_trees, &centre::CentreTrees::folderOpened, this, &TFrm_Custom::setFavouritesFolder);
    connect(m_trees, &centre::CentreTrees::favouritesShownChanged, this, [this](bool shown) {
        if (!shown)
            setFavouritesFolder(QString());
    });
    m_split->addWidget(m_treePane);

    auto* right = new QSplitter(Qt::Vertical, m_split);
    m_split->addWidget(right);
    m_split->setSizes({kTreePaneWidth, 800});

    m_pageCust = new QTabWidget(right);
    m_pageCust->setObjectName(QStringLiteral("Page_Cust"));
    auto* mine = new QWidget;
    auto* mineLayout = new QVBoxLayout(mine);
    mineLayout->setContentsMargins(0, 0, 0, 0);

    auto* filter = new QWidget(mine);
    filter->setObjectName(QStringLiteral("Panel_Filter"));
    auto* filterLayout = new QHBoxLayout(filter);
    filterLayout->setContentsMargins(4, 2, 4, 2);
    const auto radios = [&](const QString& name, const QStringList& items) {
        auto* group = new QButtonGroup(this);
        group->setObjectName(name);
        auto* box = new QWidget(filter);
        box->setObjectName(name + QStringLiteral("_Box"));
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < items.size(); ++i) {
            auto* r = new QRadioButton(items[i], box);
            r->setObjectName(name + QStringLiteral("_") + QString::number(i));
            group->addButton(r, i);
            l->addWidget(r);
        }
        group->button(0)->setChecked(true);
        filterLayout->addWidget(box);
        return group;
    };
    m_ownerGroup = radios(QStringLiteral("RadioGroup2"),
                          {QStringLiteral("所有"), QStringLiteral("个人"), QStringLiteral("共享")});
    filterLayout->addSpacing(12);
    m_reviewGroup =
        radios(QStringLiteral("RadioGroup1"), {QStringLiteral("所有"), QStringLiteral("已审核"),
                                               QStringLiteral("未审核"), QStringLiteral("驳回")});
    filterLayout->addSpacing(12);
    filterLayout->addWidget(new QLabel(QStringLiteral("客户类型"), filter));
    m_custType = new QComboBox(filter);
    m_custType->setObjectName(QStringLiteral("Combo_Custtype"));
    m_custType->setMinimumWidth(120);
    filterLayout->addWidget(m_custType);
    m_selectAll = new QCheckBox(QStringLiteral("全选"), filter);
    m_selectAll->setObjectName(QStringLiteral("Check_SelectAll"));
    filterLayout->addWidget(m_selectAll);
    filterLayout->addStretch();
    mineLayout->addWidget(filter);
    m_filterBar = filter;
    mineLayout->addWidget(buildStringFilter(mine));

    m_grid = new ui::DataGrid(mine);
    m_grid->setObjectName(QStringLiteral("Grid_Cust"));
    m_grid->setDataset(&m_cust);
    m_grid->setRowTextColor([this](const db::Dataset&, int row) { return rowColor(row); });
    m_grid->view()->setItemDelegate(new ReleaseDaysDelegate(*this, m_grid));
    mineLayout->addWidget(m_grid);
    m_pageCust->addTab(mine, QStringLiteral("我的客户"));

    m_projectGrid = new ui::DataGrid;
    m_projectGrid->setObjectName(QStringLiteral("DBGridEh1"));
    m_projectGrid->setDataset(&m_projectList);
    addColumns(*m_projectGrid,
               QStringLiteral("CustCode 客户编号|Company 公司名称|F_Project 所属项目组|"
                              "Date 加入时间|F_date1 修改时间|F_User 业务员|CustType 客户类型|"
                              "Category 分组编码"),
               false);
    m_projectGrid->setColumnFooter(0, ui::FooterKind::Text, QStringLiteral("记录总数："));
    m_projectGrid->setColumnFooter(1, ui::FooterKind::Count);
    m_projectGrid->setRowTextColor([](const db::Dataset& ds, int row) {
        const int flag = ds.valueAt(row, ds.fieldIndex(QStringLiteral("F_Flag"))).toInt();
        return flag == 3 ? QColor(Qt::red) : flag == 2 ? QColor(255, 128, 0) : QColor();
    });
    m_pageCust->addTab(m_projectGrid, QStringLiteral("项目组客户"));

    m_pageContact = new QTabWidget(right);
    m_pageContact->setObjectName(QStringLiteral("Page_Contact"));
    right->addWidget(m_pageCust);
    right->addWidget(m_pageContact);
    right->setSizes({400, 220});
    // The related records belong to 我的客户 only.
    connect(m_pageCust, &QTabWidget::currentChanged, this,
            [this](int index) { m_pageContact->setVisible(index == 0); });

    connect(m_ownerGroup, &QButtonGroup::idClicked, this, [this] { filterChosen(0); });
    connect(m_reviewGroup, &QButtonGroup::idClicked, this, [this] { filterChosen(1); });
    connect(m_custType, &QComboBox::currentIndexChanged, this, [this] { filterChosen(2); });
    connect(m_selectAll, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_grid->selectAll();
        else
            m_grid->clearSelection();
        updateStatus();
    });
    connect(m_grid, &ui::DataGrid::selectionChanged, this, &TFrm_Custom::updateStatus);
    connect(m_grid, &ui::DataGrid::rowDoubleClicked, this, &TFrm_Custom::openCurrentCustomer);
    addDeleteKey(m_grid, QLatin1String(names::DelCust));
    connect(m_grid, &ui::DataGrid::sortMarkersChanged, this, &TFrm_Custom::sortMainList);
    connect(m_grid, &ui::DataGrid::entered, this, [this] {
        m_host.retargetToolBar(RecordKind::Customer);
        updateStatus();
    });
}

void TFrm_Custom::buildRelatedTabs()
{
    for (const TabGrid& t : kTabGrids) {
        const RecordKindInfo* kind = nullptr;
        for (const RecordKindInfo& k : recordKinds())
            if (k.tab.centreTab && QLatin1String(k.tab.centreTab) == QLatin1String(t.tab))
                kind = &k;
        if (!kind)
            continue;
        auto* grid = new ui::DataGrid;
        grid->setObjectName(QLatin1String(t.grid));
        grid->setDataset(&m_host.data().dataset(QLatin1String(kind->dataset)));
        addColumns(*grid, QString::fromUtf8(t.columns), true);
        grid->setFrozenColumnCount(t.frozen);
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(t.tab));
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(grid);
        m_pageContact->addTab(page, QString::fromUtf8(kind->tab.label));
        m_captions[QLatin1String(t.tab)] = QString::fromUtf8(kind->tab.label);
        const RecordKind rk = kind->kind;
        const RecordKindInfo* info = kind;
        connect(grid, &ui::DataGrid::sortMarkersChanged, this, [grid] {
            if (db::Dataset* ds = grid->dataset())
                ui::ApplyGridSort(*grid, *ds);
        });
        if (info->hasCommands()) {
            connect(grid, &ui::DataGrid::entered, this, [this, rk] { m_host.retargetToolBar(rk); });
            connect(grid, &ui::DataGrid::rowDoubleClicked, this,
                    [this, info] { runHostAction(QLatin1String(info->edit.name)); });
            if (info->del.name)
                addDeleteKey(grid, QLatin1String(info->del.name));
            auto* menu = new QMenu(grid);
            for (const RecordCommandName* c : {&info->add, &info->edit, &info->del})
                if (QAction* a = c->name ? hostAction(QLatin1String(c->name)) : nullptr)
                    menu->addAction(a);
            if (rk == RecordKind::Schedule) {
                menu->addSeparator();
                QAction* again = menu->addAction(QStringLiteral("刷新"));
                again->setObjectName(QStringLiteral("N_RefreshSchedule"));
                connect(again, &QAction::triggered, this, [this, grid] {
                    try {
                        grid->dataset()->close();
                        grid->dataset()->open();
                    } catch (const std::exception& e) {
                        showError(e, this);
                    }
                });
            }
            grid->setContextMenu(menu);
        }
        if (rk == RecordKind::Contact)
            m_contactGrid = grid;
        if (rk == RecordKind::BranchCompany) {
            m_branchGrid = grid;
            grid->setColumnFooter(0, ui::FooterKind::Text, QStringLiteral("记录总数："));
            grid->setColumnFooter(1, ui::FooterKind::Count);
            auto* menu = new QMenu(grid);
            auto* link = menu->addAction(QStringLiteral("增加分公司"));
            link->setObjectName(QStringLiteral("N_AddFCust"));
            connect(link, &QAction::triggered, this, &TFrm_Custom::addBranches);
            connect(grid, &ui::DataGrid::rowDoubleClicked, this, &TFrm_Custom::openBranch);
            auto* unlink = menu->addAction(QStringLiteral("撤消分公司"));
            unlink->setObjectName(QStringLiteral("N_DelFCust"));
            connect(unlink, &QAction::triggered, this, &TFrm_Custom::unlinkCurrentBranch);
            grid->setContextMenu(menu);
        }
    }
}

QAction* TFrm_Custom::hostAction(const QString& name) const
{
    try {
        return m_host.action(name);
    } catch (const std::out_of_range&) {
        return nullptr; // a command the frame does not have
    }
}

void TFrm_Custom::addDeleteKey(ui::DataGrid* grid, const QString& actionName)
{
    // The Delete key runs the record kind's delete command, when the user may run it.
    grid->view()->installEventFilter(new KeyFilter(
        Qt::Key_Delete, [this, actionName] { runHostAction(actionName); }, grid));
}

void TFrm_Custom::runHostAction(const QString& name)
{
    if (QAction* a = hostAction(name); a && a->isEnabled())
        a->trigger();
}

void TFrm_Custom::buildMenus()
{
    m_custMenu = new QMenu(this);
    m_custMenu->setObjectName(QStringLiteral("PopupMenu2"));
    const auto add = [this](QMenu* menu, const char* name) {
        if (QAction* a = hostAction(QLatin1String(name)))
            menu->addAction(a);
    };
    for (const char* n : {names::AddCust, names::EditCust, names::DelCust})
        add(m_custMenu, n);
    m_custMenu->addSeparator();
    add(m_custMenu, names::SearchCust);
    QAction* refresh = m_custMenu->addAction(QStringLiteral("刷新"));
    refresh->setShortcut(Qt::Key_F5);
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(refresh);
    connect(refresh, &QAction::triggered, this, [this] {
        try {
            refreshMain();
        } catch (const std::exception& e) {
            showError(e, this);
        }
    });
    m_custMenu->addSeparator();
    QMenu* preview = m_custMenu->addMenu(QStringLiteral("打印预览"));
    for (const char* n : {names::PreviewCustBasic, names::PreviewCustBar, names::PreviewCustEnv})
        add(preview, n);
    add(m_custMenu, names::A_Fax);
    m_custMenu->addSeparator();
    for (const char* n : {names::ExportEmail, names::ExportCustCSV, names::A_HuiKan})
        add(m_custMenu, n);
    m_custMenu->addSeparator();
    add(m_custMenu, names::A_Stow);
    m_removeStow = m_custMenu->addAction(QStringLiteral("客户撤出收藏夹"));
    m_removeStow->setObjectName(QStringLiteral("N_OutStow"));
    connect(m_removeStow, &QAction::triggered, this, &TFrm_Custom::removeSelectedFromFavourites);
    m_emptyStow = m_custMenu->addAction(QStringLiteral("清空收藏夹"));
    m_emptyStow->setObjectName(QStringLiteral("N_ClearStow"));
    connect(m_emptyStow, &QAction::triggered, this, &TFrm_Custom::emptyFavouritesFolder);
    m_custMenu->addSeparator();
    for (const char* n : {names::Remove, names::A_GXiang})
        add(m_custMenu, n);
    QMenu* batch = m_custMenu->addMenu(QStringLiteral("批量操作"));
    for (const char* n : {names::BatchEdit, names::A_SHe, names::A_SH1})
        add(batch, n);
    m_custMenu->addSeparator();
    for (const char* n : {names::ShowGridCust, names::SaveToGridCust})
        add(m_custMenu, n);
    m_grid->setContextMenu(m_custMenu);
    setFavouritesFolder(QString());

    if (m_contactGrid) {
        QMenu* menu = new QMenu(m_contactGrid);
        menu->setObjectName(QStringLiteral("PopupMenu3"));
        for (const char* n : {names::AddContact, names::EditContact, names::DelContact})
            add(menu, n);
        menu->addSeparator();
        QAction* again = menu->addAction(QStringLiteral("刷新"));
        connect(again, &QAction::triggered, this, [this] {
            db::Dataset& ds = m_host.data().dataset(QStringLiteral("Qry_Contact"));
            try {
                ds.close();
                ds.open();
                ui::BuildGridColumns(*m_contactGrid, ds, QStringLiteral("Contact"),
                                     m_host.data().connection());
            } catch (const std::exception& e) {
                showError(e, this);
            }
        });
        menu->addSeparator();
        add(menu, names::ExportContactCSV);
        menu->addSeparator();
        for (const char* n : {names::ShowGridContact, names::SaveToGridContact})
            add(menu, n);
        m_contactGrid->setContextMenu(menu);
    }
}

void TFrm_Custom::fillCustomerTypes()
{
    m_resetting = true;
    m_custType->clear();
    try {
        QSqlQuery q =
            m_host.data().connection().query(QStringLiteral("select * from type order by id"));
        while (q.next())
            m_custType->addItem(q.value(1).toString());
    } catch (const std::exception& e) {
        showError(e, this);
    }
    m_custType->addItem(kAllTypes);
    m_custType->setCurrentIndex(-1);
    m_resetting = false;
}

void TFrm_Custom::rebuildCustomerColumns()
{
    db::Connection& conn = m_host.data().connection();
    try {
        ui::BuildGridColumns(*m_grid, m_cust, QStringLiteral("Custom"), conn);
        if (m_grid->columnOfField(QStringLiteral("F_ReleaseDays")) < 0) {
            ui::GridColumn c;
            c.field = QStringLiteral("F_ReleaseDays");
            c.title = QStringLiteral("距释放天数");
            c.titleButton = true;
            c.nullsLast = true; // customers never released follow those that will be
            m_grid->addColumn(c);
        }
        // New columns bring their stored sort markers, or none: the list follows them.
        syncMainOrder();
        if (m_contactGrid)
            ui::BuildGridColumns(*m_contactGrid,
                                 m_host.data().dataset(QStringLiteral("Qry_Contact")),
                                 QStringLiteral("Contact"), conn);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::openList(db::Dataset& list, PagedList& page, const QString& sql)
{
    page.statement = sql.trimmed();
    readPage(list, page);
}

void TFrm_Custom::readPage(db::Dataset& list, PagedList& page)
{
    const QString& text = page.statement;
    list.close();
    list.setSql(page.order.isEmpty()
                    ? text + QStringLiteral(" limit %1").arg(kPageRows)
                    : centre::CustomerListComposer::reordered(text, page.order, kPageRows));
    list.open();
    page.capped = false;
    if (list.recordCount() >= kPageRows) {
        // Whether the selection goes on past the page: one row looked up, none read.
        page.capped = !m_host.data()
                           .connection()
                           .scalar(QStringLiteral("select 1 from (%1) t limit 1 offset %2")
                                       .arg(text, QString::number(kPageRows)))
                           .isNull();
    }
}

void TFrm_Custom::sortMainList()
{
    try {
        syncMainOrder();
    } catch (const std::exception& e) {
        showError(e, this);
    }
    updateStatus();
}

void TFrm_Custom::syncMainOrder()
{
    ui::ApplyGridSort(*m_grid, m_cust); // the page on the screen; refuses unknown fields
    const QString order = ui::GridSortOrder(*m_grid);
    if (order == m_mainPage.order)
        return;
    m_mainPage.order = order;
    // Sorted on the screen only, a page would show its own first rows, not the selection's:
    // the database sorts the whole selection and the page is read again.
    if (m_mainPage.capped)
        readPage(m_cust, m_mainPage);
}

void TFrm_Custom::showCustomerLists(const QString& mainSql, const QString& projectSql)
{
    openList(m_cust, m_mainPage, mainSql);
    openList(m_projectList, m_projectPage, projectSql);
    m_grid->clearSelection();
    updateStatus();
}

void TFrm_Custom::showRoot()
{
    const centre::CustomerListComposer composer(m_host.session(), Clock::instance().today());
    showCustomerLists(composer.root(centre::CustomerList::Main),
                      composer.root(centre::CustomerList::Project));
    rebuildCustomerColumns();
}

void TFrm_Custom::refreshMain()
{
    readPage(m_cust, m_mainPage);
    rebuildCustomerColumns();
    updateStatus();
}

void TFrm_Custom::reopenProjectList()
{
    try {
        m_projectList.close();
        m_projectList.open();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

int TFrm_Custom::selectedCount() const
{
    return m_grid->selectedCount();
}

void TFrm_Custom::setTabCaption(const QString& tabName, const QString& caption)
{
    m_captions[tabName] = caption;
    for (int i = 0; i < m_pageContact->count(); ++i)
        if (m_pageContact->widget(i)->objectName() == tabName)
            m_pageContact->setTabText(i, caption);
}

QString TFrm_Custom::tabCaption(const QString& tabName) const
{
    return m_captions.value(tabName);
}

QString TFrm_Custom::filterExpression() const
{
    const QString user = sql::q(m_host.session().userName);
    switch (m_ownerGroup->checkedId()) {
    case 1:
        return QStringLiteral("(F_User=%1)").arg(user);
    case 2:
        return QStringLiteral("(F_User<>%1) and (F_User1<>'')").arg(user);
    default:
        break;
    }
    if (const int review = m_reviewGroup->checkedId(); review > 0)
        return QStringLiteral("(F_Flag=%1)").arg(review);
    const QString type = m_custType->currentText();
    if (!type.isEmpty() && type != kAllTypes)
        return QStringLiteral("(CustType=%1)").arg(sql::q(type));
    return QString();
}

void TFrm_Custom::filterChosen(int which)
{
    if (m_resetting)
        return;
    // The three filters exclude each other: a choice in one resets the others.
    m_resetting = true;
    if (which != 0 && (which == 2 || m_reviewGroup->checkedId() > 0))
        m_ownerGroup->button(0)->setChecked(true);
    if (which != 1 && (which == 2 || m_ownerGroup->checkedId() > 0))
        m_reviewGroup->button(0)->setChecked(true);
    if (which != 2)
        m_custType->setCurrentIndex(-1);
    m_resetting = false;
    applyFilter();
}

void TFrm_Custom::applyFilter()
{
    try {
        m_cust.setFilter(filterExpression());
    } catch (const std::exception& e) {
        showError(e, this);
    }
    m_grid->clearSelection();
    updateStatus();
}

void TFrm_Custom::updateStatus()
{
    auto* panels = dynamic_cast<StatusPanels*>(m_host.hostWidget());
    if (!panels)
        return;
    QString text = QStringLiteral("当前共有 %1 条客户记录").arg(m_cust.recordCount());
    if (m_mainPage.capped)
        text += QStringLiteral("（只显示前 %1 条，还有更多记录，请用查询缩小范围）").arg(kPageRows);
    panels->setPanelText(1, text);
    panels->setPanelText(2, QStringLiteral("当前选中 %1 条记录").arg(selectedCount()));
}

QColor TFrm_Custom::rowColor(int row) const
{
    const auto text = [&](const char* f) {
        const int i = m_cust.fieldIndex(QLatin1String(f));
        return i < 0 ? QString() : m_cust.textAt(row, i).trimmed();
    };
    QColor c;
    if (!text("F_User1").isEmpty())
        c = text("F_User") == m_host.session().userName ? QColor(Qt::magenta)
                                                        : QColor(Qt::darkGreen);
    const QString flag = text("F_Flag");
    if (flag == QLatin1String("3"))
        c = QColor(Qt::red);
    else if (flag.isEmpty() || flag == QLatin1String("0") || flag == QLatin1String("2"))
        c = QColor(255, 128, 0);
    return c;
}

QColor TFrm_Custom::releaseDaysColor(int row) const
{
    const int i = m_cust.fieldIndex(QStringLiteral("F_ReleaseDays"));
    if (i < 0 || row < 0 || row >= m_cust.recordCount() || m_cust.isNullAt(row, i))
        return {};
    return m_cust.valueAt(row, i).toInt() <= m_releaseWarnDays ? QColor(Qt::red) : QColor();
}

void TFrm_Custom::setFavouritesFolder(const QString& folder)
{
    m_folder = folder;
    m_removeStow->setVisible(!folder.isEmpty());
    m_emptyStow->setVisible(!folder.isEmpty());
    m_removeStow->setEnabled(!folder.isEmpty());
    m_emptyStow->setEnabled(!folder.isEmpty());
}

void TFrm_Custom::removeSelectedFromFavourites()
{
    if (m_folder.isEmpty() || m_cust.isEmpty())
        return;
    std::vector<qint64> codes;
    const int col = m_cust.fieldIndex(QStringLiteral("CustCode"));
    for (const qint64 b : m_grid->selectedBookmarks())
        if (const int row = m_cust.rowOfBookmark(b); row >= 0)
            codes.push_back(m_cust.valueAt(row, col).toLongLong());
    if (codes.empty())
        codes.push_back(m_cust.field(QStringLiteral("CustCode")).toLongLong());
    try {
        const int n = centre::removeFromFavourites(m_host.data().connection(), codes, m_folder,
                                                   m_host.session().userName);
        if (n == 0) {
            ui::ShowMsg(QStringLiteral("选中的客户不在收藏夹中。"), ui::MsgWarning, this);
            return;
        }
        favouritesChanged();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::favouritesChanged()
{
    showCustomerLists(centre::CustomerListComposer(m_host.session(), Clock::instance().today())
                          .favouritesNode(m_folder),
                      m_projectPage.statement);
    ui::ShowMsg(QStringLiteral("客户退出收藏夹成功!"), ui::MsgInfo, this);
}

void TFrm_Custom::emptyFavouritesFolder()
{
    if (m_folder.isEmpty())
        return;
    if (ui::messageBox(this, QStringLiteral("提示"),
                       QStringLiteral("你确定要清空收藏夹“%1”吗？").arg(m_folder),
                       QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    try {
        const int n = centre::emptyFavourites(m_host.data().connection(), m_folder,
                                              m_host.session().userName);
        if (n == 0) {
            ui::ShowMsg(QStringLiteral("收藏夹中没有客户。"), ui::MsgWarning, this);
            return;
        }
        favouritesChanged();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

namespace {

// The branch commands change the parent: the same rule as the customer editor's, on the current
// row of the list. Refused with the reason.
bool mayChangeBranches(const SessionContext& session, const db::Dataset& list, QWidget* parent)
{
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
    db::Dataset* branches = m_branchGrid ? m_branchGrid->dataset() : nullptr;
    if (!branches || !branches->isOpen() || branches->isEmpty()) {
        ui::ShowMsg(QStringLiteral("没有分公司撤销！"), ui::MsgWarning, this);
        return;
    }
    if (!mayChangeBranches(m_host.session(), m_cust, this))
        return;
    if (ui::messageBox(this, QStringLiteral("提示"), QStringLiteral("你确定要撤销该分公司？"),
                       QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const QVariant current = m_cust.field(QStringLiteral("CustCode"));
    try {
        const bool unlinked = customers::unlinkBranch(
            m_host.data().connection(), m_host.session(), current.toLongLong(),
            branches->field(QStringLiteral("CustCode")).toLongLong());
        if (!unlinked) {
            ui::ShowMsg(QStringLiteral("该分公司已被撤销或删除。"), ui::MsgWarning, this);
        }
        refreshMain();
        m_cust.locate(QStringLiteral("CustCode"), current); // stays on the first row if gone
        branches->close();
        branches->open();
        if (unlinked)
            ui::ShowMsg(QStringLiteral("撤销分公司成功！"), ui::MsgInfo, this);
    } catch (const customers::BranchError& e) {
        ui::ShowMsg(e.message(), ui::MsgWarning, this);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::openCurrentCustomer()
{
    if (m_cust.isEmpty())
        return;
    QAction* edit = hostAction(QLatin1String(names::EditCust));
    if (!edit || !edit->isEnabled())
        return;
    const QVariant code = m_cust.field(QStringLiteral("CustCode"));
    m_viewOnOpen = true;
    edit->trigger();
    m_viewOnOpen = false;
    // The editor wrote at most this customer: read its row again rather than the whole list.
    if (!code.isNull() && m_cust.isOpen()) {
        try {
            m_cust.refreshRow(QStringLiteral("CustCode"), code);
        } catch (const std::exception& e) {
            showError(e, this);
        }
    }
}

QWidget* TFrm_Custom::buildTopBar()
{
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("Panel_QuickFind"));
    m_topBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* l = new QHBoxLayout(m_topBar);
    l->setContentsMargins(4, 2, 4, 2);

    m_paneToggle = new QToolButton(m_topBar);
    m_paneToggle->setObjectName(QStringLiteral("SpeedButton1"));
    m_paneToggle->setText(QStringLiteral("◧"));
    m_paneToggle->setToolTip(QStringLiteral("显示/隐藏下面树形查询框"));
    connect(m_paneToggle, &QToolButton::clicked, this, [this] {
        QList<int> sizes = m_split->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        const int pane = sizes.value(0) > 0 ? 0 : kTreePaneWidth;
        m_split->setSizes({pane, std::max(0, total - pane)});
    });
    l->addWidget(m_paneToggle);

    m_awoke = new QCheckBox(QStringLiteral("每日提醒"), m_topBar);
    m_awoke->setObjectName(QStringLiteral("CB_Awoke"));
    l->addWidget(m_awoke);
    m_awokeDate = new QDateEdit(m_topBar);
    m_awokeDate->setObjectName(QStringLiteral("D_Awokedate"));
    m_awokeDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_awokeDate->setCalendarPopup(true);
    m_awokeDate->hide();
    l->addWidget(m_awokeDate);
    connect(m_awoke, &QCheckBox::clicked, this, &TFrm_Custom::setDailyView);
    connect(m_awokeDate, &QDateEdit::dateChanged, this, [this](const QDate& day) {
        if (m_awoke->isChecked())
            showDailyView(day);
    });

    m_repeat = new QCheckBox(QStringLiteral("查看重复客户库"), m_topBar);
    m_repeat->setObjectName(QStringLiteral("Check_Repeat"));
    const SessionContext& s = m_host.session();
    m_repeat->setVisible(s.right(8) || s.roleName == QStringLiteral("超级管理员"));
    connect(m_repeat, &QCheckBox::clicked, this, &TFrm_Custom::setPoolView);
    l->addWidget(m_repeat);
    l->addSpacing(12);

    m_option = new QComboBox(m_topBar);
    m_option->setObjectName(QStringLiteral("Combo_Type"));
    for (const centre::QuickFindOption& o : centre::quickFindOptions())
        m_option->addItem(o.caption);
    m_option->setCurrentIndex(centre::kQuickFindCompany);
    // A heading only groups the options: choosing it chooses the option after it.
    connect(m_option, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && centre::quickFindOptions().value(index).heading)
            m_option->setCurrentIndex(index + 1);
    });
    l->addWidget(m_option);
    l->addWidget(new QLabel(QStringLiteral("包含"), m_topBar));
    m_key = new QLineEdit(m_topBar);
    m_key->setObjectName(QStringLiteral("Edit_Key"));
    m_key->setMinimumWidth(180);
    connect(m_key, &QLineEdit::returnPressed, this, [this] { quickFind(); });
    l->addWidget(m_key);
    m_find = new QPushButton(QStringLiteral("查找"), m_topBar);
    m_find->setObjectName(QStringLiteral("Btn_S_Cust"));
    m_find->setToolTip(QStringLiteral("快速查找"));
    m_find->setAutoDefault(false);
    connect(m_find, &QPushButton::clicked, this, [this] { quickFind(); });
    l->addWidget(m_find);
    l->addStretch();
    return m_topBar;
}

QWidget* TFrm_Custom::buildStringFilter(QWidget* parent)
{
    m_stringBar = new QWidget(parent);
    m_stringBar->setObjectName(QStringLiteral("Panel_StringFilter"));
    auto* l = new QHBoxLayout(m_stringBar);
    l->setContentsMargins(4, 2, 4, 2);
    m_fuzzy = new QCheckBox(QStringLiteral("模糊筛选"), m_stringBar);
    m_fuzzy->setObjectName(QStringLiteral("CheckBox1"));
    m_filterText = new QLineEdit(m_stringBar);
    m_filterText->setObjectName(QStringLiteral("Edit_Filter"));
    m_filterText->setToolTip(
        QStringLiteral("可以输入客户名称、地址、电话、传真、EMAIL、网址等筛选客户"));
    m_filterText->setMinimumWidth(240);
    m_filterText->setEnabled(false);
    m_filterButton = new QPushButton(QStringLiteral("筛选(&F)"), m_stringBar);
    m_filterButton->setObjectName(QStringLiteral("BitBtn_Filter"));
    m_filterButton->setEnabled(false);
    m_filterButton->setAutoDefault(false);
    l->addWidget(m_fuzzy);
    l->addWidget(m_filterText);
    l->addWidget(m_filterButton);
    l->addStretch();
    connect(m_fuzzy, &QCheckBox::toggled, this, [this](bool on) {
        m_filterText->setEnabled(on);
        m_filterButton->setEnabled(on);
        if (!on) {
            m_filterText->clear();
            applyStringFilter();
        }
    });
    connect(m_filterButton, &QPushButton::clicked, this, &TFrm_Custom::applyStringFilter);
    connect(m_filterText, &QLineEdit::returnPressed, this, &TFrm_Custom::applyStringFilter);
    m_stringBar->hide();
    return m_stringBar;
}

QString TFrm_Custom::stringFilterExpression(const QString& text)
{
    const QString k = text.trimmed();
    if (k.isEmpty())
        return {};
    // The filter's like knows no escape: a typed % or * stays a wildcard, a quote is doubled.
    const QString pattern = sql::q(QLatin1Char('%') + k + QLatin1Char('%'));
    QStringList parts;
    for (const char* column : {"Company", "Address", "Tel", "Fax", "Email", "Url"})
        parts << QStringLiteral("(%1 like %2)").arg(QLatin1String(column), pattern);
    return parts.join(QStringLiteral(" or "));
}

void TFrm_Custom::applyStringFilter()
{
    try {
        m_cust.setFilter(stringFilterExpression(m_filterText->text()));
    } catch (const std::exception& e) {
        showError(e, this);
    }
    m_grid->clearSelection();
    updateStatus();
}

void TFrm_Custom::resetFilters()
{
    m_resetting = true;
    m_ownerGroup->button(0)->setChecked(true);
    m_reviewGroup->button(0)->setChecked(true);
    m_custType->setCurrentIndex(-1);
    m_resetting = false;
    applyFilter();
}

void TFrm_Custom::afterNewLists(bool rebuildColumns)
{
    if (rebuildColumns)
        rebuildCustomerColumns();
    if (m_pageCust->currentIndex() == 0 && isVisible())
        m_grid->setFocus();
    updateStatus();
}

bool TFrm_Custom::quickFindBy(int option, const QString& key)
{
    m_option->setCurrentIndex(option);
    m_key->setText(key);
    return quickFind();
}

bool TFrm_Custom::quickFind()
{
    db::Connection& conn = m_host.data().connection();
    const int option = m_option->currentIndex();
    const QString key = m_key->text();
    try {
        if (const auto refusal = centre::checkQuickFind(conn, option, key)) {
            ui::messageBox(this, QStringLiteral("提醒"), refusal->message,
                           QMessageBox::Information);
            if (refusal->focus == centre::QuickFindFocus::Option)
                m_option->setFocus();
            else if (refusal->focus == centre::QuickFindFocus::Edit)
                m_key->setFocus();
            return false;
        }
        const ui::WaitCursor wait;
        m_find->setEnabled(false);
        m_awoke->setChecked(false);
        m_awokeDate->hide();
        const centre::QuickFindLists lists =
            centre::quickFindLists(conn, m_host.session(), Clock::instance().today(), option, key);
        showCustomerLists(lists.main, lists.project);
        resetFilters();
        afterNewLists(true);
        m_find->setEnabled(true);
        return true;
    } catch (const std::exception& e) {
        m_find->setEnabled(true);
        showError(e, this);
        return false;
    }
}

void TFrm_Custom::setDailyView(bool on)
{
    m_awoke->setChecked(on);
    m_awokeDate->setVisible(on);
    if (on) {
        const QDate today = Clock::instance().today();
        if (m_awokeDate->date() != today)
            m_awokeDate->setDate(today); // shows the day through dateChanged
        else
            showDailyView(today);
        return;
    }
    // Off: an empty list, whatever it showed before.
    try {
        openList(m_cust, m_mainPage,
                 centre::CustomerListComposer::selectHead(Clock::instance().today()) +
                     QStringLiteral(" where 1=0"));
    } catch (const std::exception& e) {
        showError(e, this);
    }
    afterNewLists(true);
}

void TFrm_Custom::showDailyView(const QDate& day)
{
    if (!day.isValid())
        return;
    try {
        openList(m_cust, m_mainPage,
                 centre::CustomerListComposer(m_host.session(), Clock::instance().today())
                     .dailyView(day));
    } catch (const std::exception& e) {
        showError(e, this);
    }
    afterNewLists(true);
}

void TFrm_Custom::setPoolView(bool on)
{
    m_repeat->setChecked(on);
    const centre::CustomerListComposer composer(m_host.session(), Clock::instance().today());
    try {
        openList(m_cust, m_mainPage,
                 on ? composer.poolView()
                    : centre::CustomerListComposer::selectHead(Clock::instance().today()) +
                          QStringLiteral(" where 1=0"));
    } catch (const std::exception& e) {
        showError(e, this);
    }
    afterNewLists(false);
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
    const QString code = branches->field(QStringLiteral("CustCode")).toString();
    if (quickFindBy(centre::kQuickFindCustCode, code) && !m_cust.isEmpty())
        openCurrentCustomer();
}

void TFrm_Custom::applyRightsToTabs()
{
    // Each tab needs its right, most need their service module, and the exhibitor services
    // need the exhibitors shown (展商 ticked in the main window).
    struct TabRule
    {
        const char* tab;
        int right;
        int module; // -1: none
        bool exhibitors;
    };
    static const TabRule rules[] = {
        {"Tab_Contact", 21, -1, false},   {"Tab_Schedule", 41, -1, false},
        {"Tab_Exhibit", 23, 0, false},    {"Tab_HuiKan", 24, 1, true},
        {"Tab_Person", 48, 3, true},      {"Tab_Communion", 25, 2, false},
        {"Tab_ExhibitTool", 26, 4, true}, {"Tab_Build", 49, 5, true},
        {"Tab_Hotel", 27, 6, true},       {"Tab_Other", 50, 7, true},
        {"Tab_Finance", 28, 8, true},
    };
    const SessionContext& s = m_host.session();
    const bool exhibitors =
        s.custKindFilter.simplified()
            .remove(QLatin1Char(' '))
            .compare(QStringLiteral("andF_Custkind=1"), Qt::CaseInsensitive) != 0;
    for (int i = 0; i < m_pageContact->count(); ++i) {
        const QString name = m_pageContact->widget(i)->objectName();
        for (const TabRule& r : rules) {
            if (name != QLatin1String(r.tab))
                continue;
            const bool visible = s.right(r.right) &&
                                 (r.module < 0 || s.modules[size_t(r.module)]) &&
                                 (!r.exhibitors || exhibitors);
            m_pageContact->setTabVisible(i, visible);
        }
    }
}

void TFrm_Custom::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_pageCust->currentIndex() == 0)
        m_grid->setFocus();
    if (m_topBar->isVisibleTo(this))
        m_key->setFocus();
}

} // namespace crm::client
