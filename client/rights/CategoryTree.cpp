#include "client/rights/CategoryTree.h"

#include "client/core/Lookups.h"

#include "common/SqlText.h"
#include "common/db/Dataset.h"

#include <QSet>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <array>
#include <vector>

namespace crm::client {

namespace {

constexpr int kLevels = 6;

QTreeWidgetItem* checkNode(QTreeWidgetItem* parent, const QString& text)
{
    auto* node = new QTreeWidgetItem(parent, QStringList{text});
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    node->setCheckState(0, Qt::Unchecked);
    return node;
}

void addProjectGroups(QTreeWidgetItem* project, db::Connection& conn, const QString& name)
{
    db::Dataset groups(&conn);
    groups.setSql(QStringLiteral("select * from category where F_Project like %1 order by code")
                      .arg(sql::likeContains(name)));
    groups.open();
    // The last node made on each level; a new node forgets the deeper ones, so a code never
    // lands under a branch of another parent.
    std::array<QTreeWidgetItem*, kLevels + 1> last{};
    last[0] = project;
    for (groups.first(); !groups.eof(); groups.next()) {
        const QString code = groups.fieldText(QStringLiteral("code")).trimmed();
        const QString text =
            code + QLatin1Char('-') + groups.fieldText(QStringLiteral("name")).trimmed();
        const qsizetype length = code.size();
        if (length < 2 || length > 2 * kLevels || length % 2 != 0)
            continue; // not a code of the hierarchy
        const size_t level = size_t(length / 2);
        QTreeWidgetItem* parent = last[level - 1];
        if (!parent)
            continue; // no node on the level above to hang it under
        last[level] = checkNode(parent, text);
        for (size_t deeper = level + 1; deeper <= kLevels; ++deeper)
            last[deeper] = nullptr;
    }
}

} // namespace

void buildCategoryTree(QTreeWidget& tree, db::Connection& conn)
{
    tree.clear();
    tree.setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("客户分组")});
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    root->setCheckState(0, Qt::Unchecked);

    for (const QString& name : lookups::projectGroups(conn))
        addProjectGroups(checkNode(root, name), conn, name);
    root->setExpanded(true);
}

void checkCategoryTree(QTreeWidget& tree, db::Connection& conn, const QString& table,
                       const QString& userName)
{
    // The user's rows read once; names compare without case, as the columns do.
    QSet<QString> stored;
    {
        QSqlQuery q = conn.query(
            QStringLiteral("select F_Name from %1 where F_Code=%2").arg(table, sql::q(userName)));
        while (q.next())
            stored.insert(q.value(0).toString().toLower());
    }
    std::vector<QTreeWidgetItem*> found;
    QSet<const QTreeWidgetItem*> aboveFound;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        if (!stored.contains(node->text(0).toLower()))
            continue;
        found.push_back(node);
        for (const QTreeWidgetItem* up = node->parent(); up; up = up->parent())
            aboveFound.insert(up);
    }
    // Checking a node checks its whole branch, so a stored parent (kept because it was partly
    // checked) is left to follow its stored children; alone it stands for the whole branch.
    for (QTreeWidgetItem* node : found)
        if (!aboveFound.contains(node))
            node->setCheckState(0, Qt::Checked);
}

QStringList checkedCategoryTexts(const QTreeWidget& tree)
{
    QStringList texts;
    const QTreeWidgetItem* root = tree.topLevelItem(0);
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        const QTreeWidgetItem* node = *it;
        if (node == root || node->checkState(0) == Qt::Unchecked)
            continue;
        // Groups only: a project whose name has a "-" would pass for a group code.
        const bool group = node->parent() && node->parent() != root;
        if (group && node->text(0).contains(QLatin1Char('-')))
            texts << node->text(0);
    }
    return texts;
}

} // namespace crm::client
