#pragma once

#include "commandline.h"

#include <cstdio>
#include <string>

class Checker;
class TextView;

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
    // list names it as given; source, when not empty, holds its bytes.
    void check(TextView& view, const std::string& list, const std::string& source = {});
    void checkFolder(TextView& view, const std::string& folder);
    void checkStdin(TextView& view);
    // Rebuilds what the checker's PAR2 set can repair; true when files
    // were rebuilt, and the list is to be checked again.
    bool repair(TextView& view, Checker& checker, const std::string& list);
    // A message on standard error, after what stands on standard output.
    void complain(const std::string& message);

    const CommandLine& options_;
    std::FILE* out_;
    std::FILE* err_;
    int loaded_ = 0; // lists loaded
    bool fullCaptions_ = false; // more than one list: captions name them by path
    bool unreadable_ = false; // or a repair that could not write
    bool allOK_ = true;
};
