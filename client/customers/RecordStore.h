#pragma once

#include "client/core/RecordKinds.h"
#include "common/db/Connection.h"

// The delete of every record kind, without widgets: one function driven by the kind's
// descriptor (its table and key), with what goes with a record of some kinds.
namespace crm::client {

// Deletes the record of the kind whose key column (the descriptor's) holds the key, in one
// transaction with what goes with it: a contact's customer gets its main-contact name right
// again (deleteContact), a customer is purged with the records that refer to it
// (customers::purgeCustomer). False when the record was not there. Throws DbError, then
// nothing is deleted; std::invalid_argument for a kind without a delete of its own.
bool deleteRecord(db::Connection& conn, RecordKind kind, qint64 key);

} // namespace crm::client
