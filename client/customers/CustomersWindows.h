#pragma once

namespace crm::client {

class ClientWindows;

// The windows and pickers of this folder: the customer and contact editors, the pickers and groups
// they use.
void registerCustomersWindows(ClientWindows& windows);

} // namespace crm::client
