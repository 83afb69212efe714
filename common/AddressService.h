#pragma once

#include <QString>

// The address service: an HTTP GET of IpUrl + "ip.asp" whose whole body is the database
// server's address. Used when the first connection attempt fails and Config.ini allows it.
namespace crm {

constexpr int kAddressTimeoutMs = 5000; // a start-up must not hang on a dead service

struct AddressReply
{
    bool ok = false;
    QString address; // the body exactly as received: nothing trimmed
    QString error;
};

// One request; waits (with a local event loop, user input held back) at most timeoutMs.
// A network error, an HTTP error status or the time-out gives ok = false.
AddressReply fetchServerAddress(const QString& ipUrl, int timeoutMs = kAddressTimeoutMs);

} // namespace crm
