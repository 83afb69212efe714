#pragma once

#include "common/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace crm::database {

// How a target column takes a value: the same QVariant becomes a different literal for a
// numeric, a date or a text column, and the two engines report their types differently.
enum class ValueKind { Text, Integer, Numeric, Date, Timestamp, Time, Blob };

struct TableColumn
{
    QString name;   // as the catalogue spells it
    QString quoted; // ready for SQL text: double-quoted catalogue spelling
    ValueKind kind = ValueKind::Text;
};

// The columns of a table in catalogue order; empty when the table does not exist.
QList<TableColumn> tableColumns(db::Connection& conn, const QString& table);

// The named columns of the table as its catalogue has them, in the order named. Throws DbError
// for a table or a column the database lacks.
QList<TableColumn> namedColumns(db::Connection& conn, const QString& table,
                                const QStringList& columns);
// The base tables of the database, as the catalogue spells them, sorted without regard to case.
QStringList tableNames(db::Connection& conn);
// A literal for a column of this kind. Empty text in a numeric or date column stores NULL, as
// the editors expect; dates keep milliseconds; blobs use the engine's own syntax.
QString columnLiteral(const db::Connection& conn, ValueKind kind, const QVariant& value);

// Writes many rows as multi-row INSERT statements: one round trip per few hundred rows is what
// makes the demo data and the copy fast on PostgreSQL, and it is no slower on SQLite.
class BulkInserter
{
public:
    // Column names are matched to the catalogue without regard to case; a name the table does
    // not have throws DbError naming it.
    BulkInserter(db::Connection& conn, const QString& table, const QStringList& columns);
    BulkInserter(const BulkInserter&) = delete;
    BulkInserter& operator=(const BulkInserter&) = delete;

    void add(const QVariantList& row); // one value per column, in the constructor's order
    void flush();                      // writes what is pending; call before commit
    qint64 rowsWritten() const { return m_written; }
    const QString& table() const { return m_table; }

private:
    db::Connection& m_conn;
    QString m_table;
    QString m_head;
    QList<ValueKind> m_kinds;
    QString m_values;
    int m_pending = 0;
    qint64 m_written = 0;
};

struct TableCount
{
    QString table;
    qint64 source = 0;
    qint64 target = 0;
};

struct CopyResult
{
    QList<TableCount> tables;
    bool committed = false; // false when the counts differed and the copy was rolled back
    bool createdSchema = false;
};

// Progress of a long operation: a percentage and what is being done.
using ProgressFn = std::function<void(int percent, const QString& what)>;

// Opens the target, creating the database and the schema (without seed data) when it is
// missing or empty. A target with a schema of another version is refused.
void prepareCopyTarget(const db::ConnectionSettings& target, db::Connection& conn,
                       bool* createdSchema = nullptr);

// Replaces the content of every table of the target with the source's rows, keys included, in
// one transaction on the target; identity sequences are moved past the copied keys. Both
// databases must hold the current schema version. Throws DbError on failure, leaving the target
// as it was.
CopyResult copyDatabase(db::Connection& source, db::Connection& target,
                        const ProgressFn& progress = {});
// The same from connection settings, preparing the target first.
CopyResult copyDatabase(const db::ConnectionSettings& source, const db::ConnectionSettings& target,
                        const ProgressFn& progress = {});

} // namespace crm::database
