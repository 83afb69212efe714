#pragma once

namespace crm::ui {
class DataGrid;
}

namespace crm::client {

// The exhibition list's columns, the same in the exhibitions window and the search dialog.
// sortableTitles: a title click sorts the list.
void addExhibitionColumns(ui::DataGrid& grid, bool sortableTitles);

} // namespace crm::client
