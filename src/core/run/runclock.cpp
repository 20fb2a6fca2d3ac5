/*
 * Builds the closing time text by splitting milliseconds into seconds and a rest, each padded with
 * zeros and never cut short.
 */
#include "core/run/runclock.h"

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
