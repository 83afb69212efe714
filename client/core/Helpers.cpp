/*
 * Fills combos from code tables through a caller's dataset, shows errors in the standard box and
 * stripes grid columns through a delegate. It also keeps one MDI child per class by reusing an
 * open child before building a new one.
 */
#include "client/core/Helpers.h"

#include "client/core/BuildInfo.h"
#include "common/SqlHelpers.h"
#include "common/ui/Ports.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyledItemDelegate>
#include <QTableView>

namespace crm::client {

namespace {

void fillCombo(db::Dataset& query, QComboBox& combo, const QString& table, const char* order)
{
    OpenSql(QStringLiteral("select * from %1 order by %2").arg(table, QLatin1String(order)), query);
    combo.clear();
    // The name is read from the second column (index 1), so a table with fewer than two columns
    // leaves the combo empty.
    if (query.fieldCount() < 2)
        return;
    for (int row = 0; row < query.recordCount(); ++row)
        combo.addItem(query.textAt(row, 1).trimmed());
}

class StripedColumnDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A colour the model sets for the row (audit state, sharing) wins over the stripe.
        if (!index.data(Qt::BackgroundRole).isValid())
            option->backgroundBrush = stripeColour(index.column());
    }
};

} // namespace

void showError(const std::exception& error, QWidget* parent)
{
    // A database error shows its own message. Any other exception shows what(), decoded with the
    // local 8-bit codec.
    const auto* dbError = dynamic_cast<const db::DbError*>(&error);
    const QString text = dbError ? dbError->message() : QString::fromLocal8Bit(error.what());
    ui::messageBox(parent, appTitle(), text, QMessageBox::Critical);
}

void FillComboByName(db::Dataset& query, QComboBox& combo, const QString& table)
{
    fillCombo(query, combo, table, "name");
}

void FillComboById(db::Dataset& query, QComboBox& combo, const QString& table)
{
    fillCombo(query, combo, table, "id");
}

QColor stripeColour(int column)
{
    // Column 0 gets Midlight, column 1 white, column 2 Midlight again, and so on.
    return column % 2 == 0 ? QApplication::palette().color(QPalette::Midlight) : QColor(Qt::white);
}

void StripeGridColumns(QTableView& grid)
{
    grid.setItemDelegate(new StripedColumnDelegate(&grid));
}

namespace {

QString unqualifiedClassName(const QObject& object)
{
    const QString name = QString::fromLatin1(object.metaObject()->className());
    // Drops any namespace prefix, so "crm::client::TFrm_Data" becomes "TFrm_Data". A name without
    // ':' stays whole, because lastIndexOf gives -1 and mid(0) keeps everything.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

void bringChildUp(QMdiArea& area, QMdiSubWindow& child)
{
    // A minimised child is restored and a hidden one is shown before it is raised, so the window
    // that gets activated is visible.
    if (child.isMinimized())
        child.showNormal();
    else if (child.isHidden())
        child.show();
    child.raise();
    area.setActiveSubWindow(&child);
    if (QWidget* w = child.widget())
        w->setFocus();
}

} // namespace

QWidget* ShowChildOnce(QMdiArea& area, const QString& windowClass, QPointer<QWidget>& ref,
                       const std::function<QWidget*()>& make)
{
    // Closed children have already left the list, even before they are deleted.
    for (QMdiSubWindow* sub : area.subWindowList()) {
        QWidget* w = sub->widget();
        // Either the remembered widget or any widget of the same class counts as a match. ref is
        // pointed at the match so that later calls find it directly.
        if (w && (w == ref || unqualifiedClassName(*w) == windowClass)) {
            ref = w;
            bringChildUp(area, *sub);
            return w;
        }
    }
    QWidget* window = make();
    if (!window)
        return nullptr;
    ref = window;
    // The widget and its subwindow both delete on close, so closing frees the window and the
    // QPointer ref turns null.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = area.addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window that asks to be maximised (the customer centre) fills the area.
    if (window->windowState() & Qt::WindowMaximized)
        sub->showMaximized();
    bringChildUp(area, *sub);
    return window;
}

} // namespace crm::client
