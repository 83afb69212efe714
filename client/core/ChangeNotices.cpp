/*
 * Emits each announcement through the connection's commit callback, so the shared notices object
 * signals the windows only once the write stands.
 */
#include "client/core/ChangeNotices.h"

namespace crm::client {

ChangeNotices& ChangeNotices::instance()
{
    static ChangeNotices notices;
    return notices;
}

void announceRecord(db::Connection& conn, RecordKind kind, qint64 key, qint64 custCode)
{
    conn.afterCommit([kind, key, custCode] {
        emit ChangeNotices::instance().recordsChanged(kind, key, custCode);
    });
}

void announceLookup(db::Connection& conn, LookupList list)
{
    conn.afterCommit([list] { emit ChangeNotices::instance().lookupChanged(list); });
}

} // namespace crm::client
