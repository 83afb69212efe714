#pragma once

#include "client/customers/BranchStore.h"

#include <QHash>
#include <QTabWidget>

class QAction;
class QMenu;

namespace crm::ui {
class DataGrid;
}

namespace crm::client {

class WindowHost;

// The customer editor's related records (PageControl1): one read-only grid per kind of record
// over the data module's detail datasets of the current customer, their pop-up menus made of
// the main window's record commands, and the branch companies with "增加分公司"/"撤消分公司".
// Which tabs exist is decided once, here: rights, module switches and the exhibitor view.
class CustomerRelatedTabs : public QTabWidget
{
    Q_OBJECT
public:
    // exhibitorView: the main window's exhibitor check box when the editor was made.
    CustomerRelatedTabs(WindowHost& host, bool exhibitorView, QWidget* parent = nullptr);
    ~CustomerRelatedTabs() override;

    // The editor tells its mode and customer whenever either changes; the branch commands are
    // offered only to a user who may edit that customer, and never in view mode.
    void setMode(EditorMode mode);
    void setCustomer(const customers::CustomerRef& customer);
    EditorMode mode() const { return m_mode; }

    // For CustomerEditorView::setTabCaption: a tab by its name (Tab_Contact ... Tab_FCust).
    void setTabCaption(const QString& tabName, const QString& caption);
    QString tabCaption(const QString& tabName) const;
    bool isTabShown(const QString& tabName) const;
    ui::DataGrid* grid(const QString& tabName) const;
    QMenu* popupMenu(const QString& tabName) const;
    QAction* addBranchAction() const { return m_addBranch; }
    QAction* removeBranchAction() const { return m_removeBranch; }

    struct Tab; // one tab's kind, caption, visibility rule and columns

public Q_SLOTS:
    void addBranches();  // "增加分公司"
    void removeBranch(); // "撤消分公司"

Q_SIGNALS:
    // A double click on a branch: the editor closes and the centre shows that customer.
    void openCustomer(qint64 custCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTab(const Tab& tab, bool shown);
    void updateBranchCommands();
    bool branchChangeAllowed();
    void reopenBranches();
    int indexOfTab(const QString& tabName) const;

    WindowHost& m_host;
    EditorMode m_mode = EditorMode::View;
    customers::CustomerRef m_customer;
    QHash<QString, ui::DataGrid*> m_grids;
    QHash<QString, QMenu*> m_menus;
    QHash<QObject*, QAction*> m_deleteOnKey; // grid view -> its tab's delete command
    QAction* m_addBranch;
    QAction* m_removeBranch;
};

} // namespace crm::client
