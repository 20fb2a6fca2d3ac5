#pragma once

#include "commandline.h"

#include <cstdio>

// Loads and checks every list of the command line in turn.
class CheckCommand final {
public:
    // Exit status of a whole call.
    static constexpr int AllOK = 0;
    static constexpr int NotAllOK = 1;
    static constexpr int Failed = 2; // usage error or a list that cannot be read
    static constexpr int Interrupted = 130;

    CheckCommand(const CommandLine& options, std::FILE* out, std::FILE* err);

    int Run();

private:
    const CommandLine& options_;
    std::FILE* out_;
    std::FILE* err_;
};
