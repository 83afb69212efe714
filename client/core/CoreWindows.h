#pragma once

namespace crm::client {

class ClientWindows;

// The windows of the client's core: the settings window and the about box.
void registerCoreWindows(ClientWindows& windows);

} // namespace crm::client
