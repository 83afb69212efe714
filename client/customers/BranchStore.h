#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"

#include <QList>
#include <QString>

#include <stdexcept>

// Branch companies of a customer, without widgets: who may change them, linking and detaching.
// Both write the customer rows and the modification log of parent and branch in one transaction.
namespace crm::client::customers {

// A refused write, with the message the user sees.
class BranchError : public std::runtime_error
{
public:
    explicit BranchError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The customer an editor shows, as far as the branch commands need it.
struct CustomerRef
{
    qint64 code = 0; // 0: not saved yet
    QString company;
    QString salesman;   // F_User
    QString sharedWith; // F_User1
};

// Whether the logged-in user may change this customer: the edit right, and then either an
// administrator role or the customer's own salesman; a user who sees every customer and is not
// limited to his own records may also change other salesmen's customers that nobody shares.
// The branch commands of the editor and of the centre, the picker and the store all ask this.
bool mayEditCustomer(const SessionContext& session, const CustomerRef& customer);

// The same rule as a condition on Custom (" and (...)"; empty when every customer qualifies), so
// that a list offers only the customers the user may change.
QString editableCustomersCondition(db::Connection& conn, const SessionContext& session);

// What the branch commands tell a user who may not change the parent.
QString branchesNotEditableMessage();

// Whether giving `customer` the parent `parent` would close a circle: the parent is the
// customer itself or one of its branches, at any depth below it. The 母公司号 field and the
// branch commands both ask this; a new customer (code 0) has no branches yet.
bool closesCircle(db::Connection& conn, qint64 customer, qint64 parent);
// What the editor tells a user who gives a customer itself or one of its branches as parent.
QString circularParentMessage();

// Makes every customer of codes a branch of the parent (FCustCode, FCompany = its company) in one
// transaction, with a modification-log row for the parent and each new branch. Refuses the whole
// list (BranchError) when the user may not change the parent or one of the customers, when one is
// the parent itself or one of its parents up the chain, a branch of another parent, or gone.
// Database failures propagate as db::DbError.
void makeBranches(db::Connection& conn, const SessionContext& session, qint64 parentCode,
                  const QList<qint64>& codes);

// Detaches the branch from the parent in one transaction, logging both. False, with nothing
// written, when the customer is no longer a branch of that parent (another user detached or moved
// it); BranchError when the user may not change the parent.
bool unlinkBranch(db::Connection& conn, const SessionContext& session, qint64 parentCode,
                  qint64 branchCode);

} // namespace crm::client::customers
