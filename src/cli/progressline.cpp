#include "progressline.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A run done sooner than this is over before a bar would be worth reading.
constexpr auto FirstDraw = std::chrono::milliseconds(250);
constexpr auto Redraw = std::chrono::milliseconds(100);
constexpr int BarWidth = 20;

std::string timeText(double seconds)
{
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(
            text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

int terminalColumns(std::FILE* terminal)
{
    winsize size {};
    if (::ioctl(::fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

ProgressLine::ProgressLine(std::FILE* terminal)
    : terminal_(terminal)
{
}

void ProgressLine::Start(std::int64_t total)
{
    total_ = total;
    started_ = Clock::now();
    drawn_ = started_ - Redraw;
}

void ProgressLine::Update(std::int64_t done)
{
    const auto now = Clock::now();
    if (now - started_ < FirstDraw || now - drawn_ < Redraw)
        return;
    drawn_ = now;
    draw(done, now);
}

void ProgressLine::draw(std::int64_t done, Clock::time_point now)
{
    // Files may grow while they are read; the bar never runs past its end.
    const std::int64_t total = std::max(total_, done);
    const double part = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1;
    const int filled = static_cast<int>(part * BarWidth);
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double speed = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const bool gib = total >= (std::int64_t(1) << 30);
    const double unit = gib ? 1024.0 * 1024.0 * 1024.0 : 1024.0 * 1024.0;
    const char* unitName = gib ? "GiB" : "MiB";
    char numbers[160];
    const int length
        = std::snprintf(numbers, sizeof numbers, "] %3d%%  %.1f / %.1f %s  %.1f MiB/s  %s left  ",
            static_cast<int>(part * 100), static_cast<double>(done) / unit,
            static_cast<double>(total) / unit, unitName, speed / (1024.0 * 1024.0),
            speed > 0 ? timeText(static_cast<double>(total - done) / speed).c_str() : "?:??");
    std::string line = "[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(BarWidth - filled), '.');
    line.append(numbers, static_cast<std::size_t>(std::max(length, 0)));
    line += name_;
    // A line wider than the terminal would wrap and never be erased; cut it,
    // not inside a UTF-8 sequence.
    auto width = static_cast<std::size_t>(std::max(terminalColumns(terminal_) - 1, 1));
    if (line.size() > width) {
        while (width > 0 && (static_cast<unsigned char>(line[width]) & 0xC0) == 0x80)
            --width;
        line.resize(width);
    }
    const int shown = static_cast<int>(line.size());
    // A shorter line than the last one must not leave its tail behind.
    if (shown < shownWidth_)
        line.append(static_cast<std::size_t>(shownWidth_ - shown), ' ');
    std::fputs(("\r" + line).c_str(), terminal_);
    std::fflush(terminal_);
    shownWidth_ = std::max(shown, shownWidth_);
}

void ProgressLine::Erase()
{
    if (shownWidth_ == 0)
        return;
    std::string blank(static_cast<std::size_t>(shownWidth_) + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    std::fputs(blank.c_str(), terminal_);
    std::fflush(terminal_);
    shownWidth_ = 0;
}
