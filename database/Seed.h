#pragma once

#include "common/db/Connection.h"

namespace crm::database {

// The data of a newly installed database: function catalogue and role rights, grid and
// must-fill configuration, import targets, code lists, one project group, the Info row and
// the account "Admin" with an empty password.
void seed(db::Connection& conn);

// createSchema + seed, the whole of `crmdb init`.
void initialize(db::Connection& conn);

} // namespace crm::database
