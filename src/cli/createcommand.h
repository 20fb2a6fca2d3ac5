#pragma once

#include "commandline.h"

#include <cstdio>
#include <string>

// Makes one list (--create) from the files and folders of the command line:
// to standard output, or into its file through a temporary file renamed into
// place, so that no half list is ever seen and a stop leaves none behind.
class CreateCommand final {
public:
    CreateCommand(const CommandLine& options, std::FILE* out, std::FILE* err);

    // The exit status: 0 every file was read and listed, 1 some were left
    // out (each told on standard error), 2 no list was written, 130 stopped.
    int Run();

private:
    void complain(const std::string& message);

    const CommandLine& options_;
    std::FILE* out_;
    std::FILE* err_;
};
