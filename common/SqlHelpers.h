#pragma once

#include "common/db/Connection.h"
#include "common/db/Dataset.h"

namespace crm {

// The program's one connection, given to datasets that have none (set by the data module).
void setDefaultConnection(db::Connection* conn);
db::Connection* defaultConnection();

// Opens the dataset with the statement and returns its record count. A failure is raised as
// DbError with the message "对不起,执行<statement>语句时发生如下异常:<reason>"; the dataset
// stays closed.
int OpenSql(const QString& sql, db::Dataset& dataset);
// Runs a statement whose failure does not matter; every error is swallowed.
void ExecSqlQuiet(const QString& sql, db::Connection& conn);
void ExecSqlQuiet(const QString& sql, db::Dataset& dataset);

QString openSqlErrorText(const QString& sql, const QString& reason);

} // namespace crm
