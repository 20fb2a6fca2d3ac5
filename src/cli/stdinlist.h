#pragma once

#include <cstdint>
#include <string>

// A list read from standard input, kept in a temporary file for as long as
// this object lives, so the loaders can read it like any list. The copy
// holds at most MaxBytes. No way out of the program (a signal that kills it
// included) leaves it behind: where the system lets a file be read through
// its descriptor it has no name from the start; on Windows the system
// deletes it when its last handle closes.
class StdinList final {
public:
    static constexpr std::int64_t MaxBytes = std::int64_t(256) << 20;

    explicit StdinList(std::int64_t most = MaxBytes)
        : most_(most)
    {
    }
    ~StdinList();
    StdinList(const StdinList&) = delete;
    StdinList& operator=(const StdinList&) = delete;

    // Reads all of standard input; false, with errno set, when that fails,
    // with EFBIG when it holds more than the most given, and with EINTR once
    // Ctrl-C was pressed, even while no input comes.
    bool Read();
    const std::string& Path() const { return path_; }

private:
    std::int64_t most_;
    std::string path_;
    std::intptr_t kept_ = -1; // the open copy: where it has no name, and on Windows
};
