/*
 * Hands out user-visible numeric codes from one high-water row per key space in T_KeyHighWater.
 * allocateKey makes sure the mark row exists, then in one update raises the mark past both its old
 * value and the column's current maximum, and returns the first code of the reserved range.
 * insertWithNewKey runs an insert in a nested Transaction and retries with a fresh code only when
 * the failed code proves to be taken. The helpers build the conditions that select a space's mark
 * row and its rows in the table.
 */
#include "common/db/KeyAllocator.h"

#include "common/SqlText.h"

#include <QSqlQuery>

namespace crm::db {

namespace {

// "1=1" keeps the combined where clause valid when there is no scope. A null scope value needs "is
// null" because "= null" matches no row in SQL.
QString scopeCondition(const Connection& conn, const KeySpace& space)
{
    if (space.scopeColumn.isEmpty())
        return QStringLiteral("1=1");
    if (space.scopeValue.isNull())
        return space.scopeColumn + QStringLiteral(" is null");
    return space.scopeColumn + QLatin1Char('=') + conn.literal(space.scopeValue);
}

// The mark row's scope key is the lowercased column, '=' and the value's text; it is empty when
// there is no scope.
QString scopeText(const KeySpace& space)
{
    return space.scopeColumn.isEmpty()
               ? QString()
               : space.scopeColumn.toLower() + QLatin1Char('=') + space.scopeValue.toString();
}

// Table and column are lowercased, so differently cased names share one mark row.
QString markCondition(const KeySpace& space)
{
    return QStringLiteral("F_Table=%1 and F_Column=%2 and F_Scope=%3")
        .arg(sql::q(space.table.toLower()), sql::q(space.column.toLower()),
             sql::q(scopeText(space)));
}

// Counts the space's rows that hold key, which tells a collision apart from other insert failures.
bool keyTaken(Connection& conn, const KeySpace& space, qint64 key)
{
    return conn.scalar(
                   QStringLiteral("select count(*) from %1 where %2=%3 and %4")
                       .arg(space.table, space.column, sql::num(key), scopeCondition(conn, space)))
               .toLongLong() > 0;
}

} // namespace

// For example, with mark 40, column maximum 45 and count 3, F_Last becomes max(40, 45) + 3 = 48
// and the call returns 46, reserving 46 to 48. After deletes the maximum drops below the mark and
// the mark wins, so deleted codes are not handed out again.
qint64 allocateKey(Connection& conn, const KeySpace& space, int count)
{
    if (conn.transactionDepth() == 0)
        throw DbError(QStringLiteral("编号只能在写入它的事务中分配"), space.table);
    if (count < 1)
        throw DbError(QStringLiteral("要分配的编号个数必须大于 0"), space.table);
    const QString mark = markCondition(space);
    // The mark's row is created once; a concurrent creator makes this a no-op.
    conn.exec(QStringLiteral("insert into T_KeyHighWater (F_Table, F_Column, F_Scope, F_Last) "
                             "select %1, %2, %3, 0 where not exists (select 1 from "
                             "T_KeyHighWater where %4) on conflict (F_Table, F_Column, F_Scope) "
                             "do nothing")
                  .arg(sql::q(space.table.toLower()), sql::q(space.column.toLower()),
                       sql::q(scopeText(space)), mark));
    // Moving the mark locks its row until the transaction ends, so allocators of one space take
    // turns; past the column's own maximum too, for codes written without the allocator.
    const QString highest = QStringLiteral("(select coalesce(max(%1),0) from %2 where %3)")
                                .arg(space.column, space.table, scopeCondition(conn, space));
    // max is SQLite's two-argument scalar form and greatest is PostgreSQL's. returning yields the
    // new mark in the same statement.
    QSqlQuery q =
        conn.query(QStringLiteral("update T_KeyHighWater set F_Last=%1(F_Last, %2)+%3 "
                                  "where %4 returning F_Last")
                       .arg(conn.isSqlite() ? QStringLiteral("max") : QStringLiteral("greatest"),
                            highest, sql::num(qint64(count)), mark));
    if (!q.next())
        throw DbError(QStringLiteral("无法分配 %1.%2 的编号").arg(space.table, space.column),
                      space.table);
    // F_Last is the last code reserved, so the first one is F_Last - count + 1.
    return q.value(0).toLongLong() - count + 1;
}

qint64 insertWithNewKey(Connection& conn, const KeySpace& space,
                        const std::function<void(qint64 key)>& insert, int maxAttempts)
{
    for (int attempt = 1;; ++attempt) {
        // The key is allocated outside the inner Transaction, so the mark's move survives that
        // transaction's rollback.
        const qint64 key = allocateKey(conn, space);
        Transaction own(conn); // a collision undoes this attempt alone
        try {
            insert(key);
            own.commit();
            return key;
        } catch (const DbError&) {
            own.rollback();
            // The mark stays at this key, so the next attempt moves past it.
            if (attempt >= maxAttempts || !keyTaken(conn, space, key))
                throw;
        }
    }
}

} // namespace crm::db
