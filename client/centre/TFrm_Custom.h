#pragma once

#include "client/centre/TFrm_S_Cust.h"
#include "client/core/CustomerViews.h"
#include "common/db/Dataset.h"
#include "common/db/PagedList.h"

#include <QColor>
#include <QMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSplitter;
class QTabWidget;

namespace crm::db {
class PageReader;
class ValueReader;
} // namespace crm::db

namespace crm::ui {
class DataGrid;
}

namespace crm::client {

class WindowHost;

namespace centre {

class CentreFilterBar;
class CentreQuickFindBar;
class CentreTrees;

} // namespace centre

// 客户信息: the customer information centre. The main list (the data module's Qry_Cust) and the
// project-group list come from the list composer, a page at a time, each read by a PageReader
// on a thread of its own so that the window stays responsive however large the selection; the
// related-record tabs follow the current customer through the data module.
class TFrm_Custom : public QWidget, public CustomerCentreView, public CustomerListTarget
{
    Q_OBJECT
public:
    // Rows read per list; the status line says when the selection holds more.
    static constexpr int kPageRows = 1000;
    // The navigation pane's width when shown; wide enough for a group name and its code.
    static constexpr int kTreePaneWidth = 210;
    // Customers this close to being handed to all salesmen are shown in the warning colour,
    // unless the system settings name another number of days.
    static constexpr int kReleaseWarningDays = 7;

    explicit TFrm_Custom(WindowHost& host, QWidget* parent = nullptr);
    ~TFrm_Custom() override;

    // CustomerCentreView. With 全选 the whole selection counts, not only the page shown.
    int selectedCount() const override;
    void setTabCaption(const QString& tabName, const QString& caption) override;
    QString tabCaption(const QString& tabName) const override;
    ui::DataGrid* customerGrid() const override { return m_grid; }
    ui::DataGrid* contactGrid() const override { return m_contactGrid; }
    void clearViewOnOpen() override { m_viewOnOpen = false; }
    bool opensForViewing() const override { return m_viewOnOpen; }
    void reopenProjectList() override;

    // CustomerListTarget: both statements (composed, without a limit) are read a page at a
    // time off the window's thread; a failure is shown when it comes and the list keeps what
    // it showed.
    void showCustomerLists(const QString& mainSql, const QString& projectSql) override;

    // The lists of the root node (what the window shows when it opens).
    void showRoot();
    // 刷新: the main list read again with its statement, the columns rebuilt.
    void refreshMain();
    // A page of either list is being read; listsRead() follows when both are shown.
    bool readingLists() const;

    bool viewOnOpen() const { return m_viewOnOpen; }
    db::Dataset& projectList() { return m_projectList; }
    bool mainListCapped() const { return m_mainPage.hasMore(); }

    // 全选: the whole selection of the main list (every row its statement and filter give,
    // read or not), or none.
    void selectWholeList(bool on);
    bool wholeListSelected() const { return m_allSelected; }
    // The customer numbers batch commands act on: with 全选 those of the whole selection, read
    // from the database without its rows; else the rows selected in Grid_Cust (none: empty).
    // Reads on the calling thread: for commands that need the keys, never for the status.
    // Throws DbError.
    std::vector<qint64> selectedCodes() const override;
    // With 全选, a statement giving the CustCode of every customer of the selection, for
    // commands that act in the database without reading the numbers; empty otherwise.
    QString selectionKeysSql() const;
    // The rows of the main list's selection: the page's when it holds them all, else the count
    // read off the window's thread for 全选; -1 while that count has not arrived.
    qint64 selectionSize() const;
    // 全选's count of a selection larger than the page is being read.
    bool countingSelection() const;
    // Grid_Cust's columns again from the field configuration, with the 距释放天数 column.
    void rebuildCustomerColumns();
    bool rebuildOwnCustomerColumns() override
    {
        rebuildCustomerColumns();
        return true;
    }

    // The favourites folder the navigation tree stands on; empty hides the favourites commands.
    void setFavouritesFolder(const QString& folder);
    // The customer groups changed (ChangeNotices): the category tree is read again.
    void rebuildGroupTree();
    QString favouritesFolder() const { return m_folder; }

    // The font colour of a main-list row and of the release-days cell (invalid: default).
    QColor rowColor(int row) const;
    QColor releaseDaysColor(int row) const;

    // The pop-up commands of the window's own.
    void removeSelectedFromFavourites();
    void emptyFavouritesFolder();
    void unlinkCurrentBranch();
    void openCurrentCustomer(); // the double click

