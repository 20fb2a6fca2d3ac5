/*
 * Converts nanoseconds since 1970 to the local calendar by flooring to seconds, then asking the C
 * library.
 */
#include "core/platform/localtime.h"

#include <ctime>

namespace platform {

LocalTime LocalTimeOf(std::int64_t nanoseconds)
{
    // Whole seconds towards the past, also before 1970.
    std::int64_t seconds = nanoseconds / 1000000000;
    // Division rounds towards zero: -1 ns gives 0 with remainder -1, and the step down makes it
    // second -1.
    if (nanoseconds % 1000000000 < 0)
        --seconds;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (!localtime_r(&t, &local))
        return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec};
}

} // namespace platform
