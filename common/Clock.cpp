/*
 * Holds the application-wide clock; setInstance with nullptr falls back to the static system
 * clock.
 */
#include "common/Clock.h"

namespace crm {

namespace {
SystemClock g_system;
Clock* g_clock = &g_system;
} // namespace

Clock& Clock::instance()
{
    return *g_clock;
}

void Clock::setInstance(Clock* clock)
{
    g_clock = clock ? clock : &g_system;
}

} // namespace crm
