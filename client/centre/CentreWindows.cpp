#include "client/centre/CentreWindows.h"

#include "client/core/WindowHost.h"

namespace crm::client {

void registerCentreWindows(ClientWindows& windows)
{
    (void)windows;
}

} // namespace crm::client
