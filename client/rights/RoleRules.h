#pragma once

#include "client/core/Domain.h"

#include <QString>

// Who may give or change which role: the rules of the user administration on the roles of
// client/core/Domain.h.
namespace crm::client::roles {

// Whether a session of sessionRole may give an account the role chosenRole.
bool mayAssignRole(const QString& sessionRole, const QString& chosenRole);
// Whether a session of sessionRole may edit an account whose role is accountRole (the built-in
// account is refused separately, whatever the roles).
bool mayEditUserOfRole(const QString& sessionRole, const QString& accountRole);

} // namespace crm::client::roles
