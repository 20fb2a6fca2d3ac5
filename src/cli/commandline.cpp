#include "commandline.h"

#include <string_view>

CommandLine CommandLine::Parse(int argc, const char* const* argv)
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is a name like any other; "--" makes all that follows names.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.Lists.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--tsv") {
            line.Tsv = true;
        } else if (arg == "--quiet") {
            line.Quiet = true;
        } else if (arg == "--no-cache") {
            line.NoCache = true;
        } else if (arg == "--help") {
            line.Help = true;
        } else if (arg == "--version") {
            line.Version = true;
        } else if (line.Error.empty()) {
            line.Error = "unknown option " + std::string(arg);
        }
    }
    if (line.Error.empty() && line.Lists.empty() && !line.Help && !line.Version)
        line.Error = "no list given";
    return line;
}

const char* CommandLine::Usage()
{
    return "Usage: quorvin-check [options] LIST...\n"
           "Verifies the files named in each LIST, an SFV list (CRC-32) or a PAR\n"
           "version 1 file (MD5), and remembers good files in the cache file\n"
           "beside the list (NAME.FAC).\n"
           "\n"
           "Options:\n"
           "  --tsv       one tab-separated line per row: state (0 unchecked, 1 OK,\n"
           "              2 not OK, 3 missing), info, name, expected, actual, size;\n"
           "              nothing else on standard output\n"
           "  --quiet     show only the rows that are not OK, and the totals\n"
           "  --no-cache  neither read nor write the cache file\n"
           "  --help      show this help and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Control characters in names are shown escaped (\\t, \\n, \\x1b).\n"
           "\n"
           "Exit status: 0 every row of every list is OK; 1 a row is bad, missing\n"
           "or left unchecked; 2 usage error or a list that cannot be read;\n"
           "130 stopped by Ctrl-C.\n";
}
