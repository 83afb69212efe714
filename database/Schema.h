#pragma once

#include "common/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace crm::database {

// The version this build writes (db::kSchemaVersion, where the programs read it too); a
// database of an older version is migrated in order.
int currentSchemaVersion();
// The stored version, 0 when the database holds no schema (db::storedSchemaVersion).
int schemaVersion(db::Connection& conn);

// Creates every table, index and server-side function of the current version, inside one
// transaction. Throws db::DbError; nothing is left half-created.
void createSchema(db::Connection& conn);
// Applies the migrations from the stored version up to the current one, in one transaction.
void migrate(db::Connection& conn);
// Applies the migrations up to targetVersion only (tests build databases of older versions).
void migrate(db::Connection& conn, int targetVersion);
// Schema version, missing tables or columns, duplicate customer codes...; empty when sound.
QStringList check(db::Connection& conn);

// Creates an empty PostgreSQL database (through the maintenance database "postgres") or an
// empty SQLite file. Fails when it exists already.
void createEmptyDatabase(const db::ConnectionSettings& settings);
// Drops a PostgreSQL database or deletes a SQLite file; used by tests and `crmdb init --force`.
void dropDatabase(const db::ConnectionSettings& settings);

} // namespace crm::database
