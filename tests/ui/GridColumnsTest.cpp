/*
 * Tests, run on both engines, of building a DataGrid's columns from T_FieldShow rows, saving a
 * grid's layout back to them and turning sort markers into sort text. The helpers configure,
 * fields, columnText and openCustomers come from GridFixture. Each case writes field rows under a
 * key, builds a grid over the customer dataset, and checks the columns, frozen count, widths,
 * markers and saved rows it gets. The sort case also checks the order the dataset ends up in.
 */
#include "common/ui/GridColumns.h"
#include "tests/support/ScriptedPorts.h"
#include "tests/ui/GridFixture.h"

#include <gtest/gtest.h>

using namespace crm;
using namespace crm::ui;

namespace {

// An empty subclass gives these cases their own suite name for the instantiation at the end.
class GridColumnsTest : public test::GridDbTest
{
};

TEST_P(GridColumnsTest, BuildsShownColumnsInOrderAndFreezesTwoOfThree)
{
    configure("Two", {{"CustCode", "客户编号", 60}, {"Company", "公司名称", 200}});
    // Tel, given 0 after its width, is left out of the built grid, and F_Flag's width of 0 is
    // replaced by the default, as checked below.
    configure("Three", {{"Company", "公司名称", 200, 1, 1},
                        {"Tel", "电话", 90, 0},
                        {"CustCode", "客户编号", 60},
                        {"F_Flag", "审核", 0}});
    // Two rows more than kMaxGridColumns under the key Many, so the build has to stop at the
    // limit.
    for (int i = 0; i < kMaxGridColumns + 2; ++i)
        conn().exec(QString("insert into T_FieldShow (TableName, Field, Name, Width, show, ShowID) "
                            "values ('Many', 'F%1', 'T%1', 50, 1, %1)")
                        .arg(i));
    struct Case
    {
        const char* key;
        QStringList fields;
        int frozen;
    };
    const Case cases[] = {
        {"None", {}, 0},
        {"Two", {"CustCode", "Company"}, 0},
        {"Three", {"Company", "CustCode", "F_Flag"}, 2},
        {"three", {"Company", "CustCode", "F_Flag"}, 2}, // grid keys ignore case
    };
    db::Dataset ds;
    openCustomers(ds);
    DataGrid grid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // One grid is rebuilt for every key, so each build must replace the previous columns
        // completely.
        BuildGridColumns(grid, ds, c.key, conn());
        EXPECT_EQ(fields(grid), c.fields);
        EXPECT_EQ(grid.frozenColumnCount(), c.frozen);
    }
    // The last build: titles, widths (a missing width gets the default), the preset marker.
    EXPECT_EQ(grid.column(0).title, "公司名称");
    EXPECT_EQ(grid.columnWidth(0), 200); // as configured for "Three" above
    EXPECT_EQ(grid.columnWidth(2), kDefaultColumnWidth);
    ASSERT_EQ(grid.sortMarkers().size(), 1u);
    EXPECT_EQ(grid.sortMarker(0), SortMarker::Down);
    EXPECT_EQ(grid.cellText(1, 0), "北京会展集团");

    BuildGridColumns(grid, ds, "Many", conn());
    EXPECT_EQ(grid.columnCount(), kMaxGridColumns);

    DataGrid plain(nullptr, DataGrid::Kind::Plain);
    // A plain grid gets the same columns but neither frozen columns nor a marker.
    BuildPlainGridColumns(plain, "Three", conn());
    EXPECT_EQ(fields(plain), (QStringList{"Company", "CustCode", "F_Flag"}));
    EXPECT_EQ(plain.frozenColumnCount(), 0);
    EXPECT_TRUE(plain.sortMarkers().empty());
}

TEST_P(GridColumnsTest, MemoIsShownThroughCompanionAndSavedUnderItsField)
{
    // Catches the message that SaveGridLayout shows.
    test::ScriptedPorts ports;
    configure("Custom", {{"Company", "公司名称", 150}, {"Introduce", "公司简介", 120}});
    db::Dataset ds;
    openCustomers(ds);
    DataGrid grid;
    BuildGridColumns(grid, ds, "Custom", conn());
    // The memo field Introduce is shown through its companion field Introduce_Str.
    ASSERT_EQ(fields(grid), (QStringList{"Company", "Introduce_Str"}));
    EXPECT_EQ(grid.cellText(0, 1), "上海的展览公司");

    grid.setColumnWidth(1, 333);
    SaveGridLayout(grid, "Custom", conn());
    // The width is stored under Introduce, and the count of 2 shows that no row was added for the
    // companion.
    EXPECT_EQ(conn().scalar("select Width from T_FieldShow where Field='Introduce'").toInt(), 333);
    EXPECT_EQ(conn().scalar("select count(*) from T_FieldShow").toInt(), 2);
}

