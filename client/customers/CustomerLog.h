#pragma once

#include "common/db/Connection.h"

#include <QDateTime>
#include <QString>

namespace crm::client::customers {

// One row of the customer's modification log (T_Event, the 修 改 tab): who changed it, when.
// Written inside the caller's transaction, so a failed change leaves no row behind.
void writeLog(db::Connection& conn, qint64 code, const QString& user, const QDateTime& now);

} // namespace crm::client::customers
