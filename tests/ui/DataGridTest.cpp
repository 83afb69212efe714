/*
 * Tests of DataGrid. The first group runs without a database: title clicks and sort markers,
 * driven through clickTitle and through real mouse clicks on the header. The fixture tests run on
 * both engines through GridDbTest and bind a grid to a customer dataset opened by openCustomers.
 * They check what the grid's model, selection, frozen part, footers and printing report while the
 * dataset is sorted, filtered, edited and requeried.
 */
#include "common/ui/DataGrid.h"
#include "common/ui/DataGridPrint.h"
#include "common/ui/GridColumns.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/ui/GridFixture.h"

#include <QFile>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace crm;
using namespace crm::ui;

namespace {

using Marks = std::vector<std::pair<int, SortMarker>>;

// Reduces the markers to (column, marker) pairs in the order the grid reports them, so whole lists
// can be compared in marking order.
Marks marks(const DataGrid& grid)
{
    Marks out;
    for (const auto& m : grid.sortMarkers())
        out.emplace_back(m.column, m.marker);
    return out;
}

// Each column is titled by its field and gets a title button, so that clicking its title sets
// markers.
void addColumns(DataGrid& grid, const QStringList& fields, int width = 100)
{
    for (const QString& f : fields) {
        GridColumn c;
        c.field = f;
        c.title = f;
        c.width = width;
        c.titleButton = true;
        grid.addColumn(c);
    }
}

TEST(DataGridMarkers, TitleClicksSetMarkersInMarkingOrder)
{
    constexpr auto Ctrl = Qt::ControlModifier;
    const auto Down = SortMarker::Down;
    const auto Up = SortMarker::Up;
    struct Click
    {
        int column;
        // With modifiers defaulted, {1} is a plain click on column 1.
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case
    {
        const char* name;
        std::vector<Click> clicks;
        Marks expected;
    };
    // For example, in plain click on a marked column keeps the others: a click on 2 gives 2 Down,
    // Ctrl on 0 adds 0 Down, and a plain click on 0 turns it Up while 2 stays.
    const Case cases[] = {
        {"first click marks down", {{1}}, {{1, Down}}},
        {"second click turns it up", {{1}, {1}}, {{1, Up}}},
        {"third click turns it down again", {{1}, {1}, {1}}, {{1, Down}}},
        {"ctrl adds in marking order", {{2}, {0, Ctrl}}, {{2, Down}, {0, Down}}},
        {"plain click on a marked column keeps the others",
         {{2}, {0, Ctrl}, {0}},
         {{2, Down}, {0, Up}}},
        {"plain click on an unmarked column clears the others", {{2}, {0, Ctrl}, {1}}, {{1, Down}}},
        {"ctrl on a marked column takes it out", {{2}, {0, Ctrl}, {2, Ctrl}}, {{0, Down}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new grid, so markers never carry over from one case to the next.
        DataGrid grid;
        addColumns(grid, {"A", "B", "C"});
        QSignalSpy changed(&grid, &DataGrid::sortMarkersChanged);
        for (const Click& click : c.clicks)
            grid.clickTitle(click.column, click.modifiers);
        EXPECT_EQ(marks(grid), c.expected);
        // Each click emits exactly one sortMarkersChanged, including a click that removes a
        // marker.
        EXPECT_EQ(changed.count(), int(c.clicks.size()));
    }
}

TEST(DataGridMarkers, RealHeaderClicksCarryCtrlAndPlainGridsHaveNoMarkers)
{
    DataGrid grid;
    addColumns(grid, {"A", "B", "C"});
    grid.resize(500, 200);
    grid.show();
    QHeaderView* header = grid.view()->horizontalHeader();
    auto titleCentre = [&](int column) {
        // The added 50 is half of the 100-pixel width that addColumns gives, so the point is the
        // middle of the title.
        return QPoint(header->sectionViewportPosition(column) + 50, header->height() / 2);
    };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleCentre(2));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier, titleCentre(1));
    EXPECT_EQ(marks(grid), (Marks{{2, SortMarker::Down}, {1, SortMarker::Down}}));

    // Columns without a title button, and every column of a plain grid, only report the click.
    DataGrid plain(nullptr, DataGrid::Kind::Plain);
    addColumns(plain, {"A", "B", "C"});
    GridColumn noButton;
    noButton.field = "D";
    // This column, with no title button, goes into grid rather than plain, as its column 3.
    grid.addColumn(noButton);
    QSignalSpy titles(&plain, &DataGrid::titleClicked);
    QSignalSpy changed(&plain, &DataGrid::sortMarkersChanged);
    plain.clickTitle(1);
    // The plain grid ignores a marker set directly as well.
    plain.setSortMarker(0, SortMarker::Down);
    grid.clickTitle(3);
    EXPECT_TRUE(plain.sortMarkers().empty());
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(grid.sortMarker(3), SortMarker::None);
    // The click on column 3 left the two earlier markers in place.
    EXPECT_EQ(grid.sortMarkers().size(), 2u);
}

class DataGridTest : public test::GridDbTest
{
protected:
    void SetUp() override
    {
        GridDbTest::SetUp();
        openCustomers(ds);
        // Column 1 is Company, the column that click() presses in.
        addColumns(grid, {"CustCode", "Company", "F_Flag", "Introduce_str"});
        grid.setDataset(&ds);
        grid.resize(600, 300);
        grid.show();
    }

    QPoint cellCentre(int row, int column)
    {
        return grid.view()->visualRect(grid.model()->index(row, column)).center();
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // Clicks the Company cell of the given row, so the column itself never matters.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, modifiers, cellCentre(row, 1));
    }
    // Reads the rows highlighted by position, whereas selectedCodes reads the bookmarks in
    // selection order.
    QStringList highlightedCodes()
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            if (grid.isRowSelected(r))
                out << ds.textAt(r, ds.fieldIndex("CustCode"));
        return out;
    }
    QStringList selectedCodes()
    {
        QStringList out;
        for (auto b : grid.selectedBookmarks())
            out << ds.textAt(ds.rowOfBookmark(b), ds.fieldIndex("CustCode"));
        return out;
    }

    db::Dataset ds;
    DataGrid grid;
};

TEST_P(DataGridTest, SelectionIsKeptAsBookmarksInSelectionOrderAcrossSortAndFilter)
{
    QSignalSpy changed(&grid, &DataGrid::selectionChanged);
    // Row 3 holds customer 4 and row 1 holds customer 2, so the selection order is 4, then 2.
    click(3);
    click(1, Qt::ControlModifier);
    EXPECT_EQ(selectedCodes(), (QStringList{"4", "2"}));
    const auto before = grid.selectedBookmarks();
    EXPECT_EQ(ds.recNo(), 2); // the cursor follows the click

    ds.setSort("Company DESC"); // 深圳 3, 上海 1, 广州 4, 北京 2
    EXPECT_EQ(grid.selectedBookmarks(), before);
    EXPECT_EQ(highlightedCodes(), (QStringList{"4", "2"}));
    // After the sort the current customer 2 is at row 3, so recNo, which counts from 1, is 4 and
    // the view's 0-based current row is 3.
    EXPECT_EQ(ds.fieldText("CustCode"), "2");
    EXPECT_EQ(grid.view()->currentIndex().row(), ds.recNo() - 1);

    // Moving the dataset's cursor leaves the selection alone.
    ds.first();
    EXPECT_EQ(grid.view()->currentIndex().row(), 0);
    EXPECT_EQ(selectedCodes(), (QStringList{"4", "2"}));
    const int signalsSoFar = changed.count();
    // The two clicks gave the two signals; the sort and the cursor move added none.
    EXPECT_EQ(signalsSoFar, 2);

    ds.setFilter("F_Flag=1"); // customer 2 (flag 3) drops out
    EXPECT_EQ(selectedCodes(), QStringList{"4"});
    EXPECT_EQ(highlightedCodes(), QStringList{"4"});
    ds.setFilter("");
    // Clearing the filter does not bring back the selection that was dropped.
    EXPECT_EQ(selectedCodes(), QStringList{"4"});

    grid.selectAll();
    EXPECT_EQ(grid.selectedCount(), 4);
    EXPECT_EQ(highlightedCodes().size(), 4);
    ds.requery(); // bookmarks name rows of one reading only
    EXPECT_EQ(grid.selectedCount(), 0);
    EXPECT_TRUE(highlightedCodes().isEmpty());
}

TEST_P(DataGridTest, PlainGridSelectsOneRow)
{
    DataGrid plain(nullptr, DataGrid::Kind::Plain);
    addColumns(plain, {"CustCode", "Company"});
    plain.setDataset(&ds);
    // A plain grid keeps one row: each selectRow replaces the previous one, and selectAll adds
    // nothing.
    plain.selectRow(0);
    plain.selectRow(2);
    plain.selectAll();
    ASSERT_EQ(plain.selectedCount(), 1);
    EXPECT_EQ(ds.rowOfBookmark(plain.selectedBookmarks()[0]), 2);
    plain.setFrozenColumnCount(2);
    // Freezing is refused on a plain grid.
    EXPECT_EQ(plain.frozenColumnCount(), 0);
}

TEST_P(DataGridTest, FrozenColumnsFollowTheVisualOrderAndStayPut)
{
    for (int c = 0; c < grid.columnCount(); ++c)
        grid.setColumnWidth(c, 200 + 20 * c); // each its own width
    grid.setFrozenColumnCount(2);
    // The frozen part is a QTableView placed as a child of the main view.
    QTableView* frozen = grid.view()->findChild<QTableView*>();
    ASSERT_NE(frozen, nullptr);
    auto shownInFrozen = [&] {
        std::vector<int> out;
        for (int c = 0; c < grid.columnCount(); ++c)
            if (!frozen->isColumnHidden(c))
                out.push_back(c);
        return out;
    };
    EXPECT_EQ(shownInFrozen(), (std::vector<int>{0, 1}));
    // Moving logical column 3 to the front makes 3 and 0 the first two visual columns, so the
    // frozen part is 260 + 200 = 460 pixels wide.
    grid.moveColumn(3, 0);
    EXPECT_EQ(shownInFrozen(), (std::vector<int>{0, 3}));
    // As wide as the two columns it holds, whichever they are now.
    const int frozenWidth = grid.columnWidth(3) + grid.columnWidth(0);
    EXPECT_EQ(frozen->width(), frozenWidth);

    // A cell beyond the frozen part never ends up hidden under it.
    const QModelIndex company = grid.model()->index(0, 1);
    // The view is scrolled to the far right first, so scrollTo has to bring Company back and place
    // it to the right of the frozen part.
    grid.view()->horizontalScrollBar()->setValue(grid.view()->horizontalScrollBar()->maximum());
    grid.view()->scrollTo(company);
    EXPECT_GE(grid.view()->visualRect(company).left(), frozenWidth);
    EXPECT_EQ(frozen->x(), grid.view()->frameWidth());
}

TEST_P(DataGridTest, RowColoursComeFromTheCallbacks)
{
    grid.setRowTextColor([](const db::Dataset& d, int row) {
        // An invalid QColor from a callback leaves the role unset, as the check on row 0 shows.
        return d.textAt(row, d.fieldIndex("F_Flag")) == "3" ? QColor(Qt::red) : QColor();
    });
    grid.setRowBackground(
        [](const db::Dataset&, int row) { return row == 0 ? QColor(Qt::yellow) : QColor(); });
    auto colour = [&](int row, int role) {
        return grid.model()->index(row, 2).data(role).value<QColor>();
    };
    // Row 1 is customer 2, whose F_Flag is 3; the yellow background follows position, since that
    // callback tests only the row number.
    EXPECT_EQ(colour(1, Qt::ForegroundRole), QColor(Qt::red));
    EXPECT_FALSE(colour(0, Qt::ForegroundRole).isValid());
    EXPECT_EQ(colour(0, Qt::BackgroundRole), QColor(Qt::yellow));
    ds.setSort("CustCode DESC"); // colours follow the record, not the position
    // After the descending sort, customer 2 sits at row 2 and is still red.
    EXPECT_EQ(colour(2, Qt::ForegroundRole), QColor(Qt::red));
}

TEST_P(DataGridTest, ReadOnlyUntilToldOtherwiseThenEditsWriteThrough)
{
    const QModelIndex company = grid.model()->index(2, 1);
    // Until setReadOnly(false), setData is refused.
    EXPECT_FALSE(grid.model()->setData(company, "改名"));
    grid.setReadOnly(false);
    // The apostrophe in the new name checks that the write-through quotes it; row 2 is customer 3.
    ASSERT_TRUE(grid.model()->setData(company, "深圳新名称's"));
    EXPECT_EQ(conn().scalar("select Company from Custom where CustCode=3").toString(),
              "深圳新名称's");
    EXPECT_EQ(grid.cellText(2, 1), "深圳新名称's");
}

TEST_P(DataGridTest, FootersSumAndCountTheVisibleRows)
{
    conn().exec("insert into T_Exhibit (F_CustCode, F_ExhibitName, F_Num, F_Price2) values "
                "(1, 'A', 2, 1.1), (2, 'A', 3, 2.2), (3, 'B', 4, null)");
    db::Dataset exhibits(&conn());
    exhibits.setSql("select * from T_Exhibit order by F_CustCode");
    exhibits.open();
    DataGrid sums;
    // A column with no matching field gets an empty sum instead of failing.
    addColumns(sums, {"F_ExhibitName", "F_Num", "F_Price2", "NoSuchField"});
    sums.setDataset(&exhibits);
    sums.setColumnFooter(0, FooterKind::Text, "合计：");
    sums.setColumnFooter(1, FooterKind::Sum);
    sums.setColumnFooter(2, FooterKind::Sum);
    sums.setColumnFooter(3, FooterKind::Sum);
    GridColumn counted;
    counted.field = "F_CustCode";
    counted.footer = FooterKind::Count;
    // addColumn returns the new column's index, here 4.
    const int count = sums.addColumn(counted);
    auto footers = [&] {
        QStringList out;
        for (int c = 0; c < sums.columnCount(); ++c)
            out << sums.footerText(c);
        return out;
    };
    // F_Num sums to 2 + 3 + 4 = 9; F_Price2 sums to 1.1 + 2.2 = 3.3, skipping the null; the count
    // over F_CustCode is 3.
    EXPECT_EQ(footers(), (QStringList{"合计：", "9", "3.3", "", "3"}));
    exhibits.setFilter("F_ExhibitName='B'");
    // Only the B row passes the filter, and its price is null, so the price sum is 0.
    EXPECT_EQ(footers(), (QStringList{"合计：", "4", "0", "", "1"}));
    exhibits.setFilter("");
    exhibits.last();
    exhibits.edit();
    exhibits.setField("F_Price2", 0.7);
    exhibits.post();
    // Setting the last row's price to 0.7 makes 1.1 + 2.2 + 0.7 = 4.
    EXPECT_EQ(sums.footerText(2), "4");
    exhibits.close();
    // With the dataset closed, the footers are empty.
    EXPECT_EQ(sums.footerText(count), "");
}

TEST_P(DataGridTest, ColumnFormatsShowCellsAndSums)
{
    conn().exec("insert into T_Exhibit (F_CustCode, F_ExhibitName, F_Num, F_Price2, F_Date) "
                "values (1, 'A', 2.5, 2.675, '2026-03-04 05:06:07'), "
                "(2, 'B', -1.5, 1.1, null), (3, 'C', 1, null, '2026-12-31 00:00:00')");
    db::Dataset exhibits(&conn());
    exhibits.setSql("select * from T_Exhibit order by F_CustCode");
    exhibits.open();
    DataGrid formatted;
    struct Column
    {
        const char* field;
        ColumnFormat format;
    };
    // F_Date appears twice, once per format; Money is also put on a text column to show that text
    // passes through.
    for (const Column& c :
         {Column{"F_Price2", ColumnFormat::Money}, Column{"F_Num", ColumnFormat::Integer},
          Column{"F_Date", ColumnFormat::Date}, Column{"F_Date", ColumnFormat::DateTime},
          Column{"F_ExhibitName", ColumnFormat::Money}}) {
        GridColumn col;
        col.field = c.field;
        col.format = c.format;
        col.footer = FooterKind::Sum;
        formatted.addColumn(col);
    }
    formatted.setDataset(&exhibits);
    auto row = [&](int r) {
        QStringList out;
        for (int c = 0; c < formatted.columnCount(); ++c)
            out << formatted.cellText(r, c);
        return out;
    };
    // Money rounds half away from zero from the exact amount; a text that is no amount stays.
    EXPECT_EQ(row(0), (QStringList{"2.68", "3", "2026-03-04", "2026-03-04 05:06", "A"}));
    // Integer rounds half away from zero too: -1.5 becomes -2 and 2.5 becomes 3.
    EXPECT_EQ(row(1), (QStringList{"1.10", "-2", "", "", "B"}));
    EXPECT_EQ(row(2), (QStringList{"", "1", "2026-12-31", "2026-12-31 00:00", "C"}));
    // The sums are 2.675 + 1.1 = 3.775, shown as 3.78, and 2.5 - 1.5 + 1 = 2; a date column sums
    // to nothing.
    EXPECT_EQ(formatted.footerText(0), "3.78");
    EXPECT_EQ(formatted.footerText(1), "2");
    EXPECT_EQ(formatted.footerText(2), "");
    // Money cells are right-aligned.
    EXPECT_EQ(formatted.model()->index(0, 0).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST_P(DataGridTest, PrintsRowsPagedAsPdfAndPreviewsThroughTheDialogPort)
{
    auto pdfPages = [](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Counts page objects; the lookahead keeps /Pages from being counted as a page.
        return int(QString::fromLatin1(f.readAll())
                       .count(QRegularExpression("/Type\\s*/Page(?![a-zA-Z])")));
    };
    const GridPrintOptions options{"展会信息", {2, 2, 2, 2}};
    const QString few = test::scratchDir() + "/few.pdf";
    // The four fixture customers fit on one page.
    ASSERT_TRUE(saveGridAsPdf(grid, few, options));
    EXPECT_EQ(pdfPages(few), 1);

    // 120 more customers, with codes 100 to 219, force more than one page; printGrid's returned
    // count must match the PDF.
    for (int i = 0; i < 120; ++i)
        conn().exec(QString("insert into Custom (CustCode, Company, Trash, F_Custkind) values "
                            "(%1, '公司%1', 0, 0)")
                        .arg(100 + i));
    ds.requery();
    grid.setColumnFooter(0, FooterKind::Count);
    const QString many = test::scratchDir() + "/many.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(many);
    prepareGridPrinter(printer, options);
    const int pages = printGrid(grid, printer, options);
    EXPECT_GE(pages, 2);
    EXPECT_EQ(pdfPages(many), pages);

    // ports is created just before the preview, so the dialog's exec is recorded by class name
    // instead of running an event loop.
    test::ScriptedPorts ports;
    previewGrid(grid, options);
    EXPECT_EQ(ports.dialogsShown, QStringList{"QPrintPreviewDialog"});
}

CRM_ON_BOTH_ENGINES(DataGridTest);

} // namespace
