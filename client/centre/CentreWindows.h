#pragma once

namespace crm::client {

class ClientWindows;

// The windows and pickers of this folder: the customer information centre and the operations on
// many customers, field configuration and code tables.
void registerCentreWindows(ClientWindows& windows);

} // namespace crm::client
