// The centre's layout: the top bar, the splitter with the navigation pane, the customer lists
// and the related-record tabs, their grids, menus and keys. Behaviour lives in TFrm_Custom.cpp.
#include "client/centre/TFrm_Custom.h"

#include "client/centre/CentreFilterBar.h"
#include "client/centre/CentreQuickFindBar.h"
#include "client/centre/CentreTrees.h"
#include "client/core/Helpers.h"
#include "client/core/Names.h"
#include "client/core/RecordKinds.h"
#include "client/core/RelatedColumns.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "common/ui/CheckMarkDelegate.h"
#include "common/ui/DataGrid.h"
#include "common/ui/GridColumns.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

namespace crm::client {

namespace {

// The grid of each related tab and its frozen columns; the columns themselves are the related
// columns' table (RelatedColumns.h), the contacts' from the column configuration.
struct TabGrid
{
    // The tab page's object name. buildRelatedTabs matches it against each record kind's
    // centreTab, and applyRightsToTabs later finds the page by it.
    const char* tab;
    // The grid's object name.
    const char* grid;
    // How many leading columns stay frozen when the grid scrolls sideways.
    int frozen;
};

// Tabs are added in this order. An entry whose tab matches no record kind is skipped, so that tab
// never appears.
const TabGrid kTabGrids[] = {
    {"Tab_Contact", "Grid_Contact", 0},  {"Tab_Schedule", "Grid_Sch1", 0},
    {"Tab_Exhibit", "DBGridEh2", 2},     {"Tab_HuiKan", "DBGridEh3", 2},
    {"Tab_Person", "DBGridEh10", 2},     {"Tab_Communion", "DBGridEh4", 2},
    {"Tab_ExhibitTool", "DBGridEh5", 2}, {"Tab_Build", "DBGridEh11", 2},
    {"Tab_Other", "DBGridEh12", 2},      {"Tab_Hotel", "DBGridEh6", 2},
    {"Tab_Finance", "DBGridEh7", 2},     {"Tab_Event", "DBGridEh8", 0},
    {"Tab_Fcust", "DBGridEh9", 0},
};

// The columns string holds entries separated by '|', each written as "field title". The field is
// the text before the first space and the title is everything after it, so "F_Project 所属项目组" gives
// field F_Project and title 所属项目组. Empty entries are dropped, and an entry with no space gets an
// empty title.
void addColumns(ui::DataGrid& grid, const QString& columns, bool sortable)
{
    for (const QString& pair : columns.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        ui::GridColumn c;
        c.field = pair.section(QLatin1Char(' '), 0, 0);
        c.title = pair.section(QLatin1Char(' '), 1);
        // A false value leaves the titles without their button, which is how the project grid is
        // built.
        c.titleButton = sortable;
        grid.addColumn(c);
    }
}

// Runs a function for one key pressed in the watched widget, and swallows the key.
class KeyFilter : public QObject
{
public:
    // The filter is a child of parent, so it is destroyed together with it.
    KeyFilter(int key, std::function<void()> run, QObject* parent)
        : QObject(parent), m_key(key), m_run(std::move(run))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the bare key counts, so the same key with Shift, Ctrl or another modifier passes
        // through to the view.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_key &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            m_run();
            // Returning true stops the view from handling the key as well.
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
    // Text colours come from the default style first. Only cells in the column bound to
    // F_ReleaseDays are changed, and an invalid colour from the window leaves the default text
    // colour in place.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The grid is looked up on every paint, so a column moved or rebuilt since the last paint
        // is still matched by field.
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

void TFrm_Custom::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const SessionContext& session = m_host.session();
    // The quick-find bar is told whether the user may see every customer: true with the
    // SeeAllCustomers right or as a super administrator.
    m_quickBar = new centre::CentreQuickFindBar(
        session.right(Right::SeeAllCustomers) || session.isSuperAdmin(), this);
    outer->addWidget(m_quickBar);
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
                    // An empty project statement from the tree keeps the project page's current
                    // statement.
                    showCustomerLists(mainSql, projectSql.isEmpty() ? m_projectPage.statement()
                                                                    : projectSql);
                } catch (const std::exception& e) {
                    showError(e, this);
                }
            });
    connect(m_trees, &centre::CentreTrees::folderOpened, this, &TFrm_Custom::setFavouritesFolder);
    // Hiding the favourites tree clears the folder, so the favourites commands no longer act on
    // any folder.
    connect(m_trees, &centre::CentreTrees::favouritesShownChanged, this, [this](bool shown) {
        if (!shown)
            setFavouritesFolder(QString());
    });
    m_split->addWidget(m_treePane);

    auto* right = new QSplitter(Qt::Vertical, m_split);
    m_split->addWidget(right);
    // kTreePaneWidth is the tree pane's starting width, with 800 for the right side. The splitter
    // scales both to the space it actually has.
    m_split->setSizes({kTreePaneWidth, 800});

    m_pageCust = new QTabWidget(right);
    m_pageCust->setObjectName(QStringLiteral("Page_Cust"));
    auto* mine = new QWidget;
    auto* mineLayout = new QVBoxLayout(mine);
    mineLayout->setContentsMargins(0, 0, 0, 0);

    m_filters = new centre::CentreFilterBar(session, mine);
    mineLayout->addWidget(m_filters);

    m_grid = new ui::DataGrid(mine);
    m_grid->setObjectName(QStringLiteral("Grid_Cust"));
    m_grid->setDataset(&m_cust);
    // Row colours for the main grid come from rowColor. The delegate then sets the release-days
    // cell's text colour on its own.
    m_grid->setRowTextColor([this](const db::Dataset&, int row) { return rowColor(row); });
    m_grid->view()->setItemDelegate(new ReleaseDaysDelegate(*this, m_grid));
    mineLayout->addWidget(m_grid);
    m_pageCust->addTab(mine, QStringLiteral("我的客户"));

    // The project grid has no parent until addTab reparents it into the tab widget.
    m_projectGrid = new ui::DataGrid;
    m_projectGrid->setObjectName(QStringLiteral("DBGridEh1"));
    m_projectGrid->setDataset(&m_projectList);
    addColumns(*m_projectGrid,
               QStringLiteral("CustCode 客户编号|Company 公司名称|F_Project 所属项目组|"
                              "Date 加入时间|F_date1 修改时间|F_User 业务员|CustType 客户类型|"
                              "Category 分组编码"),
               false);
    // Column 0's footer shows the label and column 1's shows the row count.
    m_projectGrid->setColumnFooter(0, ui::FooterKind::Text, QStringLiteral("记录总数："));
    m_projectGrid->setColumnFooter(1, ui::FooterKind::Count);
    // Rows with F_Flag 3 are drawn red and rows with 2 orange (255, 128, 0). Any other flag
    // returns an invalid QColor, which gives the row no colour of its own.
    m_projectGrid->setRowTextColor([](const db::Dataset& ds, int row) {
        const int flag = ds.valueAt(row, ds.fieldIndex(QStringLiteral("F_Flag"))).toInt();
        return flag == 3 ? QColor(Qt::red) : flag == 2 ? QColor(255, 128, 0) : QColor();
    });
    m_pageCust->addTab(m_projectGrid, QStringLiteral("项目组客户"));

    m_pageContact = new QTabWidget(right);
    m_pageContact->setObjectName(QStringLiteral("Page_Contact"));
    // Captions carry their record counts ("修改记录[10]"): never cut, the bar scrolls instead.
    for (QTabWidget* pages : {m_pageCust, m_pageContact}) {
        pages->tabBar()->setElideMode(Qt::ElideNone);
        pages->setUsesScrollButtons(true);
    }
    right->addWidget(m_pageCust);
    right->addWidget(m_pageContact);
    right->setSizes({400, 220});
    // The related records belong to 我的客户 only.
    connect(m_pageCust, &QTabWidget::currentChanged, this,
            [this](int index) { m_pageContact->setVisible(index == 0); });

    // An open tree pane is collapsed to 0 and a collapsed one is restored to kTreePaneWidth, while
    // the total is kept. For example, sizes {300, 900} become {0, 1200}, and {0, 1200} become
    // {kTreePaneWidth, 1200 − kTreePaneWidth}. std::max keeps the right side from going negative
    // when the total is smaller than the pane.
    connect(m_quickBar, &centre::CentreQuickFindBar::paneToggleClicked, this, [this] {
        QList<int> sizes = m_split->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        const int pane = sizes.value(0) > 0 ? 0 : kTreePaneWidth;
        m_split->setSizes({pane, std::max(0, total - pane)});
    });
    connect(m_quickBar, &centre::CentreQuickFindBar::findRequested, this, [this] { quickFind(); });
    connect(m_quickBar, &centre::CentreQuickFindBar::dailyViewClicked, this,
            &TFrm_Custom::setDailyView);
    connect(m_quickBar, &centre::CentreQuickFindBar::dayChanged, this, &TFrm_Custom::showDailyView);
    connect(m_quickBar, &centre::CentreQuickFindBar::poolViewClicked, this,
            &TFrm_Custom::setPoolView);
    // The choice filters and the text filter each apply their own expression, built by the filter
    // bar.
    connect(m_filters, &centre::CentreFilterBar::choiceChanged, this,
            [this] { applyFilter(m_filters->filterExpression()); });
    connect(m_filters, &centre::CentreFilterBar::textFilterChanged, this,
            [this] { applyFilter(m_filters->textFilterExpression()); });
    connect(m_filters, &centre::CentreFilterBar::selectAllToggled, this,
            &TFrm_Custom::selectWholeList);
    connect(m_grid, &ui::DataGrid::selectionChanged, this, &TFrm_Custom::gridSelectionChanged);
    connect(m_grid, &ui::DataGrid::rowDoubleClicked, this, &TFrm_Custom::openCurrentCustomer);
    // Delete on the main grid runs the DelCust action, and only while that action is enabled.
    addDeleteKey(m_grid, QLatin1String(names::DelCust));
    connect(m_grid, &ui::DataGrid::sortMarkersChanged, this, &TFrm_Custom::sortMainList);
    // Entering the main grid points the host's toolbar at customers and refreshes the status line.
    connect(m_grid, &ui::DataGrid::entered, this, [this] {
        m_host.retargetToolBar(RecordKind::Customer);
        updateStatus();
    });
}

