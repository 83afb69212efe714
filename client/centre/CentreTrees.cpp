/*
 * Stacks three panels under three exclusive tool buttons, one tree per panel; showTree keeps one
 * panel visible and the matching button checked. buildTrees reads the database: the group tree
 * through loadGroupTree and fillGroupTree with the session's scope, the exhibition names under
 * their types, and the user's favourite folders. A click on a group saves the choice to the login
 * section of the config and emits groupSelected. Double clicks ask CustomerListComposer for the
 * main and project list statements and emit listsRequested. A session that only manages
 * exhibitions has the category button disabled and the exhibition scope fixed to 参展.
 */
#include "client/centre/CentreTrees.h"

#include "client/core/Lookups.h"
#include "client/core/SessionContext.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/FolderStore.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/SqlText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace crm::client::centre {

namespace {

const QString kLogin = QStringLiteral("login");
// Holds an ExhibitionKind on every exhibition item; exhibitionDoubleClicked reads it to tell the
// levels apart.
constexpr int kKindRole = Qt::UserRole + 1;
enum ExhibitionKind { RootNode = 0, TypeNode = 1, NameNode = 2 };

QTreeWidget* makeTree(const char* name, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderHidden(true);
    // A double click on a root lists (or does) something; it must not fold the tree away too.
    holdRootsOpen(*tree);
    return tree;
}

// Double clicks on the rival-name edit open the competitor picker.
class DoubleClickFilter : public QObject
{
public:
    DoubleClickFilter(QObject* parent, std::function<void()> run)
        : QObject(parent), m_run(std::move(run))
    {
    }
    // A double click is consumed (true), so the edit never handles it itself; all other events
    // pass on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_run();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_run;
};

} // namespace

CentreTrees::CentreTrees(WindowHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QHBoxLayout;
    // The buttons share one parent and are auto-exclusive, so a click unchecks the others.
    // showTree still sets every button's state, so switches made by the code match too.
    auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(b);
        return b;
    };
    m_categoryButton =
        button("SpButton_Category", QStringLiteral("分组"), QStringLiteral("单击显示行业客户"));
    m_exhibitButton =
        button("SpButton_Exhibit", QStringLiteral("展会"), QStringLiteral("单击显示展会客户"));
    m_stowButton =
        button("SpButton_Stow", QStringLiteral("收藏夹"), QStringLiteral("单击显示我的收藏夹"));
    layout->addLayout(buttons);

    // Every panel gets stretch 1, but only one is visible at a time, so the shown tree fills the
    // pane.
    auto panel = [&](const char* name) {
        auto* p = new QWidget(this);
        p->setObjectName(QLatin1String(name));
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(p, 1);
        return p;
    };
    m_categoryPanel = panel("Panel_Category");
    m_category = makeTree("TreeView1", m_categoryPanel);
    m_categoryPanel->layout()->addWidget(m_category);

    m_exhibitionPanel = panel("Panel_Exhibit");
    m_exhibition = makeTree("TreeView2", m_exhibitionPanel);
    m_exhibitionPanel->layout()->addWidget(m_exhibition);
    m_scopeBox = new QGroupBox(m_exhibitionPanel);
    m_scopeBox->setObjectName(QStringLiteral("Radiogroup_Tree2"));
    auto* scopeLayout = new QHBoxLayout(m_scopeBox);
    m_scope = new QButtonGroup(m_scopeBox);
    const QString scopes[] = {QStringLiteral("意向"), QStringLiteral("参展"),
                              QStringLiteral("所有")};
    // Button ids 0..2 are what exhibitionScope() maps to Intended, Booked and Either.
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(scopes[i], m_scopeBox);
        r->setObjectName(QStringLiteral("Radio_Tree2_%1").arg(i));
        m_scope->addButton(r, i);
        scopeLayout->addWidget(r);
    }
    // 参展 (Booked) is the starting scope.
    m_scope->button(1)->setChecked(true);
    m_exhibitionPanel->layout()->addWidget(m_scopeBox);
    m_rivalPanel = new QWidget(m_exhibitionPanel);
    m_rivalPanel->setObjectName(QStringLiteral("Panel_Rival"));
    auto* rivalLayout = new QHBoxLayout(m_rivalPanel);
    rivalLayout->setContentsMargins(0, 0, 0, 0);
    m_rival = new QCheckBox(QStringLiteral("同行"), m_rivalPanel);
    m_rival->setObjectName(QStringLiteral("chk_Rival"));
    m_rivalName = new QLineEdit(m_rivalPanel);
    m_rivalName->setObjectName(QStringLiteral("E_RivalName"));
    m_rivalName->setToolTip(QStringLiteral("双击选择，如果为空则查所有同行和本公司"));
    m_rivalName->setEnabled(false);
    // The filter's parent is the edit, so it is deleted with it. pickRival ignores double clicks
    // while the edit is disabled, that is, while 同行 is unticked.
    m_rivalName->installEventFilter(new DoubleClickFilter(m_rivalName, [this] { pickRival(); }));
    rivalLayout->addWidget(m_rival);
    rivalLayout->addWidget(m_rivalName, 1);
    m_exhibitionPanel->layout()->addWidget(m_rivalPanel);

    m_favouritesPanel = panel("Panel_Stow");
    m_favourites = makeTree("TreeView3", m_favouritesPanel);
    m_favouritesPanel->layout()->addWidget(m_favourites);

    connect(m_categoryButton, &QToolButton::clicked, this, [this] { showTree(Tree::Category); });
    connect(m_exhibitButton, &QToolButton::clicked, this, [this] { showTree(Tree::Exhibition); });
    connect(m_stowButton, &QToolButton::clicked, this, [this] { showTree(Tree::Favourites); });
    connect(m_scope, &QButtonGroup::idClicked, this, [this] { updateScopeOptions(); });
    connect(m_rival, &QCheckBox::toggled, m_rivalName, &QLineEdit::setEnabled);
    connect(m_category, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* n) { categoryClicked(n); });
    connect(m_category, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* n) { categoryDoubleClicked(n); });
    connect(m_exhibition, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* n) { exhibitionDoubleClicked(n); });
    connect(m_favourites, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* n) { favouritesDoubleClicked(n); });

    const bool generic = m_host.industry() == QLatin1String("BASEKIT");
    if (generic)
        m_exhibitButton->hide();
    // Exhibitions-only sessions are held to 参展 with the scope box hidden; exhibitionDoubleClicked
    // also forces Booked for them.
    if (exhibitionsOnly()) {
        m_categoryButton->setEnabled(false);
        m_scope->button(1)->setChecked(true);
        m_scopeBox->hide();
    }
    // Run once so that the rival panel's visibility matches the starting scope.
    updateScopeOptions();
    showTree(exhibitionsOnly() && !generic ? Tree::Exhibition : Tree::Category);
}

