#include "common/SqlHelpers.h"

namespace crm {

namespace {
db::Connection* g_default = nullptr;
}

void setDefaultConnection(db::Connection* conn)
{
    g_default = conn;
}

db::Connection* defaultConnection()
{
    return g_default;
}

QString openSqlErrorText(const QString& sql, const QString& reason)
{
    return QStringLiteral("对不起,执行") + sql + QStringLiteral("语句时发生如下异常:") + reason;
}

int OpenSql(const QString& sql, db::Dataset& dataset)
{
    if (dataset.isOpen())
        dataset.close();
    else if (!dataset.connection())
        dataset.setConnection(g_default);
    // The text runs as given: folding its line breaks would change a typed multi-line value.
    dataset.setSql(sql);
    try {
        dataset.open();
    } catch (const db::DbError& e) {
        throw db::DbError(openSqlErrorText(sql, e.message()), sql);
    }
    return dataset.recordCount();
}

void ExecSqlQuiet(const QString& sql, db::Connection& conn)
{
    try {
        if (conn.transactionDepth() > 0) {
            // A savepoint of its own: a failure is undone alone and the enclosing work can
            // still commit (PostgreSQL would otherwise abort the whole transaction).
            db::Transaction own(conn);
            conn.exec(sql);
            own.commit();
        } else {
            conn.exec(sql);
        }
    } catch (const db::DbError&) {
        // Callers use this where a failure is acceptable (re-running a one-off update).
    }
}

void ExecSqlQuiet(const QString& sql, db::Dataset& dataset)
{
    dataset.close();
    if (!dataset.connection())
        dataset.setConnection(g_default);
    if (dataset.connection())
        ExecSqlQuiet(sql, *dataset.connection());
}

} // namespace crm
