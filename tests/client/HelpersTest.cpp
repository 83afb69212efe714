/*
 * Checks three client helpers against real widgets. FillComboById and FillComboByName load a combo
 * box from a table through a db::Dataset, and run on each database engine through the DbTest
 * connection. ShowChildOnce keeps at most one MDI child per class name in a QMdiArea.
 * StripeGridColumns colours a table view's columns. The window and grid tests need only the
 * running QApplication.
 */
#include "client/core/Helpers.h"
#include "common/SqlHelpers.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>
#include <QTableView>

using namespace crm;
using namespace crm::client;

namespace {

// An empty subclass gives TEST_P a named fixture, so CRM_ON_BOTH_ENGINES can run the test once per
// engine.
class ComboFill : public test::DbTest
{
};

TEST_P(ComboFill, SecondColumnTrimmedInIdOrNameOrder)
{
    conn().exec("delete from country");
    // The padded names check trimming: ' c ' must come back as "c" and 'b  ' as "b".
    conn().exec("insert into country (id, name) values (1, ' c '), (2, 'b  '), (3, 'a')");
    db::Dataset query(&conn());
    QComboBox combo;
    // A leftover item shows that a fill replaces the box's contents rather than appending to them.
    combo.addItem("stale");
    auto items = [&] {
        QStringList out;
        for (int i = 0; i < combo.count(); ++i)
            out << combo.itemText(i);
        return out;
    };

    FillComboById(query, combo, "country");
    // Id order 1, 2, 3 gives c, b, a, the reverse of name order, so the two fills can be told
    // apart.
    EXPECT_EQ(items(), (QStringList{"c", "b", "a"}));
    FillComboByName(query, combo, "country");
    // Where the leading blank sorts depends on the engine's collation; a and b do not.
    EXPECT_EQ(items().size(), 3);
    EXPECT_LT(items().indexOf("a"), items().indexOf("b"));
}

CRM_ON_BOTH_ENGINES(ComboFill);

// Q_OBJECT gives each of these empty classes its own meta-object class name, which is what
// ShowChildOnce is asked for.
class Child : public QWidget
{
    Q_OBJECT
};

class OtherChild : public QWidget
{
    Q_OBJECT
};

TEST(ShowChildOnce, OneWindowPerClassBroughtBackFromMinimised)
{
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    QPointer<QWidget> ref;
    int made = 0;
    auto make = [&] {
        ++made;
        return new Child;
    };
    QWidget* first = ShowChildOnce(area, "Child", ref, make);
    EXPECT_EQ(ref, first);
    QPointer<QWidget> other;
    ShowChildOnce(area, "OtherChild", other, [] { return new OtherChild; });
    first->parentWidget()->showMinimized();

    // With the pointer cleared, only the class-name lookup among the subwindows can find the
    // window; made staying at 1 shows the factory was not called again.
    ref = nullptr; // found by its class name
    QWidget* second = ShowChildOnce(area, "Child", ref, make);
    EXPECT_EQ(second, first);
    EXPECT_EQ(ref, first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(area.subWindowList().size(), 2);
    EXPECT_FALSE(first->parentWidget()->isMinimized());
    EXPECT_EQ(area.activeSubWindow()->widget(), first);

    // Closed windows are freed; the next call makes a new one.
    first->parentWidget()->close();
    // close() only schedules the deletion; flushing DeferredDelete events deletes the widget, so
    // the QPointer goes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ref.isNull());
    ShowChildOnce(area, "Child", ref, make);
    EXPECT_EQ(made, 2);
    // Nothing registered to make: no window.
    QPointer<QWidget> none;
    EXPECT_EQ(ShowChildOnce(area, "Missing", none, [] { return nullptr; }), nullptr);
}

// Grabs the viewport and samples the centre pixel of row 1 in each column: columns 0 and 2 must
// match Midlight, and columns 1 and 3 must be white.
TEST(StripeGridColumns, EvenColumnsTakeTheFaceColourOddOnesWhite)
{
    QStandardItemModel model(3, 4);
    QTableView grid;
    grid.setModel(&model);
    grid.resize(500, 200);
    StripeGridColumns(grid);
    const QImage image = grid.viewport()->grab().toImage();
    const QColor face = QApplication::palette().color(QPalette::Midlight);
    // If the palette's Midlight were white, the stripes could not be told apart and the loop would
    // prove nothing.
    ASSERT_NE(face, QColor(Qt::white));
    for (int column = 0; column < 4; ++column) {
        const QRect cell = grid.visualRect(model.index(1, column));
        const QColor expected = column % 2 ? QColor(Qt::white) : face;
        EXPECT_EQ(image.pixel(cell.center()), expected.rgb()) << column;
    }
}

} // namespace

#include "HelpersTest.moc"