bool CentreTrees::exhibitionsOnly() const
{
    return m_host.session().onlyManagesExhibition;
}

QString CentreTrees::projectSelection() const
{
    return m_host.projectGroup().trimmed();
}

void CentreTrees::buildTrees()
{
    rebuildGroupTree();
    buildExhibitionTree();
    buildFavouritesTree();
}

void CentreTrees::rebuildGroupTree()
{
    const SessionContext& s = m_host.session();
    // The scope passes the trimmed project group, the super-admin flag and the categories the
    // session may operate.
    const GroupTreeScope scope{projectSelection(), s.isSuperAdmin(), s.operableCategories};
    fillGroupTree(*m_category, loadGroupTree(m_host.data().connection(), scope));
}

void CentreTrees::buildExhibitionTree()
{
    db::Connection& conn = m_host.data().connection();
    m_exhibition->clear();
    auto* root = new QTreeWidgetItem(m_exhibition, {QStringLiteral("展会客户")});
    root->setData(0, kKindRole, RootNode);
    QStringList types;
    types << lookups::codeNames(conn, CodeKind::ExhibitionType);
    // A manager's exhibitions are those whose comma-separated managers name him whole.
    const QString user = m_host.session().userName;
    const QString project = projectSelection();
    for (const QString& type : types) {
        auto* typeItem = new QTreeWidgetItem(root, {type});
        typeItem->setData(0, kKindRole, TypeNode);
        QString where = QStringLiteral("F_Type=") + sql::q(type);
        // Both F_Managers and the user name are wrapped in full-width commas before matching. The
        // user "ab" then matches "ab，cd" but not "abc". The user part goes through
        // likeContainsEscaped, so wildcards in a name match themselves.
        if (exhibitionsOnly())
            where += QStringLiteral(" and ('，'||coalesce(F_Managers,'')||'，') like ") +
                     sql::likeContainsEscaped(QStringLiteral("，") + user + QStringLiteral("，"));
        else if (!project.isEmpty())
            where += QStringLiteral(" and ProjectName=") + sql::q(project);
        // One query per type. A type with no exhibitions still gets its empty node.
        QSqlQuery q = conn.query(QStringLiteral("select distinct ExhibitionName from "
                                                "T_Exhibition where %1 order by ExhibitionName")
                                     .arg(where));
        while (q.next()) {
            const QString name = q.value(0).toString().trimmed();
            // Blank names are skipped; the others are trimmed before they are shown.
            if (name.isEmpty())
                continue;
            auto* item = new QTreeWidgetItem(typeItem, {name});
            item->setData(0, kKindRole, NameNode);
        }
    }
    root->setExpanded(true);
}

void CentreTrees::buildFavouritesTree()
{
    const QString user = m_host.session().userName;
    m_favourites->clear();
    // The root's title is the user name followed by 收藏夹. Folder items carry no data;
    // favouritesDoubleClicked tells them from the root by their parent.
    auto* root = new QTreeWidgetItem(m_favourites, {user + QStringLiteral("收藏夹")});
    for (const QString& folder : favourites::userFolders(m_host.data().connection(), user))
        new QTreeWidgetItem(root, {folder});
    root->setExpanded(true);
}

