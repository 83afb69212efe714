/*
 * Turns the T_FieldShow rows of a table key into grid columns, and writes them back. readFieldShow
 * reads the configured fields in ShowID order, and the two Build functions add one column per row.
 * SaveGridLayout stores the on-screen position and width of each column as its ShowID and width,
 * so the next build shows the same order. ApplyGridSort and GridSortOrder turn the grid's sort
 * markers into a dataset sort text and a database order-by list. A column shown through its "_Str"
 * companion is saved under the configured field name.
 */
#include "common/ui/GridColumns.h"

#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "common/ui/Ports.h"

namespace crm::ui {

namespace {

const QString kCompanionSuffix = QStringLiteral("_Str");

struct FieldShowRow
{
    QString field;
    QString title;
    int width;
    bool showUp;
};

std::vector<FieldShowRow> readFieldShow(const QString& tableKey, db::Connection& conn)
{
    db::Dataset qry(&conn);
    OpenSql(gridColumnsSql(tableKey), qry);
    std::vector<FieldShowRow> rows;
    // At most kMaxGridColumns (51) rows are taken, and any further configured rows are ignored.
    for (qry.first(); !qry.eof() && rows.size() < size_t(kMaxGridColumns); qry.next()) {
        const QVariant width = qry.field(QStringLiteral("Width"));
        // A missing or non-positive width becomes kDefaultColumnWidth, so a row with width 0 gives
        // an 80-wide column. ShowUp counts only when it is exactly 1.
        rows.push_back({qry.fieldText(QStringLiteral("Field")).trimmed(),
                        qry.fieldText(QStringLiteral("Name")),
                        width.isNull() || width.toInt() <= 0 ? kDefaultColumnWidth : width.toInt(),
                        qry.field(QStringLiteral("ShowUp")).toInt() == 1});
    }
    return rows;
}

} // namespace

QString gridColumnsSql(const QString& tableKey)
{
    // Only rows with show=1 are selected, in ShowID order. That order is the one SaveGridLayout
    // writes, so it decides the column order.
    return QStringLiteral("select * from T_FieldShow where show=1 and TableName=") +
           sql::q(tableKey) + QStringLiteral(" order by ShowID");
}

void BuildGridColumns(DataGrid& grid, db::Dataset& dataset, const QString& tableKey,
                      db::Connection& conn)
{
    // The frozen count is reset before the columns are cleared. It is set again only after every
    // column exists.
    grid.setFrozenColumnCount(0);
    grid.clearColumns();
    if (grid.dataset() != &dataset)
        grid.setDataset(&dataset);
    for (const FieldShowRow& row : readFieldShow(tableKey, conn)) {
        GridColumn c;
        // Both engines report memo and short text alike; a memo is known by the companion
        // the list query delivers beside it.
        const QString companion = row.field + kCompanionSuffix;
        // Example: for a configured field Remark, a dataset that also has Remark_Str gets its
        // column bound to Remark_Str, with companion set.
        c.companion = dataset.hasField(companion);
        c.field = c.companion ? companion : row.field;
        c.title = row.title;
        c.width = row.width;
        c.titleButton = true;
        const int column = grid.addColumn(c);
        if (row.showUp)
            grid.setSortMarker(column, SortMarker::Down);
    }
    // Three or more columns freeze the first two. One or two columns freeze none.
    grid.setFrozenColumnCount(grid.columnCount() >= 3 ? 2 : 0);
}

void BuildPlainGridColumns(DataGrid& grid, const QString& tableKey, db::Connection& conn)
{
    // Unlike BuildGridColumns, this does not bind a dataset, look up companions, add title
    // buttons, set sort markers or freeze columns.
    grid.clearColumns();
    for (const FieldShowRow& row : readFieldShow(tableKey, conn)) {
        GridColumn c;
        c.field = row.field;
        c.title = row.title;
        c.width = row.width;
        grid.addColumn(c);
    }
}

void SaveGridLayout(DataGrid& grid, const QString& tableKey, db::Connection& conn)
{
    // Every column's place and width, or none of them.
    db::Transaction t(conn);
    // visualColumns lists the logical column indexes in screen order. The column at screen
    // position i gets ShowID i, counting from 0.
    const std::vector<int> order = grid.visualColumns();
    for (size_t i = 0; i < order.size(); ++i) {
        const GridColumn& c = grid.column(order[i]);
        QString field = c.field;
        // Only companion columns lose the suffix, compared without regard to case, so Remark_Str
        // is saved as Remark. A configured field whose own name ends in _Str keeps it.
        if (c.companion && field.endsWith(kCompanionSuffix, Qt::CaseInsensitive))
            field.chop(kCompanionSuffix.size());
        conn.exec(QStringLiteral("update T_FieldShow set showid=") + sql::num(qint64(i)) +
                  QStringLiteral(",width=") + sql::num(qint64(grid.columnWidth(order[i]))) +
                  QStringLiteral(" where tablename=") + sql::q(tableKey) +
                  QStringLiteral(" and field=") + sql::q(field));
    }
    t.commit();
    // The message is shown only after the commit, and through the message port.
    messageBox(&grid, QStringLiteral("提示"), QStringLiteral("保存列属性成功!"),
               QMessageBox::Information);
}

QString ApplyGridSort(DataGrid& grid, db::Dataset& dataset)
{
    QString text;
    for (const DataGrid::MarkedColumn& m : grid.sortMarkers()) {
        const GridColumn& c = grid.column(m.column);
        text += c.field;
        // An Up marker sorts descending. "nulls last" is added only to ascending keys whose column
        // has nullsLast set.
        if (m.marker == SortMarker::Up)
            text += QStringLiteral(" DESC");
        else if (c.nullsLast)
            text += QStringLiteral(" nulls last");
        // Each key ends with a separator. chop(2) then removes the last two characters of the
        // final one. Example: only Company marked Up gives "Company DESC , ", which becomes "
        // Company DESC " after the chop and prepend.
        text += m.marker == SortMarker::Up ? QStringLiteral(" , ") : QStringLiteral(", ");
    }
    if (!text.isEmpty()) {
        text.chop(2);
        text.prepend(QStringLiteral("  "));
    }
    // With the dataset closed, the text is still returned, but no sort is set.
    if (dataset.isOpen())
        dataset.setSort(text);
    return text;
}

QString GridSortOrder(const DataGrid& grid)
{
    QStringList keys;
    for (const DataGrid::MarkedColumn& m : grid.sortMarkers()) {
        const GridColumn& c = grid.column(m.column);
        const bool desc = m.marker == SortMarker::Up;
        // Descending keys always get "nulls last". Ascending keys get it only for nullsLast
        // columns, and "nulls first" otherwise. For example, Company marked Down without nullsLast
        // gives "Company asc nulls first".
        keys << c.field + (desc ? QStringLiteral(" desc") : QStringLiteral(" asc")) +
                    (desc || c.nullsLast ? QStringLiteral(" nulls last")
                                         : QStringLiteral(" nulls first"));
    }
    return keys.join(QStringLiteral(", "));
}

} // namespace crm::ui
