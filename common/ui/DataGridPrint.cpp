/*
 * Lays out and draws a grid as a paged table on a printer. printGrid takes the columns in
 * on-screen order with their screen widths converted to printer pixels, scales them down to fit
 * the page width and counts how many rows fit on a page. Each page then gets the title, a shaded
 * row of column titles, the next run of data rows, and after the last data row the footer row,
 * with a page number line at the bottom. previewGrid and saveGridAsPdf set up a printer with
 * prepareGridPrinter and call printGrid.
 */
#include "common/ui/DataGridPrint.h"

#include "common/ui/DataGrid.h"
#include "common/ui/Ports.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cmath>

namespace crm::ui {

namespace {

// Chinese text must come out in a CJK face whatever the desktop's default font is.
QFont printFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

struct PrintColumn
{
    // The grid's logical column number, its left edge and width in printer pixels, and the
    // alignment its cells use.
    int logical;
    double x;
    double width;
    Qt::Alignment align;
};

} // namespace

void prepareGridPrinter(QPrinter& printer, const GridPrintOptions& options)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(options.orientation);
    printer.setPageMargins(options.marginsMm, QPageLayout::Millimeter);
}

int printGrid(const DataGrid& grid, QPrinter& printer, const GridPrintOptions& options)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    // The painter's origin is the top-left of the printable area inside the margins, so only the
    // size of that area is needed.
    const QRectF page(QPointF(0, 0),
                      printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const double dpi = printer.resolution();

    const QFont body = printFont(9);
    const QFont bold = printFont(9, true);
    const QFont titleFont = printFont(14, true);
    const QFontMetricsF fm(body, &printer);
    const double rowH = std::ceil(fm.height() * 1.6);
    const double titleH = std::ceil(QFontMetricsF(titleFont, &printer).height() * 1.8);
    const double pageNoH = std::ceil(fm.height() * 1.8);
    // Cell text is inset by a fortieth of an inch on each side.
    const double pad = dpi / 40;

    // Screen widths, scaled down when the columns are wider than the page.
    std::vector<PrintColumn> cols;
    double total = 0;
    // Screen widths are taken as 96 per inch: an 80-pixel column at 1200 dpi becomes 1000 printer
    // pixels.
    const double screenToDevice = dpi / 96.0;
    for (int logical : grid.visualColumns()) {
        const double w = grid.columnWidth(logical) * screenToDevice;
        if (w <= 0)
            continue;
        // Alignment comes from row 0; with no rows the index is invalid and the column falls back
        // to left alignment.
        const QVariant a = grid.model()->index(0, logical).data(Qt::TextAlignmentRole);
        cols.push_back({logical, total, w,
                        a.isValid() ? Qt::Alignment(a.toInt()) : Qt::AlignLeft | Qt::AlignVCenter});
        total += w;
    }
    // Example: columns totalling 12000 pixels on a page 9000 wide give a scale of 0.75 for every
    // position and width.
    const double scale = total > page.width() ? page.width() / total : 1.0;
    for (PrintColumn& c : cols) {
        c.x *= scale;
        c.width *= scale;
    }

    const db::Dataset* ds = grid.dataset();
    const int rows = ds && ds->isOpen() ? grid.model()->rowCount() : 0;
    const bool footer = grid.hasFooter();
    // The rows that fit below the title and column titles and above the page number line, at least
    // one; the footer counts as one more line, so 45 lines at 20 per page make 3 pages, and an
    // empty grid still prints one page.
    const int perPage = std::max(1, int((page.height() - titleH - rowH - pageNoH) / rowH));
    const int lineCount = rows + (footer ? 1 : 0);
    const int pages = std::max(1, (lineCount + perPage - 1) / perPage);

    QPen gridPen(Qt::black);
    gridPen.setWidthF(dpi / 150);
    const QColor shade(230, 230, 230);

    auto drawRow = [&](double y, const std::function<QString(int)>& text, bool shaded,
                       bool headerRow) {
        for (const PrintColumn& c : cols) {
            const QRectF cell(c.x, y, c.width, rowH);
            // The shade is filled before the border and text so it does not cover them.
            if (shaded)
                painter.fillRect(cell, shade);
            painter.setPen(gridPen);
            painter.drawRect(cell);
            const QRectF inner = cell.adjusted(pad, 0, -pad, 0);
            const Qt::Alignment align =
                headerRow ? Qt::AlignCenter
                          : (c.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
            painter.drawText(inner, int(align),
                             QFontMetricsF(painter.font(), &printer)
                                 .elidedText(text(c.logical), Qt::ElideRight, inner.width()));
        }
    };

    int next = 0;
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer.newPage();
        painter.setFont(titleFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, page.width(), titleH), Qt::AlignCenter, options.title);
        double y = titleH;
        painter.setFont(bold);
        drawRow(
            y, [&](int c) { return grid.column(c).title; }, true, true);
        y += rowH;
        painter.setFont(body);
        // next runs across pages; lines numbered from rows upward are the footer row.
        for (int i = 0; i < perPage && next < lineCount; ++i, ++next, y += rowH) {
            if (next < rows)
                drawRow(
                    y, [&](int c) { return grid.cellText(next, c); }, false, false);
            else
                drawRow(
                    y, [&](int c) { return grid.footerText(c); }, true, false);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, page.height() - pageNoH, page.width(), pageNoH), Qt::AlignCenter,
                         QStringLiteral("第 %1 页，共 %2 页")
                             .arg(QString::number(p + 1), QString::number(pages)));
    }
    painter.end();
    return pages;
}

int previewGrid(DataGrid& grid, const GridPrintOptions& options)
{
    QPrinter printer(QPrinter::HighResolution);
    prepareGridPrinter(printer, options);
    QPrintPreviewDialog dialog(&printer, &grid);
    dialog.setWindowTitle(options.title);
    // The preview asks for a new drawing whenever it needs one, for example after a page setup
    // change.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&grid, &options](QPrinter* p) { printGrid(grid, *p, options); });
    return dialogs().exec(dialog);
}

bool saveGridAsPdf(const DataGrid& grid, const QString& fileName, const GridPrintOptions& options)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    prepareGridPrinter(printer, options);
    if (printGrid(grid, printer, options) == 0)
        return false;
    const QFileInfo info(fileName);
    // A file that is missing or empty counts as a failure even when drawing succeeded.
    return info.exists() && info.size() > 0;
}

} // namespace crm::ui
