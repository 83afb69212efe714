#pragma once

#include "common/db/Connection.h"

#include <QString>
#include <QVariant>

#include <functional>

// Codes that users see and type (customer codes, code-table codes) are allocated as the
// highest one so far plus one. They are allocated here only: inside the writing transaction,
// past a high-water mark that survives deletes (a code is never handed out twice), and backed
// by a unique index on the column so that a concurrent writer's code is a retry, not a
// duplicate. Both engines alike; schema version 3 holds the marks (T_KeyHighWater).
namespace crm::db {

// One sequence of codes: a column of a table, optionally counted per value of a scope column
// (a column whose codes start again for each value of another).
struct KeySpace
{
    QString table;
    QString column;
    QString scopeColumn; // empty: one sequence for the whole table
    QVariant scopeValue;

    static KeySpace customerCode()
    {
        return {QStringLiteral("Custom"), QStringLiteral("CustCode"), {}, {}};
    }
    // One sequence across every item of the code table.
    static KeySpace codeTable()
    {
        return {QStringLiteral("T_Code"), QStringLiteral("F_Code"), {}, {}};
    }
};

// Reserves count consecutive keys and returns the first. Needs an open Transaction on conn
// (throws DbError otherwise); other allocators of the same space wait until it ends.
qint64 allocateKey(Connection& conn, const KeySpace& space, int count = 1);

// Allocates a key and runs insert(key) under a savepoint; when the insert fails because the key
// is taken meanwhile (written by a path that bypassed the allocator), it retries with the next
// key, up to maxAttempts. Any other failure is thrown as it is. Returns the key inserted.
qint64 insertWithNewKey(Connection& conn, const KeySpace& space,
                        const std::function<void(qint64 key)>& insert, int maxAttempts = 20);

} // namespace crm::db
