#include "client/app/Registration.h"

#include "client/core/CoreWindows.h"
#include "client/rights/RightsWindows.h"

namespace crm::client {

void registerClientWindows(ClientWindows& windows)
{
    // A new subsystem adds its folder's registration here.
    registerCoreWindows(windows);
    registerRightsWindows(windows);
}

} // namespace crm::client
