#pragma once

#include "common/db/Connection.h"

#include <QDateTime>

namespace crm::server {

// Gives every customer whose latest contact record (highest ScheduleID) started before now
// minus its category's contact cycle to all salesmen (F_User1 = '所有业务员'). The cycle is
// category.F_Limitday, or Info.F_Day when that is 0; a cycle of 0 or less releases nothing.
// Customers in the recycle bin and customers without contact records stay as they are.
// "Now" comes from crm::Clock. The customers are read first and changed in short chunks, each
// checked again as it is written, so the job never holds the database for long. Returns the
// number of customers updated.
int releaseNeglectedCustomers(db::Connection& conn);

// The first contact date that is still recent: a StartDate before it is released.
QDate releaseCutoff(const QDateTime& now, int days);

} // namespace crm::server
