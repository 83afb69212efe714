#pragma once

namespace crm::client {

class ClientWindows;

// The user list (with the rights editor it opens) and the password change.
void registerRightsWindows(ClientWindows& windows);

} // namespace crm::client
