#pragma once

#include "common/db/Dataset.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class QComboBox;
class QMdiArea;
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

// One child window per class in the frame's area: an existing one (the one ref holds, or one
// whose widget's unqualified class name is windowClass) is restored, shown, raised and focused;
// else make() builds one, stored in ref before it is shown and freed when closed. Returns the
// window, or null when make() gives none.
QWidget* ShowChildOnce(QMdiArea& area, const QString& windowClass, QPointer<QWidget>& ref,
                       const std::function<QWidget*()>& make);

} // namespace crm::client