    QMenu* customerMenu() const { return m_custMenu; }

    // The top bar. quickFind searches with the chosen option and typed value and returns whether
    // the search passed its checks and the lists are being read; quickFindBy presets both first.
    bool quickFind();
    bool quickFindBy(int option, const QString& key);
    // 每日提醒: the customers with the user's reminders on that day; off empties the list.
    void setDailyView(bool on);
    void showDailyView(const QDate& day);
    // 查看重复客户库: the customers marked as duplicates of the user's project group.
    void setPoolView(bool on);
    // The filter bar back to 所有 and no customer type (after every new list query).
    void resetFilters();
    int releaseWarningDays() const { return m_releaseWarnDays; }
    // 增加分公司 and the double click on a branch row.
    void addBranches();
    void openBranch();

signals:
    // Both lists show the pages last asked for (or the reading failed).
    void listsRead();

private:
    using Then = std::function<void()>;
    // Starts reading a page of the main list (its statement, filter and order as they are
    // now); then runs once the page is shown, and not at all when a newer read replaces it.
    void readMain(Then then = {});
    void readProject();
    void showCustomerLists(const QString& mainSql, const QString& projectSql, Then then);
    bool quickFind(Then then);
    void mainPageRead(bool more);
    // The page changed: its selection's count is asked again when 全选 needs it.
    void forgetCount();
    // With 全选 over a selection larger than the page, asks for its count (once per page).
    void countSelection();
    void projectPageRead(bool more);
    void pageFailed(ui::DataGrid* grid, const QString& message);
    void finishedReading(ui::DataGrid* grid);
    StatusPanels* statusPanels() const;
    // The favourites folder lost members: the list shows it again and says so.
    void favouritesChanged();
    void afterNewLists(bool rebuildColumns);
    void showEvent(QShowEvent* event) override;
    // TFrm_CustomLayout.cpp: the controls, their placement, menus and keys.
    void buildLayout();
    void buildRelatedTabs();
    void buildMenus();
    void applyRightsToTabs();
    QAction* hostAction(const QString& name) const;
    void runHostAction(const QString& name);
    void addDeleteKey(ui::DataGrid* grid, const QString& actionName);
    void sortMainList();
    void syncMainOrder();
    // A client-side filter of the main list (empty: none).
    void applyFilter(const QString& expression);
    void updateStatus();
    // The selection of Grid_Cust changed: 全选 ends when the user changed it, and the related
    // tabs close or open as the selection crosses two customers.
    void gridSelectionChanged();
    QStringList customerTypes();

    WindowHost& m_host;
    db::Dataset& m_cust;
    db::Dataset m_projectList; // the window's own Qry_Cust
    QSplitter* m_split = nullptr;
    QWidget* m_treePane = nullptr;
    centre::CentreTrees* m_trees = nullptr; // in Panel6
    QTabWidget* m_pageCust = nullptr;
    QTabWidget* m_pageContact = nullptr;
    ui::DataGrid* m_grid = nullptr;
    ui::DataGrid* m_projectGrid = nullptr;
    ui::DataGrid* m_contactGrid = nullptr;
    ui::DataGrid* m_branchGrid = nullptr;
    QMenu* m_custMenu = nullptr;
    centre::CentreQuickFindBar* m_quickBar = nullptr; // Panel_QuickFind
    centre::CentreFilterBar* m_filters = nullptr;     // Panel_Filter, Panel_StringFilter
    int m_releaseWarnDays = kReleaseWarningDays;
    QAction* m_removeStow = nullptr;
    QAction* m_emptyStow = nullptr;
    QMap<QString, QString> m_captions;
    QString m_folder;
    bool m_viewOnOpen = false;
    bool m_allSelected = false;  // 全选
    bool m_selecting = false;    // the window itself changes the grid's selection
    bool m_manySelected = false; // the related tabs were last told of 2 or more
    qint64 m_selectionSize = -1; // counted for the page last read; -1: not yet
    bool m_countAsked = false;   // that count is on its way (or failed) for this page
    db::PagedList m_mainPage;    // Qry_Cust
    db::PagedList m_projectPage; // the project-group list
    // One reader per list, so that both read at once and a new main page never stops the
    // project page; each has its own connection on the program's settings.
    std::unique_ptr<db::PageReader> m_mainReader;
    std::unique_ptr<db::PageReader> m_projectReader;
    // 全选's count; asked anew for every page, a newer request stops the older one.
    std::unique_ptr<db::ValueReader> m_countReader;
    Then m_afterMainPage; // what waits for the main page asked for last
};

} // namespace crm::client
