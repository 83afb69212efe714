#pragma once

#include "common/db/Connection.h"

#include <QString>

namespace crm::database {

// A PostgreSQL identifier in double quotes, embedded quotes doubled: safe for any role name.
QString quoteIdentifier(const QString& name);

// True when the connected role may create roles (CREATEROLE or superuser).
bool canCreateRoles(db::Connection& conn);

// Gives the programs a login of their own on a PostgreSQL database, run by the database's owner:
// the role may read and write the rows of every table, use the sequences and call the functions,
// now and (through default privileges) after later migrations by the owner, but cannot create,
// alter or drop anything. The role is created, or given the password when it exists. The owner
// becomes a member of it, so a restore by the owner may end the programs' sessions. Throws
// db::DbError; SQLite, a single file without roles, is refused.
void createAppRole(db::Connection& ownerConn, const QString& role, const QString& password);

} // namespace crm::database
