#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QString>

class QPrinter;

namespace crm::ui {

class DataGrid;

struct GridPrintOptions
{
    QString title;                       // printed above the rows on every page
    QMarginsF marginsMm{10, 10, 10, 10}; // left, top, right, bottom
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// Sets A4, the orientation and the margins; preview and PDF call it, a caller printing on its
// own printer may too.
void prepareGridPrinter(QPrinter& printer, const GridPrintOptions& options);
// Draws the grid's columns in on-screen order and its visible rows on the printer, page by
// page, with the title and the column titles on every page and the footer row at the end.
// Returns the number of pages, 0 when the printer could not be opened.
int printGrid(const DataGrid& grid, QPrinter& printer, const GridPrintOptions& options);
// A print preview, from which the user prints; runs through the dialog port.
int previewGrid(DataGrid& grid, const GridPrintOptions& options);
// Writes the printout as a PDF file; true when the file was written.
bool saveGridAsPdf(const DataGrid& grid, const QString& fileName, const GridPrintOptions& options);

} // namespace crm::ui
