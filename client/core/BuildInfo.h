#pragma once

#include <QString>

#ifndef CRM_INDUSTRY_CODE
#define CRM_INDUSTRY_CODE "BASEKIT"
#endif

// Constants fixed when the program is built.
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
    return QStringLiteral(CRM_INDUSTRY_CODE);
}

// The generic product line hides everything of the exhibition services.
inline bool isBaseKit()
{
    return industryCode() == QLatin1String("BASEKIT");
}

} // namespace crm::client