void CentreTrees::showTree(Tree tree)
{
    // favouritesShownChanged fires only when the favourites panel's visibility flips. Going from
    // Category to Exhibition emits nothing; going from Exhibition to Favourites emits true.
    const bool wasFavourites = m_shown == Tree::Favourites;
    m_shown = tree;
    m_categoryButton->setChecked(tree == Tree::Category);
    m_exhibitButton->setChecked(tree == Tree::Exhibition);
    m_stowButton->setChecked(tree == Tree::Favourites);
    m_categoryPanel->setVisible(tree == Tree::Category);
    m_exhibitionPanel->setVisible(tree == Tree::Exhibition);
    m_favouritesPanel->setVisible(tree == Tree::Favourites);
    if (wasFavourites != (tree == Tree::Favourites))
        emit favouritesShownChanged(tree == Tree::Favourites);
}

ExhibitionScope CentreTrees::exhibitionScope() const
{
    // Id 0 is Intended and 2 is Either; 1, or no checked button (-1), gives Booked.
    switch (m_scope->checkedId()) {
    case 0:
        return ExhibitionScope::Intended;
    case 2:
        return ExhibitionScope::Either;
    default:
        return ExhibitionScope::Booked;
    }
}

void CentreTrees::updateScopeOptions()
{
    // Rivals can be chosen only with the 参展 scope and outside exhibitions-only sessions.
    m_rivalPanel->setVisible(!exhibitionsOnly() && exhibitionScope() == ExhibitionScope::Booked);
}

void CentreTrees::pickRival()
{
    if (!m_rivalName->isEnabled())
        return;
    const auto& picker = m_host.windows().pickers().code;
    // With no code picker registered, the double click does nothing.
    if (!picker.registered())
        return;
    // If the picker returns nothing, the rival name stays as it was.
    if (const auto picked =
            picker(m_host, CodePickRequest{.kind = codeItemText(CodeKind::CompetitorCompany)}))
        m_rivalName->setText(picked->text);
}

void CentreTrees::categoryClicked(QTreeWidgetItem* node)
{
    const GroupNodeInfo info = groupNodeInfo(node);
    QString code, name, project;
    // A group node supplies its code, name and project, and a project node only its project. The
    // root clears all three. Any other node returns before anything is written. The config is
    // written before groupSelected is emitted.
    if (info.kind == GroupNodeInfo::Kind::Group) {
        code = info.code;
        name = info.name;
        project = info.project;
    } else if (info.kind == GroupNodeInfo::Kind::Project) {
        project = info.project;
    } else if (info.kind != GroupNodeInfo::Kind::Root) {
        return;
    }
    IniFile& ini = m_host.data().config();
    ini.writeString(kLogin, QStringLiteral("Catecode"), code);
    ini.writeString(kLogin, QStringLiteral("Category"), name);
    emit groupSelected(code, name, project);
}

void CentreTrees::categoryDoubleClicked(QTreeWidgetItem* node)
{
    const GroupNodeInfo info = groupNodeInfo(node);
    // The composer uses the session and today's date from Clock.
    const CustomerListComposer composer(m_host.session(), Clock::instance().today());
    switch (info.kind) {
    case GroupNodeInfo::Kind::Root:
        emit listsRequested(composer.root(CustomerList::Main),
                            composer.root(CustomerList::Project));
        return;
    case GroupNodeInfo::Kind::Project:
    // Project and group nodes share one path, passing the node's code and project to both lists.
    case GroupNodeInfo::Kind::Group:
        emit listsRequested(composer.categoryNode(CustomerList::Main, info.code, info.project),
                            composer.categoryNode(CustomerList::Project, info.code, info.project));
        return;
    case GroupNodeInfo::Kind::None:
        return;
    }
}

void CentreTrees::exhibitionDoubleClicked(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int kind = node->data(0, kKindRole).toInt();
    // The root never lists anything, and in exhibitions-only sessions neither do type nodes.
    // Otherwise a type node is passed with typeNode set and its text as the name.
    if (kind == RootNode || (kind == TypeNode && exhibitionsOnly()))
        return;
    ExhibitionNode n;
    n.name = node->text(0);
    n.typeNode = kind == TypeNode;
    // Exhibitions-only sessions get Booked and no rivals, whatever the hidden controls hold. The
    // rival name is always passed, trimmed, even when rivals is false.
    n.scope = exhibitionsOnly() ? ExhibitionScope::Booked : exhibitionScope();
    n.rivals = !exhibitionsOnly() && m_rival->isChecked();
    n.rivalName = m_rivalName->text().trimmed();
    const CustomerListComposer composer(m_host.session(), Clock::instance().today());
    emit listsRequested(composer.exhibitionNode(CustomerList::Main, n),
                        composer.exhibitionNode(CustomerList::Project, n));
}

void CentreTrees::favouritesDoubleClicked(QTreeWidgetItem* node)
{
    // The root is the user's name, not a folder.
    if (!node || !node->parent())
        return;
    const CustomerListComposer composer(m_host.session(), Clock::instance().today());
    // folderOpened is emitted first, so listeners already know the folder when listsRequested
    // arrives. The empty project statement leaves the project-group list as it is.
    emit folderOpened(node->text(0));
    emit listsRequested(composer.favouritesNode(node->text(0)), QString());
}

} // namespace crm::client::centre
