/*
 * Deletes one record of any kind inside a single transaction. The kind's descriptor supplies its
 * table, its key column and an optional column linking the record to a customer. Kinds listed in
 * kHooks hand the whole delete to their own function. For every other kind the row is removed by
 * key, and a change notice goes out only when a row was actually removed.
 */
#include "client/customers/RecordStore.h"

#include "client/core/ChangeNotices.h"
#include "client/customers/ContactStore.h"
#include "client/customers/CustomerStore.h"
#include "common/SqlText.h"
#include "common/db/RowWriter.h"

#include <stdexcept>

namespace crm::client {

namespace {

// The kinds whose records take more than their own row with them.
struct DeleteHook
{
    RecordKind kind;
    bool (*remove)(db::Connection& conn, qint64 key);
};

const DeleteHook kHooks[] = {
    {RecordKind::Customer, &customers::purgeCustomer},
    {RecordKind::Contact, &deleteContact},
};

} // namespace

bool deleteRecord(db::Connection& conn, RecordKind kind, qint64 key)
{
    const RecordKindInfo& info = recordKindInfo(kind);
    if (!info.del.name)
        throw std::invalid_argument(std::string("no delete for the records of ") + info.table);
    // t.commit() is reached only when nothing above it threw, so an exception from a hook, the
    // link query or the delete leaves the transaction uncommitted.
    db::Transaction t(conn);
    bool deleted = false;
    bool hooked = false;
    for (const DeleteHook& hook : kHooks)
        if (hook.kind == kind) {
            deleted = hook.remove(conn, key);
            hooked = true;
        }
    if (!hooked) {
        const QString table = QString::fromLatin1(info.table);
        const QString keyColumn = QString::fromLatin1(info.key);
        // The customer whose tabs show the record, for those who follow the change.
        const qint64 custCode =
            info.link ? conn.scalar(QStringLiteral("select ") + QString::fromLatin1(info.link) +
                                    QStringLiteral(" from ") + table + QStringLiteral(" where ") +
                                    keyColumn + QStringLiteral("=") + sql::num(key))
                            .toLongLong()
                      : 0;
        // The link column is read before this delete because the row cannot be read afterwards. A
        // kind without a link announces customer code 0.
        deleted = db::deleteRows(conn, table, {keyColumn, key}) > 0;
        if (deleted)
            announceRecord(conn, kind, key, custCode);
    }
    t.commit();
    return deleted;
}

} // namespace crm::client
