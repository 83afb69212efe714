#pragma once

#include "common/ProductLine.h"

#include <QString>

// Constants fixed when the program is built; the industry code when it is linked.
namespace crm::client {

inline QString appTitle()
{
    return QStringLiteral("Veloran客户关系管理系统");
}

inline QString versionText()
{
    return QStringLiteral("v3.73.001");
}

inline QString industryCode()
{
    return crm::industryCode();
}

// The generic product line hides everything of the exhibition services.
inline bool isBaseKit()
{
    return industryCode() == baseKitCode();
}

} // namespace crm::client
