#pragma once

#include "client/centre/CustomerListComposer.h"
#include "client/customers/GroupTree.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace crm::client {
class WindowHost;
}

// The left pane of the customer centre: the category, exhibition and favourites trees. It
// reads only groups, exhibitions and folders; the customer lists are the centre's, which it
// asks for through signals with statements of the list composer.
namespace crm::client::centre {

class CentreTrees : public QWidget, public GroupTreeHolder
{
    Q_OBJECT

public:
    enum class Tree { Category, Exhibition, Favourites };

    explicit CentreTrees(WindowHost& host, QWidget* parent = nullptr);

    // Reads the three trees again (when the centre is shown).
    void buildTrees();
    void rebuildGroupTree() override;

    void showTree(Tree tree);
    Tree shownTree() const { return m_shown; }
    ExhibitionScope exhibitionScope() const;

    QTreeWidget* categoryTree() const { return m_category; }
    QTreeWidget* exhibitionTree() const { return m_exhibition; }
    QTreeWidget* favouritesTree() const { return m_favourites; }

    // What a click or double click on the node does; the trees' signals call these.
    void categoryClicked(QTreeWidgetItem* node);
    void categoryDoubleClicked(QTreeWidgetItem* node);
    void exhibitionDoubleClicked(QTreeWidgetItem* node);
    void favouritesDoubleClicked(QTreeWidgetItem* node);

signals:
    // New statements for both lists; an empty projectSql leaves the project-group list as it is.
    void listsRequested(const QString& mainSql, const QString& projectSql);
    // The group new customers default to (written to Config.ini as well); all empty on the root.
    void groupSelected(const QString& code, const QString& name, const QString& project);
    // The favourites tree became shown or hidden (its grid commands follow it).
    void favouritesShownChanged(bool shown);
    // A favourites folder's members were asked for; the centre's favourites commands act on it.
    void folderOpened(const QString& folder);

private:
    void buildExhibitionTree();
    void buildFavouritesTree();
    void updateScopeOptions();
    void pickRival();
    QString projectSelection() const;
    bool exhibitionsOnly() const;

    WindowHost& m_host;
    Tree m_shown = Tree::Category;
    QToolButton* m_categoryButton = nullptr;
    QToolButton* m_exhibitButton = nullptr;
    QToolButton* m_stowButton = nullptr;
    QWidget* m_categoryPanel = nullptr;
    QWidget* m_exhibitionPanel = nullptr;
    QWidget* m_favouritesPanel = nullptr;
    QTreeWidget* m_category = nullptr;
    QTreeWidget* m_exhibition = nullptr;
    QTreeWidget* m_favourites = nullptr;
    QGroupBox* m_scopeBox = nullptr;
    QButtonGroup* m_scope = nullptr;
    QWidget* m_rivalPanel = nullptr;
    QCheckBox* m_rival = nullptr;
    QLineEdit* m_rivalName = nullptr;
};

} // namespace crm::client::centre
