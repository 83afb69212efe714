#pragma once

#include "db/Connection.h"

namespace crm::server {

// Gives every customer whose latest contact record (highest ScheduleID) started before today
// minus its category's contact cycle to all salesmen (F_User1 = '所有业务员'). The cycle is
// category.F_Limitday, or Info.F_Day when that is 0; a cycle of 0 or less releases nothing.
// Customers in the recycle bin and customers without contact records stay as they are.
// "Today" comes from crm::Clock; all categories change in one transaction. Returns the number
// of customers updated.
int releaseNeglectedCustomers(db::Connection& conn);

} // namespace crm::server