void TFrm_Custom::buildRelatedTabs()
{
    for (const TabGrid& t : kTabGrids) {
        // The loop does not break, so when several kinds share a centreTab the last one wins. With
        // no match the whole tab is skipped.
        const RecordKindInfo* kind = nullptr;
        for (const RecordKindInfo& k : recordKinds())
            if (k.tab.centreTab && QLatin1String(k.tab.centreTab) == QLatin1String(t.tab))
                kind = &k;
        if (!kind)
            continue;
        auto* grid = new ui::DataGrid;
        grid->setObjectName(QLatin1String(t.grid));
        // The grid shows the host's shared dataset for the kind, not a copy.
        grid->setDataset(&m_host.data().dataset(QLatin1String(kind->dataset)));
        // Each column is a copy, so turning on its title button leaves the shared related-columns
        // table unchanged.
        for (ui::GridColumn c : relatedColumns(kind->kind, RelatedWindow::Centre)) {
            c.titleButton = true;
            grid->addColumn(c);
        }
        grid->setFrozenColumnCount(t.frozen);
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(t.tab));
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(grid);
        m_pageContact->addTab(page, QString::fromUtf8(kind->tab.label));
        // The bare label is kept by tab name, apart from the caption on the tab itself.
        m_captions[QLatin1String(t.tab)] = QString::fromUtf8(kind->tab.label);
        const RecordKind rk = kind->kind;
        // The lambdas below hold this pointer into the storage behind recordKinds(), so that
        // storage must stay in place as long as the grid does.
        const RecordKindInfo* info = kind;
        // A change of sort markers resorts the grid's dataset. The dataset is checked first
        // because the grid may no longer have one.
        connect(grid, &ui::DataGrid::sortMarkersChanged, this, [grid] {
            if (db::Dataset* ds = grid->dataset())
                ui::ApplyGridSort(*grid, *ds);
        });
        // Kinds without commands get no toolbar retargeting, double click, Delete key or menu.
        if (info->hasCommands()) {
            connect(grid, &ui::DataGrid::entered, this, [this, rk] { m_host.retargetToolBar(rk); });
            connect(grid, &ui::DataGrid::rowDoubleClicked, this,
                    [this, info] { runHostAction(QLatin1String(info->edit.name)); });
            if (info->del.name)
                addDeleteKey(grid, QLatin1String(info->del.name));
            auto* menu = new QMenu(grid);
            // The menu lists add, edit and delete in that order. Commands with no name, and names
            // the host has no action for, are left out.
            for (const RecordCommandName* c : {&info->add, &info->edit, &info->del})
                if (QAction* a = c->name ? hostAction(QLatin1String(c->name)) : nullptr)
                    menu->addAction(a);
            // Only the schedule grid's menu also gets a refresh, which reopens that grid's
            // dataset.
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
        if (rk == RecordKind::Contact) {
            // buildMenus attaches the contact menu only if this pointer is set, so this method
            // must run before buildMenus.
            m_contactGrid = grid;
            // 主联系人 is a yes/no: a mark or nothing, in the frozen part of the grid too.
            ui::showCheckMarks(*grid, QStringLiteral("Main"));
        }
        if (rk == RecordKind::BranchCompany) {
            // The branch commands in BranchStore use this grid's dataset as the current branch.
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
            // This menu replaces any command menu set above for the same grid.
            grid->setContextMenu(menu);
        }
    }
}

