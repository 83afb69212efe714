#pragma once

#include "common/db/Dataset.h"

#include <QColor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>

#include <exception>

class QComboBox;
class QTableView;

namespace crm::client {

// The application's standard error box: caption the application title, error icon. Used where
// a failed statement reaches the user from an event handler.
void showError(const std::exception& error, QWidget* parent = nullptr);

// Fill a drop-down list from a code table ("select * from <table> order by name" or "by id"):
// the second column of every row, blanks trimmed at both ends, in the order read.
void FillComboByName(db::Dataset& query, QComboBox& combo, const QString& table);
void FillComboById(db::Dataset& query, QComboBox& combo, const QString& table);

// Column colours of a grid: the light 3-D face colour on even columns, white on odd ones.
QColor stripeColour(int column);
// Installs a delegate that paints those colours; a grid with its own delegate uses
// stripeColour() instead.
void StripeGridColumns(QTableView& grid);

// The sub-window of the area whose widget is exactly of the class, or null.
QMdiSubWindow* findChildWindow(QMdiArea& area, const QMetaObject& windowClass);
// Restores a minimised child, shows, raises and focuses it.
void bringChildUp(QMdiArea& area, QMdiSubWindow& child);

// One child window per class in the main window's area: an existing one is brought up, else a
// new one is made with make(), stored in ref before it is shown (its showing code can already
// reach itself through ref) and freed when closed.
template <class Window, class Make>
Window* ShowChildOnce(QMdiArea& area, QPointer<Window>& ref, Make make)
{
    if (QMdiSubWindow* sub = findChildWindow(area, Window::staticMetaObject)) {
        ref = static_cast<Window*>(sub->widget());
        bringChildUp(area, *sub);
        return ref;
    }
    Window* window = make();
    ref = window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = area.addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    bringChildUp(area, *sub);
    return window;
}

template <class Window> Window* ShowChildOnce(QMdiArea& area, QPointer<Window>& ref)
{
    return ShowChildOnce(area, ref, [] { return new Window(); });
}

} // namespace crm::client
