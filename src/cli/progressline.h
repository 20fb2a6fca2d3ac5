#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

// One line on a terminal showing how far the file being read has got:
// a bar, the percentage, the bytes and the speed. Only large files that take
// a noticeable time get it, and it is redrawn a few times a second, not per
// block.
class ProgressLine final {
public:
    explicit ProgressLine(std::FILE* terminal);

    // Called per block with the file's size and the bytes read so far; a
    // position of 0 starts a new file.
    void Update(std::int64_t size, std::int64_t position);
    // Removes the line, if it is shown.
    void Erase();

private:
    using Clock = std::chrono::steady_clock;

    void draw(std::int64_t size, std::int64_t position, Clock::time_point now);

    std::FILE* terminal_;
    Clock::time_point started_;
    Clock::time_point drawn_;
    int shownWidth_ = 0; // characters of the line on screen, 0 when none
};
