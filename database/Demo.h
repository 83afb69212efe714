#pragma once

#include "common/db/Connection.h"
#include "database/Copy.h"

#include <QStringList>

namespace crm::database {

struct DemoOptions
{
    int customers = 1000;
    quint32 seed = 1;
    ProgressFn progress; // percentages of the customers written
    // From this many customers the load drops the filled tables' indexes and builds them once
    // at the end, which pays only for a large register.
    int bulkFrom = 50000;
};

struct DemoSummary
{
    qint64 firstCode = 0; // CustCode of the first new customer; the rest follow in order
    int customers = 0;
    int contacts = 0;
    int schedules = 0;
    int reminders = 0;
    int exhibitions = 0; // demo exhibitions added (existing ones are reused)
    QStringList users;   // the demo salesmen, created when missing
    int serviceRows =
        0; // booths, catalogue entries, staff, meetings, rental, building, hotel, other
    int financeRows = 0;
};

// Adds realistic Chinese demo data to a seeded database, in one transaction: salesmen with
// the rights of role 普通用户, exhibitions, customers with contacts, contact records with
// reminders around "now" (crm::Clock), service and finance rows. The same seed on the same
// database gives the same rows; customer codes continue after the highest existing one.
DemoSummary createDemoData(db::Connection& conn, const DemoOptions& options);

} // namespace crm::database
