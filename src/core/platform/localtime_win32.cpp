/*
 * Converts nanoseconds since 1970 into Windows ticks, then to UTC and on to the local time zone; a
 * failed conversion gives the default date.
 */
#include "core/platform/localtime.h"

#include <windows.h>

namespace platform {

LocalTime LocalTimeOf(std::int64_t nanoseconds)
{
    // File times count 100 ns from 1601.
    constexpr std::int64_t From1601 = 116444736000000000;
    std::int64_t ticks = nanoseconds / 100;
    if (nanoseconds % 100 < 0)
        --ticks;
    // The sum cannot be negative, since 64-bit nanoseconds reach back only to 1677. FILETIME takes
    // it as two 32-bit halves.
    const auto since1601 = static_cast<std::uint64_t>(ticks + From1601);
    const FILETIME utc {static_cast<DWORD>(since1601), static_cast<DWORD>(since1601 >> 32)};
    SYSTEMTIME universal {}, local {};
    if (!FileTimeToSystemTime(&utc, &universal)
        || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return {};
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

} // namespace platform
