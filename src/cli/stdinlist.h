#pragma once

#include <string>

// A list read from standard input, kept in a temporary file for as long as
// this object lives, so the loaders can read it like any list.
class StdinList final {
public:
    StdinList() = default;
    ~StdinList();
    StdinList(const StdinList&) = delete;
    StdinList& operator=(const StdinList&) = delete;

    // Reads all of standard input; false, with errno set, when that fails,
    // and with EINTR once Ctrl-C was pressed, even while no input comes.
    bool Read();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
