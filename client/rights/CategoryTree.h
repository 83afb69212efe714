#pragma once

#include "common/db/Connection.h"

#include <QStringList>

class QTreeWidget;

namespace crm::client {

// The customer-group check tree of the rights editor: a root "客户分组", one node per project
// group, and under each the groups of that project nested by their codes (2, 4, ... 12
// characters, two per level). Each group node reads code + "-" + name; nodes show checked,
// unchecked or partly checked, a parent following its children.
void buildCategoryTree(QTreeWidget& tree, db::Connection& conn);

// Checks every group node for which "select F_ID from <table> where F_Code=<user> and
// F_Name=<node text>" finds a row, except a node below which another one was found: that
// node follows its found children instead of checking its whole branch. A failing statement
// propagates and stops at that node.
void checkCategoryTree(QTreeWidget& tree, db::Connection& conn, const QString& table,
                       const QString& userName);

// The texts of the nodes to store: checked or partly checked group nodes (containing "-"),
// never the root or a project node, in tree order.
QStringList checkedCategoryTexts(const QTreeWidget& tree);

} // namespace crm::client
