#pragma once

namespace crm::client {

class ClientWindows;

// Every folder's windows, each registered once through its folder's own function.
void registerClientWindows(ClientWindows& windows);

} // namespace crm::client
