#pragma once

#include <QString>
#include <QVariantMap>

namespace crm::db {
class Connection;
}

// Writing contacts and the customers' main-contact names. A customer has at most one main
// contact, and Custom.Primary_Contact always names it (empty when there is none).
namespace crm::client {

// The GBK bytes Custom.Primary_Contact holds.
constexpr int kPrimaryContactBytes = 30;

// Adds (contactId 0) or changes a contact of the customer in one transaction: the row with
// the Contact columns as the editor's bindings give them (texts stored as typed; Main 1 or 0,
// a Birthday NULL when there is none), the other contacts' main flag when this one is main,
// and the customer's main-contact name. A new contact not marked main stores NULL in Main;
// CustCode and F_User are the store's own (F_User written on adding only). Returns the
// contact's id. Throws DbError; then nothing is written.
qint64 saveContact(db::Connection& conn, qint64 custCode, qint64 contactId,
                   const QVariantMap& columns, const QString& userName);

// Deletes a contact and keeps its customer's main-contact name right, in one transaction.
// False when the contact was not there.
bool deleteContact(db::Connection& conn, qint64 contactId);

// Sets the customer's main-contact name from its main contacts (the highest ContactId wins);
// empty when it has none. Runs inside the caller's transaction when there is one.
void refreshPrimaryContact(db::Connection& conn, qint64 custCode);
// Writes the name into the customer row, cut to the GBK bytes the column holds.
void setPrimaryContact(db::Connection& conn, qint64 custCode, const QString& name);

} // namespace crm::client
