#pragma once

#include "client/core/RecordKinds.h"
#include "common/db/Connection.h"

#include <QObject>

// What the windows are told after a write stands, so that every list, tab and picker that
// shows the data follows it without the writer knowing who shows it.
namespace crm::client {

// The shared lists that many windows offer (read through the lookups module).
enum class LookupList { ProjectGroups, CustomerGroups, Users, Codes, Exhibitions };

class ChangeNotices : public QObject
{
    Q_OBJECT
public:
    static ChangeNotices& instance(); // one per program, alive for its whole run

signals:
    // A record of the kind was added, changed or deleted. key: the record's key column (for
    // customers their CustCode); custCode: the customer it belongs to, 0 when none.
    void recordsChanged(crm::client::RecordKind kind, qint64 key, qint64 custCode);
    void lookupChanged(crm::client::LookupList list);

private:
    ChangeNotices() = default;
};

// Announce once the connection's current work is committed (at once outside a transaction;
// never when it rolls back). Stores call these inside their transaction.
void announceRecord(db::Connection& conn, RecordKind kind, qint64 key, qint64 custCode = 0);
void announceLookup(db::Connection& conn, LookupList list);

} // namespace crm::client
