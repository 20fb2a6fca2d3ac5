#include "progressline.h"

#include "console.h"
#include "core/run/progressfigures.h"
#include "core/text/textcodec.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A run done sooner than this is over before a bar would be worth reading.
constexpr auto FirstDraw = std::chrono::milliseconds(250);
constexpr auto Redraw = std::chrono::milliseconds(100);
// Columns the name keeps before the line gives up the bar or a figure: at
// 80 columns the bar goes first.
constexpr int NameRoom = 24;
// The widths the speed and the time left are padded to; only a faster read
// or a longer wait than these makes them wider.
constexpr std::string_view WidestSpeed = "9999.9 MiB/s";
constexpr std::string_view WidestLeft = "00:00 left";
constexpr std::string_view Cut = "...";
constexpr std::string_view Gap = "  ";

// The text right-aligned in the width of widest.
std::string padded(const std::string& text, std::string_view widest)
{
    return std::string(widest.size() - std::min(widest.size(), text.size()), ' ') + text;
}

// East Asian wide and full-width characters take two columns. Counting
// one too many only shortens the line; one too few would wrap it.
int columnsOf(char32_t code)
{
    constexpr std::array<std::pair<char32_t, char32_t>, 12> wide {{
        {0x1100, 0x115F},
        {0x2E80, 0x303E},
        {0x3041, 0x33FF},
        {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF},
        {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},
        {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},
        {0x1F300, 0x3FFFD},
    }};
    for (const auto& [first, last] : wide)
        if (code >= first && code <= last)
            return 2;
    return 1;
}

// The characters of UTF-8 text: where each starts, and its columns.
struct Character {
    std::size_t at;
    int columns;
};

std::vector<Character> charactersOf(std::string_view text)
{
    std::vector<Character> characters;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        char32_t code = 0;
        if (!textcodec::NextCodePoint(text, at, code))
            ++at; // a stray byte shows as one replacement character
        characters.push_back({start, columnsOf(code)});
    }
    return characters;
}

int columns(std::string_view text)
{
    int total = 0;
    for (const auto& character : charactersOf(text))
        total += character.columns;
    return total;
}

// The text in at most room columns: its start and its end with "..."
// between them when it does not fit.
std::string shortened(std::string_view text, int room)
{
    if (columns(text) <= room)
        return std::string(text);
    const int cut = static_cast<int>(Cut.size());
    const auto characters = charactersOf(text);
    int headRoom = (room - cut) / 2;
    int tailRoom = room - cut - headRoom;
    std::size_t head = 0; // characters kept from the start
    while (head < characters.size() && characters[head].columns <= headRoom)
        headRoom -= characters[head++].columns;
    std::size_t tail = characters.size(); // first character kept at the end
    while (tail > head && characters[tail - 1].columns <= tailRoom)
        tailRoom -= characters[--tail].columns;
    // Too short to show a little of each end: nothing.
    if (head == 0 || tail == characters.size())
        return {};
    const std::size_t headEnd = characters[head].at;
    return std::string(text.substr(0, headEnd)) + std::string(Cut)
        + std::string(text.substr(characters[tail].at));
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

std::string ProgressLine::Line(std::int64_t done, double seconds, int columnCount) const
{
    const ProgressFigures progress(done, total_, seconds);
    // Each figure padded to the widest it takes in this run, so that the
    // room left to the name stays the same while a file is read.
    const std::int64_t total = std::max(total_, done);
    enum { Percent, Bytes, Speed, Left };
    const std::array<std::string, 4> figures {
        progress.Percent(),
        padded(progress.Bytes(), ProgressFigures(total, total, 0).Bytes()),
        padded(progress.Speed(), WidestSpeed),
        padded(progress.TimeLeft(), WidestLeft),
    };
    // What gives way when the line is too wide, in turn: the bar shrinks,
    // then goes; then the speed and the bytes, while the name keeps
    // NameRoom columns; then the name, then the time left and the percentage.
    struct Form {
        int bar;
        std::vector<int> shown;
        bool nameKept;
    };
    const std::array<Form, 7> forms {{
        {20, {Percent, Bytes, Speed, Left}, true},
        {10, {Percent, Bytes, Speed, Left}, true},
        {0, {Percent, Bytes, Speed, Left}, true},
        {0, {Percent, Bytes, Left}, true},
        {0, {Percent, Left}, false},
        {0, {Percent}, false},
        {0, {}, false},
    }};
    // The last column stays free: a terminal wraps a line that fills it.
    const int width = std::max(columnCount - 1, 0);
    const int nameKeeps = std::min(columns(name_), NameRoom);
    std::string rest;
    int nameRoom = 0;
    for (const auto& form : forms) {
        rest.clear();
        if (form.bar > 0) {
            const auto filled = static_cast<std::size_t>(progress.Part() * form.bar);
            rest = '[' + std::string(filled, '#')
                + std::string(static_cast<std::size_t>(form.bar) - filled, '.') + "] ";
        }
        for (const int figure : form.shown) {
            if (!rest.empty() && rest.back() != ' ')
                rest += Gap;
            rest += figures[figure];
        }
        const int restColumns = columns(rest);
        nameRoom = width - restColumns - (rest.empty() ? 0 : static_cast<int>(Gap.size()));
        if (form.nameKept ? nameRoom >= nameKeeps : restColumns <= width)
            break;
    }
    std::string line = shortened(name_, nameRoom);
    if (!line.empty() && !rest.empty())
        line += Gap;
    return line + rest;
}

void ProgressLine::draw(std::int64_t done, Clock::time_point now)
{
    std::string line = Line(done, std::chrono::duration<double>(now - started_).count(),
        console::TerminalColumns(terminal_));
    const int shown = columns(line);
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
