#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"

#include <QString>

#include <functional>

class QAction;

namespace crm::client {

// Finds a command of the main window by its name ("AddCust", "M_Backup"); menu items and
// submenus without a command of their own are named "menu:" + caption ("menu:导入数据").
// Returns null for a name the window does not have.
using ActionLookup = std::function<QAction*(const QString& name)>;

// Loads the session user's right flags (the n-th T_UserAuthority row in UserAuthorityID order
// is right n; the built-in account holds all 100) and sets the commands from them and from the
// role. Names the lookup does not know are skipped.
void ApplyRights(db::Connection& conn, SessionContext& session, const ActionLookup& lookup,
                 const QString& industryCode);

// The commands' part alone, from flags already in the session.
void applyRightsToCommands(const SessionContext& session, const ActionLookup& lookup,
                           const QString& industryCode);

} // namespace crm::client
