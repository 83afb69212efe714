#pragma once

#include "common/db/Connection.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Writes rows of one table from a column/value map, the way every record store writes: an
// insert of the given columns, an update of those that changed, a delete. Column names are
// checked against the table's catalogue (an unknown one throws, so a map can never carry SQL),
// values reach the statement only through Connection::literal, and each statement is put
// together in one pass: no text a user typed is ever read again as a marker or as SQL.
namespace crm::db {

// The rows a write touches: those whose column holds the value (a key names one row).
struct RowMatch
{
    QString column;
    QVariant value;
};

// Inserts one row with the columns of the map and returns its key (the table's integer key,
// assigned by the database; 0 for a table without one). Throws DbError.
qint64 insertRow(Connection& conn, const QString& table, const QVariantMap& values);

// Sets the columns of the map in the matching rows and returns how many there were: 0 when
// the row is gone. An empty map writes nothing and returns 0. Throws DbError.
int updateRows(Connection& conn, const QString& table, const RowMatch& where,
               const QVariantMap& values);

// Writes the columns whose entered value differs from the loaded one (changedColumns) into
// the matching rows. Returns the rows touched; 0 also when nothing changed.
int updateChanged(Connection& conn, const QString& table, const RowMatch& where,
                  const QVariantMap& loaded, const QVariantMap& entered);

// Deletes the matching rows and returns how many there were. Throws DbError.
int deleteRows(Connection& conn, const QString& table, const RowMatch& where);

// One spelling for a value as either engine gives it back and as an editor holds it: NULL and
// empty text alike, a date the same as midnight of that day, a number the same as its text.
QString storedText(const QVariant& value);
// The entries of `entered` whose stored text differs from the same column's in `loaded`.
QVariantMap changedColumns(const QVariantMap& loaded, const QVariantMap& entered);

} // namespace crm::db
