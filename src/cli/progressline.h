#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// One line on a terminal showing how far a run has got: the file being
// read, a bar, the percentage, the bytes done of the bytes to read, the
// speed and the time left. It appears only once a run takes a noticeable
// time and is redrawn a few times a second, not per block.
class ProgressLine final {
public:
    explicit ProgressLine(std::FILE* terminal);

    // A run over files of total bytes begins.
    void Start(std::int64_t total);
    // The file being read, its name as shown.
    void File(std::string name) { name_ = std::move(name); }
    // Bytes of the whole run read so far.
    void Update(std::int64_t done);
    // Removes the line, if it is shown.
    void Erase();

    // The line after seconds of the run with done bytes read, fitted to a
    // terminal of the given columns: each figure whole or left out, the
    // name shortened in the middle.
    std::string Line(std::int64_t done, double seconds, int columns) const;

private:
    using Clock = std::chrono::steady_clock;

    void draw(std::int64_t done, Clock::time_point now);

    std::FILE* terminal_;
    std::int64_t total_ = 0;
    std::string name_;
    Clock::time_point started_;
    Clock::time_point drawn_;
    int shownWidth_ = 0; // columns of the line on screen, 0 when none
};
