#pragma once

#include <string>
#include <vector>

// The options and list names of one call of quorvin-check.
struct CommandLine final {
    // Reads the arguments after the program name. A usage error leaves its
    // reason in Error.
    static CommandLine Parse(int argc, const char* const* argv);
    static const char* Usage();

    bool Tsv = false;
    bool Quiet = false;
    bool NoCache = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Lists;
    std::string Error;
};
