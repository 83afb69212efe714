#pragma once

#include <QString>

// The product line of a program: chosen when it is linked, by one of the two translation units
// in lines/ (crmline_basekit, crmline_expokit), so that one build makes both lines' programs
// from the same libraries.
namespace crm {

inline QString baseKitCode()
{
    return QStringLiteral("BASEKIT"); // the generic line, the delivered build
}
inline QString expoKitCode()
{
    return QStringLiteral("EXPOKIT"); // the exhibition-industry line
}

// "BASEKIT" or "EXPOKIT": defined by the line the program was linked with.
QString industryCode();

// The codes a database may be stored as belonging to.
inline bool isIndustryCode(const QString& code)
{
    return code == baseKitCode() || code == expoKitCode();
}

} // namespace crm
