/*
 * Adds the six exhibition-list columns to a grid in the order listed, building one GridColumn for
 * each from a static description. The two date fields use the Date format and the rest are plain.
 */
#include "client/exhibition/ExhibitionColumns.h"

#include "common/ui/DataGrid.h"
#include "common/ui/GridColumns.h"

namespace crm::client {

void addExhibitionColumns(ui::DataGrid& grid, bool sortableTitles)
{
    struct Col
    {
        const char* field;
        const char* title;
        int width;
        ui::ColumnFormat format;
    };
    for (const Col& c : {Col{"ExhibitionName", "展会名称", 200, ui::ColumnFormat::Plain},
                         Col{"YearMonth", "举办年月", 70, ui::ColumnFormat::Plain},
                         Col{"ProjectName", "所属项目组", 90, ui::ColumnFormat::Plain},
                         Col{"StartDate", "开始日期", 85, ui::ColumnFormat::Date},
                         Col{"EndDate", "结束日期", 85, ui::ColumnFormat::Date},
                         Col{"F_Type", "展会类别", 90, ui::ColumnFormat::Plain}}) {
        ui::GridColumn column;
        // Field names are ASCII and read as Latin-1, while the titles are Chinese literals and
        // must be read as UTF-8.
        column.field = QString::fromLatin1(c.field);
        column.title = QString::fromUtf8(c.title);
        column.width = c.width;
        column.format = c.format;
        column.titleButton = sortableTitles;
        grid.addColumn(column);
    }
}

} // namespace crm::client
