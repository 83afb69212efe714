#pragma once

#include "common/db/Connection.h"

#include <QString>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// The customer-group tree: a root "客户分组", one node per project group and under each its
// groups nested by code (two digits per level, at most six levels). The loader reads only the
// two group tables, never a customer; the filler puts the result into a tree view. The group
// window and the customer centre share both.
namespace crm::client {

constexpr int kGroupLevels = 6;

// The level of a group code: 1 for 2 characters, 2 for 4, ... 6 for 12; 0 for any other length.
int groupLevel(const QString& code);

struct GroupTreeScope
{
    QString projectFilter;      // the project group of that name only; empty: all
    bool allGroups = false;     // the super administrator sees every group
    QString operableCategories; // otherwise only these codes ("01,0102"; "00" for none)
};

struct GroupEntry
{
    QString code; // trimmed
    QString name; // trimmed
    int limitDay = 0;
    int level = 1;
    int parent = -1; // index of the parent group in the project's list; -1: the project node
};

struct ProjectEntry
{
    QString name;
    std::vector<GroupEntry> groups; // in code order; a parent before its children
};

// The project groups with their groups. A group hangs under the nearest group above it that
// is listed (code without its last two digits, then without four, ...), else directly under
// its project, so a group whose parent the user may not see is still shown. Codes of no level
// are left out. Failures propagate as db::DbError.
std::vector<ProjectEntry> loadGroupTree(db::Connection& conn, const GroupTreeScope& scope);

// What a node of the filled tree stands for.
struct GroupNodeInfo
{
    enum class Kind { None, Root, Project, Group };
    Kind kind = Kind::None;
    QString code; // groups only
    QString name; // groups only
    QString project;
    int limitDay = 0;
};

// Clears the tree and fills it: the root, the project nodes, the group nodes reading
// code + "-" + name. The first project node is expanded.
void fillGroupTree(QTreeWidget& tree, const std::vector<ProjectEntry>& projects);
GroupNodeInfo groupNodeInfo(const QTreeWidgetItem* node);
// Keeps the tree's top-level nodes expanded: a double click on a root (which windows answer
// with a command of their own) or a key press would otherwise fold the whole tree away. Their
// expand markers are hidden. Calling it again on the same tree does nothing.
void holdRootsOpen(QTreeWidget& tree);
// A group node under parent (a project node or a group node), as the filler makes them.
QTreeWidgetItem* addGroupNode(QTreeWidgetItem* parent, const GroupEntry& group,
                              const QString& project);
// The group node of the code under the project, or null.
QTreeWidgetItem* findGroupNode(const QTreeWidget& tree, const QString& project,
                               const QString& code);
QTreeWidgetItem* findProjectNode(const QTreeWidget& tree, const QString& project);

// A window that shows a group tree built by these functions (the customer centre) and
// rebuilds it when the group window changed groups.
class GroupTreeHolder
{
public:
    virtual ~GroupTreeHolder() = default;
    virtual void rebuildGroupTree() = 0;
};

} // namespace crm::client
