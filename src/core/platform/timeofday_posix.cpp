/*
 * Gives the local time of day in milliseconds since midnight, taken from the system clock.
 */
#include "core/runclock.h"

#include <chrono>
#include <ctime>

std::int32_t TimeOfDayMs()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&t, &local);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // Before 1970 the remainder is negative: -1 becomes 999.
    return local.tm_hour * 3600000 + local.tm_min * 60000 + local.tm_sec * 1000
        + static_cast<std::int32_t>(ms < 0 ? ms + 1000 : ms);
}
