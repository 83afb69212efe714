#include "client/exhibition/ExhibitionWindows.h"

#include "client/core/WindowHost.h"

namespace crm::client {

void registerExhibitionWindows(ClientWindows& windows)
{
    (void)windows;
}

} // namespace crm::client
