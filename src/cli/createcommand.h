#pragma once

#include "commandline.h"
#include "core/make/listmaking.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ProgressLine;

// Makes one list (--create) from the files and folders of the command line:
// to standard output, or into its file through a temporary file renamed into
// place, so that no half list is ever seen and a stop leaves none behind; or
// a PAR2 set, its files made alike.
class CreateCommand final {
public:
    CreateCommand(const CommandLine& options, std::FILE* out, std::FILE* err);
    ~CreateCommand();

    // The exit status: 0 every file was read and listed, 1 some were left
    // out (each told on standard error), 2 no list was written, 130 stopped.
    int Run();

private:
    void complain(const std::string& message);
    // Names on standard error each file left out, and why.
    void tellLeftOut(const std::vector<MadeFile>& files);
    // What the making tells: the progress line, when standard error is a
    // terminal, and Ctrl-C.
    ListMaking::Progress shown();
    // Makes the list or set with the progress line; a load of it that fails
    // only keeps its cache from being kept.
    ListMaking::Outcome make(ListMaking& making);
    // --create par2: the set's files through temporary files, none left when
    // stopped or failed.
    int makeSet();

    const CommandLine& options_;
    std::FILE* out_;
    std::FILE* err_;
    std::unique_ptr<ProgressLine> progress_;
};