QAction* TFrm_Custom::hostAction(const QString& name) const
{
    try {
        // m_host.action throws std::out_of_range for an unknown name. Here that becomes a null
        // pointer, so menus and keys skip the command.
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
    // The Delete key and double clicks keep to the action's enabled state, so a disabled command
    // does nothing.
    if (QAction* a = hostAction(name); a && a->isEnabled())
        a->trigger();
}

void TFrm_Custom::buildMenus()
{
    m_custMenu = new QMenu(this);
    m_custMenu->setObjectName(QStringLiteral("PopupMenu2"));
    // Each entry is a host action shared with the frame, added only if the host has it.
    const auto add = [this](QMenu* menu, const char* name) {
        if (QAction* a = hostAction(QLatin1String(name)))
            menu->addAction(a);
    };
    for (const char* n : {names::AddCust, names::EditCust, names::DelCust})
        add(m_custMenu, n);
    m_custMenu->addSeparator();
    add(m_custMenu, names::SearchCust);
    QAction* refresh = m_custMenu->addAction(QStringLiteral("刷新"));
    // The F5 shortcut fires anywhere inside the window because the action is also added to the
    // window itself, not just to the menu.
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
    // This runs once the two favourites actions exist, and the window starts with no favourites
    // folder.
    setFavouritesFolder(QString());

    if (m_contactGrid) {
        QMenu* menu = new QMenu(m_contactGrid);
        menu->setObjectName(QStringLiteral("PopupMenu3"));
        for (const char* n : {names::AddContact, names::EditContact, names::DelContact})
            add(menu, n);
        menu->addSeparator();
        QAction* again = menu->addAction(QStringLiteral("刷新"));
        // The contact grid's columns come from the "Contact" column configuration, so after
        // reopening they are rebuilt against the reopened dataset.
        connect(again, &QAction::triggered, this, [this] {
            db::Dataset& ds = m_host.data().dataset(datasets::Qry_Contact);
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

void TFrm_Custom::applyRightsToTabs()
{
    // The same rule as the editor's tabs; the exhibitor services need the exhibitors shown
    // (展商 ticked in the main window).
    const SessionContext& s = m_host.session();
    // The exhibitor tabs count as shown unless the session's customer kinds are visitors only.
    const bool exhibitors = s.customerKinds != CustomerKindFilter::Visitors;
    for (int i = 0; i < m_pageContact->count(); ++i) {
        // Pages are found by the object names buildRelatedTabs gave them, so a page it skipped
        // simply matches nothing here.
        const QString name = m_pageContact->widget(i)->objectName();
        for (const RecordKindInfo& k : recordKinds())
            if (k.tab.centreTab && name == QLatin1String(k.tab.centreTab))
                m_pageContact->setTabVisible(i, relatedTabShown(k.kind, s, exhibitors));
    }
}

} // namespace crm::client
