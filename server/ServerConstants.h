#pragma once

#include "common/OnlineSessions.h"
#include "common/ProductLine.h"

#include <QString>

namespace crm::server {

inline QString applicationTitle()
{
    return QStringLiteral("Veloran软件服务器");
}
// The line the console was linked with (lines/).
inline QString industryCode()
{
    return crm::industryCode();
}
// The console's version text; its first two characters name the heartbeat, as the clients'
// "v3.73.001" does for them.
inline QString consoleVersion()
{
    return QStringLiteral("V3.73");
}
inline QString consoleName()
{
    return sessions::serverTableName(industryCode(), consoleVersion());
}

} // namespace crm::server
