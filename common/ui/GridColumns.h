#pragma once

#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QString>

namespace crm::ui {

class DataGrid;

// Grids whose columns are configuration data: the rows of T_FieldShow for a grid's table key.
constexpr int kMaxGridColumns = 51;
// The width of a configured column whose row gives none.
constexpr int kDefaultColumnWidth = 80;

QString gridColumnsSql(const QString& tableKey);

// Rebuilds a multi-column grid over the dataset from T_FieldShow: titles with sort buttons,
// "ShowUp" columns marked "down", a memo field shown through its "_Str" companion when the
// dataset delivers one, and the first two columns frozen when there are three or more.
// Database errors propagate and leave the grid without columns.
void BuildGridColumns(DataGrid& grid, db::Dataset& dataset, const QString& tableKey,
                      db::Connection& conn);
// The same for a plain grid: every column bound to its field as configured.
void BuildPlainGridColumns(DataGrid& grid, const QString& tableKey, db::Connection& conn);
// Writes the on-screen column order and widths back to T_FieldShow, then reports success.
// A failing update propagates; the rows already written stay written.
void SaveGridLayout(DataGrid& grid, const QString& tableKey, db::Connection& conn);
// The grid's sort markers as a sort text ("  Company DESC , CustCode"), set on the dataset when
// it is open (empty clears its sort); the caller keeps the text in its session.
QString ApplyGridSort(DataGrid& grid, db::Dataset& dataset);
// The same markers as an "order by" list for the database ("Company desc nulls last, CustCode
// asc nulls first"): every key says where its NULLs go, as the dataset places them, so that
// both engines order rows as the screen does.
QString GridSortOrder(const DataGrid& grid);

} // namespace crm::ui
