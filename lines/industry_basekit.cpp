/*
 * Product line of a base kit build: industryCode returns the base kit code.
 */
#include "common/ProductLine.h"

QString crm::industryCode()
{
    return baseKitCode();
}
