#pragma once

#include "client/core/CustomerViews.h"

namespace crm::client {

// The window a login reports to: it shows the operator in status panel 0 and sets its
// commands from the session's right flags.
class LoginHost : public StatusPanels
{
public:
    virtual void ApplyRights() = 0;
};

} // namespace crm::client
