/*
 * Turns a byte count, a total and a time into short display texts. The constructor works out the
 * total, the part done and the speed once. The text methods format those fields through one
 * snprintf helper and change nothing, so they may be called in any order.
 */
#include "core/run/progressfigures.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double MiB = 1024.0 * 1024.0;
constexpr double GiB = 1024.0 * MiB;

template <typename... Values> std::string format(const char* pattern, Values... values)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, pattern, values...);
    // snprintf reports the length it wanted, or a negative number on failure, so the clamp to
    // 0..63 keeps the copy inside the buffer.
    return std::string(text, static_cast<std::size_t>(std::clamp<int>(length, 0, sizeof text - 1)));
}

} // namespace

// part_ is worked out from total_, so total_ must stay declared before it.
ProgressFigures::ProgressFigures(std::int64_t done, std::int64_t total, double seconds)
    : done_(done)
    , total_(std::max(total, done))
    , part_(total_ > 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1)
    , speed_(seconds > 0 ? static_cast<double>(done) / seconds : 0)
{
}

std::string ProgressFigures::Percent() const
{
    return format("%3d%%", static_cast<int>(part_ * 100));
}

std::string ProgressFigures::Bytes() const
{
    const bool gib = total_ >= (std::int64_t(1) << 30);
    const double unit = gib ? GiB : MiB;
    return format("%.1f / %.1f %s", static_cast<double>(done_) / unit,
        static_cast<double>(total_) / unit, gib ? "GiB" : "MiB");
}

std::string ProgressFigures::Speed() const
{
    return format("%.1f MiB/s", speed_ / MiB);
}

std::string ProgressFigures::TimeLeft() const
{
    if (speed_ <= 0)
        return "?:?? left";
    // Adding 0.5 rounds to the nearest second: 6999.6 becomes 7000, shown as 1:56:40.
    const auto whole = static_cast<long long>(static_cast<double>(total_ - done_) / speed_ + 0.5);
    if (whole >= 3600)
        return format("%lld:%02lld:%02lld left", whole / 3600, whole / 60 % 60, whole % 60);
    return format("%lld:%02lld left", whole / 60, whole % 60);
}
