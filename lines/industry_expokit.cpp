/*
 * Product line of an expo kit build: industryCode returns the expo kit code.
 */
#include "common/ProductLine.h"

QString crm::industryCode()
{
    return expoKitCode();
}
