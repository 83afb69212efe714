/*
 * Builds the customer-group tree in two steps. loadGroupTree reads the project groups, then per
 * project its groups in code order, linking each to the nearest listed ancestor by list index;
 * fillGroupTree turns that into tree items, storing kind, code, name, project and contact cycle in
 * item data roles that groupNodeInfo reads back. findGroupNode and findProjectNode walk the filled
 * tree by those roles or by a project node's text, so they find only items made by node and
 * addGroupNode.
 */
#include "client/customers/GroupTree.h"

#include "common/SqlText.h"

#include <QApplication>
#include <QHash>
#include <QSqlQuery>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace crm::client {

namespace {

// Item data roles from Qt::UserRole up; node and addGroupNode store them and groupNodeInfo reads
// them back.
enum Role { KindRole = Qt::UserRole, CodeRole, NameRole, ProjectRole, LimitRole };

// Each trimmed code goes through sql::q and the results are joined by commas, so " 01, ,0102"
// yields two entries; input with no code yields empty text.
QString inList(const QString& codes)
{
    QStringList quoted;
    for (const QString& code : codes.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!code.trimmed().isEmpty())
            quoted << sql::q(code.trimmed());
    return quoted.join(QLatin1Char(','));
}

QTreeWidgetItem* node(QTreeWidgetItem* parent, const QString& text, GroupNodeInfo::Kind kind,
                      const QString& project)
{
    auto* item = new QTreeWidgetItem(parent, QStringList{text});
    item->setData(0, KindRole, int(kind));
    item->setData(0, ProjectRole, project);
    return item;
}

} // namespace

int groupLevel(const QString& code)
{
    const qsizetype length = code.size();
    // For example 0102 gives 2, while 010, a single digit or fourteen characters give 0.
    if (length < 2 || length > 2 * kGroupLevels || length % 2 != 0)
        return 0;
    return int(length / 2);
}

std::vector<ProjectEntry> loadGroupTree(db::Connection& conn, const GroupTreeScope& scope)
{
    std::vector<ProjectEntry> projects;
    {
        // Read to the end and closed before the next statement: one statement at a time.
        // The selection is a whole project-group name: 默认项目组 must not bring in
        // 默认项目组二部 too.
        const QString filter = scope.projectFilter.trimmed();
        QSqlQuery p = conn.query(
            QStringLiteral("select F_Name from T_Project%1 order by F_ID")
                .arg(filter.isEmpty() ? QString()
                                      : QStringLiteral(" where trim(F_Name)=") + sql::q(filter)));
        while (p.next())
            projects.push_back({p.value(0).toString().trimmed(), {}});
    }

    QString restriction;
    if (!scope.allGroups) {
        const QString codes = inList(scope.operableCategories);
        // With no code to match, every project comes back without groups and category is not
        // queried.
        if (codes.isEmpty())
            return projects; // no group at all
        restriction = QStringLiteral(" and Code in (%1)").arg(codes);
    }
    for (ProjectEntry& project : projects) {
        QSqlQuery g = conn.query(
            QStringLiteral("select Code, Name, F_Limitday from category where F_Project=%1%2 "
                           "order by Code")
                .arg(sql::q(project.name), restriction));
        QHash<QString, int> byCode;
        while (g.next()) {
            GroupEntry e;
            e.code = g.value(0).toString().trimmed();
            e.name = g.value(1).toString().trimmed();
            e.limitDay = g.value(2).toInt();
            e.level = groupLevel(e.code);
            // Codes of no level and codes repeated within one project are skipped, so each code
            // appears once per project.
            if (e.level == 0 || byCode.contains(e.code))
                continue;
            // The nearest listed group above; codes in order put it before its children.
            for (QString up = e.code.chopped(2); !up.isEmpty(); up.chop(2)) {
                const auto found = byCode.constFind(up);
                if (found != byCode.constEnd()) {
                    e.parent = found.value();
                    break;
                }
            }
            // The stored index is the position the entry is about to take in project.groups.
            byCode.insert(e.code, int(project.groups.size()));
            project.groups.push_back(std::move(e));
        }
    }
    return projects;
}

void fillGroupTree(QTreeWidget& tree, const std::vector<ProjectEntry>& projects)
{
    using Kind = GroupNodeInfo::Kind;
    tree.clear();
    tree.setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("客户分组")});
    root->setData(0, KindRole, int(Kind::Root));
    QTreeWidgetItem* first = nullptr;
    for (const ProjectEntry& project : projects) {
        QTreeWidgetItem* projectNode = node(root, project.name, Kind::Project, project.name);
        if (!first)
            first = projectNode;
        std::vector<QTreeWidgetItem*> made;
        made.reserve(project.groups.size());
        for (const GroupEntry& g : project.groups) {
            // A parent always precedes its children in the list, so made already holds its item at
            // that index.
            QTreeWidgetItem* parent = g.parent >= 0 ? made[size_t(g.parent)] : projectNode;
            made.push_back(addGroupNode(parent, g, project.name));
        }
    }
    root->setExpanded(true);
    // Only the first project node is expanded; with no project only the root is.
    if (first)
        first->setExpanded(true);
}

QTreeWidgetItem* addGroupNode(QTreeWidgetItem* parent, const GroupEntry& group,
                              const QString& project)
{
    QTreeWidgetItem* item = node(parent, group.code + QLatin1Char('-') + group.name,
                                 GroupNodeInfo::Kind::Group, project);
    item->setData(0, CodeRole, group.code);
    item->setData(0, NameRole, group.name);
    item->setData(0, LimitRole, group.limitDay);
    item->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    return item;
}

void holdRootsOpen(QTreeWidget& tree)
{
    // A dynamic property marks the tree, so a second call adds no second connection.
    const char* const held = "crmRootsHeldOpen";
    if (tree.property(held).toBool())
        return;
    tree.setProperty(held, true);
    tree.setRootIsDecorated(false);
    // Any collapsed item without a parent is expanded again; the tree is both sender and context,
    // so the connection ends with it.
    QObject::connect(&tree, &QTreeWidget::itemCollapsed, &tree, [&tree](QTreeWidgetItem* item) {
        if (item && !item->parent())
            tree.expandItem(item);
    });
}

GroupNodeInfo groupNodeInfo(const QTreeWidgetItem* item)
{
    GroupNodeInfo info;
    if (!item)
        return info;
    // Data absent from an item reads as 0 and empty strings, so an item not made here reads as
    // Kind::None.
    info.kind = GroupNodeInfo::Kind(item->data(0, KindRole).toInt());
    info.code = item->data(0, CodeRole).toString();
    info.name = item->data(0, NameRole).toString();
    info.project = item->data(0, ProjectRole).toString();
    info.limitDay = item->data(0, LimitRole).toInt();
    return info;
}

QTreeWidgetItem* findGroupNode(const QTreeWidget& tree, const QString& project, const QString& code)
{
    // Visits every item depth-first; the const_cast is needed because QTreeWidgetItemIterator
    // takes a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        const GroupNodeInfo info = groupNodeInfo(*it);
        if (info.kind == GroupNodeInfo::Kind::Group && info.code == code && info.project == project)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem* findProjectNode(const QTreeWidget& tree, const QString& project)
{
    // Only children of the first top-level item are searched, matched by their displayed text,
    // which node sets to the project name.
    const QTreeWidgetItem* root = tree.topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->text(0) == project)
            return root->child(i);
    return nullptr;
}

} // namespace crm::client
