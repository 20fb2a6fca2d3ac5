#pragma once

#include <cstdint>
#include <string>

// The figures of a read under way, as text: how much of it is done, at what
// speed, and how long the rest takes at that speed. The command line's
// progress line and the window's progress bar show the same figures.
class ProgressFigures final {
public:
    // done of total bytes, read in seconds. A file that grows while it is
    // read counts as done, never as more than done.
    ProgressFigures(std::int64_t done, std::int64_t total, double seconds);

    // The part done, 0 to 1; all of nothing is done.
    double Part() const { return part_; }
    // " 50%": the number in three columns.
    std::string Percent() const;
    // "50.0 / 100.0 MiB", in GiB from a total of 1 GiB on.
    std::string Bytes() const;
    // "10.0 MiB/s".
    std::string Speed() const;
    // "0:05 left", "1:56:40 left"; "?:?? left" before the first byte.
    std::string TimeLeft() const;

private:
    std::int64_t done_;
    std::int64_t total_;
    double part_;
    double speed_; // bytes a second
};
