#pragma once

#include "common/db/Connection.h"

#include <QList>
#include <QStringList>
#include <QVariant>

// The pieces of database::seed, each writing one group of configuration tables.
namespace crm::database::seeding {

// The project group and the categories that a new database starts with.
QString defaultProject();
struct CategorySeed
{
    QString code;
    QString name;
    int limitDays;
};
QList<CategorySeed> defaultCategories();

// One INSERT per row, values through the quoting helpers, rows in list order so identities
// follow it.
void insertRows(db::Connection& conn, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows);

void seedGridColumns(db::Connection& conn);   // T_FieldShow
void seedMustFields(db::Connection& conn);    // T_MustField
void seedImportTargets(db::Connection& conn); // T_Import
void seedCodeLists(db::Connection& conn);     // T_Code, the name tables, T_Other, T_KeyWords

} // namespace crm::database::seeding
