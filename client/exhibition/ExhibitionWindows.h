#pragma once

namespace crm::client {

class ClientWindows;

// The windows and pickers of this folder: exhibitions and the service records sold per customer and
// exhibition.
void registerExhibitionWindows(ClientWindows& windows);

} // namespace crm::client
