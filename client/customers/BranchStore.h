#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"

#include <QString>

// Branch companies of a customer, without widgets: who may change them and detaching one.
// Attaching is the customer picker's branch mode (makeBranches).
namespace crm::client::customers {

// The customer editor's mode, as the related-record tabs are told it.
enum class EditorMode { Add, Edit, View };

// The customer an editor shows, as far as the branch commands need it.
struct CustomerRef
{
    qint64 code = 0; // 0: not saved yet
    QString company;
    QString salesman;   // F_User
    QString sharedWith; // F_User1
};

// Whether the logged-in user may change this customer: the edit right, and then either an
// administrator role, the customer's own salesman, or (for a user who is not limited to his
// own records) a customer that is not shared with somebody else.
bool mayEditCustomer(const SessionContext& session, const CustomerRef& customer);

// Detaches the branch from the parent in one transaction. False, with nothing written, when the
// customer is no longer a branch of that parent (another user detached or moved it).
bool unlinkBranch(db::Connection& conn, qint64 parentCode, qint64 branchCode);

} // namespace crm::client::customers
