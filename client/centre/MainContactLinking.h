#pragma once

#include <QtGlobal>

#include <functional>

namespace crm::db {
class Connection;
}

namespace crm::client {

// Copies, for every live customer that has a main contact, that contact's name into
// Custom.Primary_Contact (the highest ContactId wins; a name too long is cut by its GBK
// bytes). Set-based statements over ranges of customer codes, all in one transaction;
// progress(done, total) runs after each range and may be empty. Customers without a main
// contact and those in the recycle bin keep what they have. Returns the customers that have
// a main contact.
using LinkProgress = std::function<void(qint64 done, qint64 total)>;
qint64 linkMainContacts(db::Connection& conn, const LinkProgress& progress = {});

} // namespace crm::client
