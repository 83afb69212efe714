#pragma once

#include "common/db/Connection.h"

#include <QString>

#include <optional>

// Account passwords and the built-in account's standing, without widgets: the login, the
// password change and the main window check and write them here, each write in one transaction.
namespace crm::client::accounts {

// The account's UserID when the typed password is the one stored for the user name; nothing
// when it is not, or when there is no such account.
std::optional<qint64> checkPassword(db::Connection& conn, const QString& userName,
                                    const QString& typed);

// Stores the password's hash for the account; false when the account is gone. Throws DbError
// (and std::runtime_error when no hash can be made); then nothing is written.
bool setPassword(db::Connection& conn, qint64 userId, const QString& password);

// The built-in account may always cross project groups (from its next login on).
void letBuiltInAccountCrossProjects(db::Connection& conn);

} // namespace crm::client::accounts
