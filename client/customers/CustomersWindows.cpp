#include "client/customers/CustomersWindows.h"

#include "client/core/WindowHost.h"

namespace crm::client {

void registerCustomersWindows(ClientWindows& windows)
{
    (void)windows;
}

} // namespace crm::client
