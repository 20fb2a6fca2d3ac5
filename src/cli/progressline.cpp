#include "progressline.h"

#include <algorithm>
#include <string>

namespace {

// Smaller files are done before a bar would be worth reading.
constexpr std::int64_t LargeFile = 16 << 20;
constexpr auto FirstDraw = std::chrono::milliseconds(250);
constexpr auto Redraw = std::chrono::milliseconds(100);
constexpr int BarWidth = 20;
constexpr double MiB = 1024.0 * 1024.0;

} // namespace

ProgressLine::ProgressLine(std::FILE* terminal)
    : terminal_(terminal)
{
}

void ProgressLine::Update(std::int64_t size, std::int64_t position)
{
    if (size < LargeFile)
        return;
    const auto now = Clock::now();
    if (position == 0) {
        started_ = now;
        drawn_ = now - Redraw;
        return;
    }
    if (now - started_ < FirstDraw || now - drawn_ < Redraw)
        return;
    drawn_ = now;
    draw(size, position, now);
}

void ProgressLine::draw(std::int64_t size, std::int64_t position, Clock::time_point now)
{
    const double done = static_cast<double>(position) / static_cast<double>(size);
    const int filled = static_cast<int>(done * BarWidth);
    const double seconds = std::chrono::duration<double>(now - started_).count();
    char numbers[96];
    const int length = std::snprintf(numbers, sizeof numbers,
        "] %3d%%  %.1f / %.1f MiB  %.1f MiB/s", static_cast<int>(done * 100), position / MiB,
        size / MiB, seconds > 0 ? position / MiB / seconds : 0.0);
    std::string line = "\r[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(BarWidth - filled), '.');
    line.append(numbers, static_cast<std::size_t>(length > 0 ? length : 0));
    const int width = static_cast<int>(line.size()) - 1;
    // A shorter line than the last one must not leave its tail behind.
    if (width < shownWidth_)
        line.append(static_cast<std::size_t>(shownWidth_ - width), ' ');
    std::fputs(line.c_str(), terminal_);
    std::fflush(terminal_);
    shownWidth_ = std::max(width, shownWidth_);
}

void ProgressLine::Erase()
{
    if (shownWidth_ == 0)
        return;
    std::fputs(
        ("\r" + std::string(static_cast<std::size_t>(shownWidth_), ' ') + "\r").c_str(), terminal_);
    std::fflush(terminal_);
    shownWidth_ = 0;
}
