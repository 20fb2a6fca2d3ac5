/*
 * Reads the local time of day as milliseconds since midnight, and formats a run's length as
 * zero-padded seconds and milliseconds.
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
    // time_t holds whole seconds, so the milliseconds come from the clock reading itself.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // 01:02:03.004 gives 3600000 + 120000 + 3000 + 4 = 3723004.
    return local.tm_hour * 3600000 + local.tm_min * 60000 + local.tm_sec * 1000
        + static_cast<std::int32_t>(ms < 0 ? ms + 1000 : ms);
}

std::string ZeroPad(std::int64_t n, int width)
{
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

std::string DoneText(std::int64_t elapsedMs)
{
    return "Done in " + ZeroPad(elapsedMs / 1000, 4) + "." + ZeroPad(elapsedMs % 1000, 3)
        + " Seconds";
}
