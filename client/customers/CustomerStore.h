#pragma once

#include "common/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// The writes of the customer editor, without widgets. A customer is handed over as its Custom
// columns by name (the editor's bindings give them; the code, key name, main contact and
// recycle-bin mark are the store's own); every write is one transaction, so a failing
// statement leaves nothing half-written. Refusals come back as the message the editor shows
// and the control it focuses; database failures propagate as db::DbError.
namespace crm::client::customers {

struct Refusal
{
    QString message;        // empty: nothing to refuse
    QString control;        // the editor's control to focus
    bool nameClash = false; // the company name is taken: the editor offers the existing ones
    QList<qint64> clashing; // the codes that hold the name
    explicit operator bool() const { return !message.isEmpty(); }
};

// Telephone, fax, address, web and e-mail unique among the customers of the project group
// (recycle bin excluded), then the company name: its key name (never an empty one) or the
// exact name. code: the customer's own code (0 for a new one). In edit mode the exact name is
// also compared with customers in the recycle bin. loaded: the columns as the customer had them;
// a value it had already in the same project group is not checked again (two customers that
// share a telephone may still be saved), only a changed or new one.
Refusal checkUnique(db::Connection& conn, const QVariantMap& values, qint64 code, bool adding,
                    const QVariantMap& loaded = {});

// The group's project group, empty when there is no such group.
QString groupProject(db::Connection& conn, const QString& groupCode);

// The next code as the editor shows it before saving; the save allocates the real one.
qint64 previewCode(db::Connection& conn);

struct AddRequest
{
    QVariantMap values;  // the editor's Custom columns; F_Flag is written as 2
    QVariantMap contact; // a first contact's Contact columns; none without a Name
    QString folder;      // favourite folder of the user, empty for none
    QString user;
    QDateTime now;
};

// Adds the customer with its key name, first contact (marked as the main one and named in
// Primary_Contact), favourite folder and log row. Returns the allocated code.
qint64 addCustomer(db::Connection& conn, const AddRequest& request);

struct EditRequest
{
    qint64 code = 0;    // the code as loaded
    qint64 newCode = 0; // the code as entered
    QVariantMap loaded; // the columns as the user saw them
    QVariantMap values; // the columns as entered
    QString folder;
    QString user;
    QDateTime now;
    qint64 id = 0; // CustID as loaded; 0: the customer is known by its code only
};

enum class EditOutcome {
    Saved,
    Conflict,    // a changed column was changed by someone else meanwhile; nothing written
    CodeTaken,   // the new code belongs to another customer
    CodeChanged, // someone else gave the customer another code meanwhile; nothing written
    Gone,        // the customer is no longer there
};

struct EditResult
{
    EditOutcome outcome = EditOutcome::Saved;
    QStringList conflicts; // the columns changed underneath
};

// Writes only the columns that differ from the loaded ones (plus the time of the change), so
// an audit, a transfer or a share made meanwhile by someone else stays. The row is locked for
// the comparison, so of two saves of one column the later one sees the earlier. A new code
// moves every row that refers to the customer; a new name follows into its contacts, contact
// records and branches. A log row records the change.
EditResult editCustomer(db::Connection& conn, const EditRequest& request);

// Where the customer loaded under `code` is now, found by its CustID `id` (by the code alone
// when id is 0): still there, under another code, or deleted.
enum class Whereabouts { Here, Renumbered, Gone };
Whereabouts whereabouts(db::Connection& conn, qint64 id, qint64 code);

// Deletes the customer (by its CustID) for good, with the rows of every table that refers to
// it by its code and goes with it (customerCodeReferences); its favourites memberships and its
// branches stay. One transaction; false when the customer was not there.
bool purgeCustomer(db::Connection& conn, qint64 custId);

// Audit ("1") or reject ("3"); false when the customer is gone.
bool setAuditState(db::Connection& conn, qint64 code, int state);
// The same for several customers by code, all or none in one transaction.
void setAuditStates(db::Connection& conn, const QList<qint64>& codes, int state);

// The favourite folder of the user holds the customer (once).
void fileInFolder(db::Connection& conn, qint64 code, const QString& folder, const QString& user);

} // namespace crm::client::customers
