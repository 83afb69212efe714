/*
 * Runs each folder's window registration on one ClientWindows set, in a fixed order.
 */
#include "client/app/Registration.h"

#include "client/centre/CentreWindows.h"
#include "client/core/CoreWindows.h"
#include "client/customers/CustomersWindows.h"
#include "client/exhibition/ExhibitionWindows.h"
#include "client/rights/RightsWindows.h"

namespace crm::client {

// Core windows go first, then each subsystem folder's own windows.
void registerClientWindows(ClientWindows& windows)
{
    // A new subsystem adds its folder's registration here.
    registerCoreWindows(windows);
    registerRightsWindows(windows);
    registerCustomersWindows(windows);
    registerCentreWindows(windows);
    registerExhibitionWindows(windows);
}

} // namespace crm::client
