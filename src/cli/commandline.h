#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The options and list names of one call of quorvin-check.
struct CommandLine final {
    // Reads the arguments after the program name. A usage error leaves its
    // reason in Error.
    static CommandLine Parse(int argc, const char* const* argv);
    static std::string Usage();
    // The processors this process may run on.
    static int Processors();

    bool Tsv = false;
    bool Quiet = false;
    bool Status = false; // no output, the exit status alone
    bool NoCache = false;
    bool Recursive = false;
    bool Help = false;
    bool Version = false;
    int Jobs = 1;
    // --create KIND: make a list of that kind (see ListKinds::Named)
    // from the files and folders in Lists instead of checking lists.
    std::string Create;
    bool Tag = false; // the BSD form
    bool Force = false; // an existing Output is replaced
    std::string Output; // the list made; empty or "-": standard output
    // --repair: PAR2 sets whose recovery slices suffice are made whole.
    bool Repair = false;
    bool NoBackup = false; // no NAME.1 kept of a damaged file
    std::uint64_t MemoryMiB = 256; // for the arithmetic of a repair or a PAR2 set made
    // --create par2: recovery slices as a percentage of the input slices or
    // as a count (negative: not given), the slice size (0: chosen) and the
    // most volumes (0: as many as the doubling sizes need).
    int RecoveryPercent = -1;
    long long RecoverySlices = -1;
    long long SliceSize = 0;
    int Volumes = 0;
    std::vector<std::string> Lists; // "-" is standard input
    std::string Error;
};