TEST_P(GridColumnsTest, SavedOrderAndWidthsComeBackInANewGrid)
{
    test::ScriptedPorts ports;
    configure("Custom", {{"CustCode", "客户编号", 60},
                         {"Company", "公司名称", 150},
                         {"F_Flag", "审核", 50},
                         {"Introduce", "公司简介", 120}});
    db::Dataset ds;
    openCustomers(ds);
    {
        DataGrid grid;
        BuildGridColumns(grid, ds, "Custom", conn());
        // Tracing the moves: Introduce_Str, CustCode, Company, F_Flag; then Company goes last,
        // giving Introduce_Str, CustCode, F_Flag, Company.
        grid.moveColumn(3, 0); // Introduce first, into the frozen part
        grid.moveColumn(2, 3); // Company last
        grid.setColumnWidth(grid.columnOfField("Company"), 210);
        SaveGridLayout(grid, "Custom", conn());
        // A successful save reports exactly one information message.
        ASSERT_EQ(ports.shown.size(), 1u);
        EXPECT_EQ(ports.shown[0].caption, "提示");
        EXPECT_EQ(ports.shown[0].text, "保存列属性成功!");
        EXPECT_EQ(ports.shown[0].icon, QMessageBox::Information);
    }
    DataGrid restarted;
    BuildGridColumns(restarted, ds, "Custom", conn());
    EXPECT_EQ(fields(restarted), (QStringList{"Introduce_Str", "CustCode", "F_Flag", "Company"}));
    std::vector<int> widths;
    // The widths are read in visual order, to match the saved order.
    for (int c : restarted.visualColumns())
        widths.push_back(restarted.columnWidth(c));
    EXPECT_EQ(widths, (std::vector<int>{120, 60, 50, 210}));
}

TEST_P(GridColumnsTest, ALayoutIsSavedWholeOrNotAtAll)
{
    test::ScriptedPorts ports;
    configure("Custom", {{"CustCode", "客户编号", 60}, {"Company", "公司名称", 150}});
    db::Dataset ds;
    openCustomers(ds);
    DataGrid grid;
    BuildGridColumns(grid, ds, "Custom", conn());
    grid.setColumnWidth(0, 70);
    grid.setColumnWidth(1, 170);
    // The second column's row cannot be written.
    if (engine() == db::Engine::SQLite) {
        conn().exec("create trigger refuse_layout before update on T_FieldShow when "
                    "new.Field='Company' begin select raise(abort, 'refused'); end");
    } else {
        conn().exec("create function refuse_layout() returns trigger language plpgsql as "
                    "$$ begin raise exception 'refused'; end $$");
        conn().exec("create trigger refuse_layout before update on t_fieldshow for each row "
                    "when (new.field = 'Company') execute function refuse_layout()");
    }
    EXPECT_THROW(SaveGridLayout(grid, "Custom", conn()), db::DbError);
    EXPECT_TRUE(ports.shown.empty()); // no success reported
    // The width is still 60 rather than 70, and no transaction is left open.
    EXPECT_EQ(conn().scalar("select Width from T_FieldShow where Field='CustCode'").toInt(), 60);
    EXPECT_EQ(conn().transactionDepth(), 0);
}

TEST_P(GridColumnsTest, SortTextFollowsMarkersInMarkingOrder)
{
    configure("Custom", {{"CustCode", "客户编号", 60}, {"Company", "公司名称", 150}});
    db::Dataset ds;
    openCustomers(ds);
    DataGrid grid;
    BuildGridColumns(grid, ds, "Custom", conn());
    const int code = grid.columnOfField("CustCode");
    const int company = grid.columnOfField("Company");

    grid.clickTitle(code);
    // A Down marker sorts ascending; the text is returned as ApplyGridSort builds it, with its
    // leading spaces.
    EXPECT_EQ(ApplyGridSort(grid, ds), "  CustCode");

    // The plain click on Company clears CustCode's marker; the second click turns Company Up,
    // which sorts descending.
    grid.clickTitle(company);
    grid.clickTitle(company); // now "up"
    grid.clickTitle(code, Qt::ControlModifier);
    EXPECT_EQ(ApplyGridSort(grid, ds), "  Company DESC , CustCode");
    // Customers 3, 1, 4, 2 is the descending Company order.
    EXPECT_EQ(columnText(ds, "CustCode"), (QStringList{"3", "1", "4", "2"}));
    // The database's order says where NULLs go, as the dataset places them.
    EXPECT_EQ(GridSortOrder(grid), "Company desc nulls last, CustCode asc nulls first");
    // A column whose empty values always come last says so to both.
    grid.clearSortMarkers();
    GridColumn nullsLast;
    nullsLast.field = "F_User";
    nullsLast.titleButton = true;
    nullsLast.nullsLast = true;
    // addColumn's returned index is clicked at once, giving a Down marker on the new column.
    grid.clickTitle(grid.addColumn(nullsLast));
    EXPECT_EQ(ApplyGridSort(grid, ds), "  F_User nulls last");
    EXPECT_EQ(GridSortOrder(grid), "F_User asc nulls last");

    grid.clearSortMarkers();
    // With no markers the text is empty, the dataset's sort is cleared, and the original order
    // comes back.
    EXPECT_EQ(ApplyGridSort(grid, ds), "");
    EXPECT_EQ(ds.sort(), "");
    EXPECT_EQ(columnText(ds, "CustCode"), (QStringList{"1", "2", "3", "4"}));
}

CRM_ON_BOTH_ENGINES(GridColumnsTest);

} // namespace
