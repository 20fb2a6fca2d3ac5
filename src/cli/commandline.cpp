/*
 * Turns the arguments into a CommandLine in two steps: a loop that reads each one into its field,
 * then tests of which options go together. Nothing is printed here and the program is not ended;
 * trouble is left as text in Error, which a caller has to look at before it relies on the other
 * fields. Numbers go through two helpers that leave a field as it was when its text is refused.
 * The help text is built here too, with the kinds of list taken from ListKinds, as the parser does
 * when it looks up a kind.
 */
#include "commandline.h"

#include "console.h"
#include "core/lists/listkinds.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// Bounds the number given and the default alike: on a machine with 300 processors the default is
// 256.
constexpr int MaxJobs = 256;

// The text must be a number from end to end. from_chars stops at the first character it cannot
// use, so "2x" is caught by comparing end; an empty text, "+2" or a number too large for int comes
// back as an error. Jobs keeps its value when the text is refused.
bool parseJobs(std::string_view text, CommandLine& line)
{
    int jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > MaxJobs) {
        line.Error = "the number of jobs must be from 1 to " + std::to_string(MaxJobs) + ", not '"
            + std::string(text) + "'";
        return false;
    }
    line.Jobs = jobs;
    return true;
}

// A whole number from low to high, else the reason in line.Error.
template <typename Number>
void parseNumber(std::string_view option, std::string_view text, Number low, Number high,
    Number& value, CommandLine& line)
{
    // Number is deduced from low, high and value together, so a call must write its bounds in the
    // type of the field, as in 0LL for a long long, or it does not compile. For an unsigned field
    // from_chars takes no minus sign, so "-1" is refused and does not wrap round to a huge number.
    Number number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < low || number > high) {
        // An earlier reason is kept, as the first mistake is the one to show.
        if (line.Error.empty())
            line.Error = std::string(option) + " must be a number from " + std::to_string(low)
                + " to " + std::to_string(high) + ", not '" + std::string(text) + "'";
        return;
    }
    // Written only after every test, so a refused text leaves the default in place.
    value = number;
}

} // namespace

int CommandLine::Processors()
{
    return console::Processors();
}

// Reads from left to right, then tests the combinations once every option is known, so
// "--no-backup --repair" is as good as the other order. The loop goes on after a mistake, and
// --help or --version behind it is still noted.
CommandLine CommandLine::Parse(int argc, const char* const* argv)
{
    CommandLine line;
    line.Jobs = std::min(Processors(), MaxJobs);
    bool optionsEnded = false;
    // MemoryMiB has a default, so its value alone cannot tell whether the option was given.
    bool memoryGiven = false;
    // Keeps the first reason; a later call changes nothing once Error is set.
    auto fail = [&line](std::string reason) {
        if (line.Error.empty())
            line.Error = std::move(reason);
    };
    // "--name=value", or "--name" and the next argument.
    int i = 1;
    // The caller must have matched arg as the bare name or the name and "=". For "--memory=64" the
    // name has 8 characters and the value starts at 9; "--memory=" gives an empty value and takes
    // no further argument. The bare form takes the next argument whatever it looks like, so
    // "--output -" works, and moves i past it so that the loop does not read it again. False means
    // that nothing follows.
    auto valueOf = [&](std::string_view arg, std::string_view name, std::string& value) {
        if (arg.size() > name.size())
            value = arg.substr(name.size() + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        else
            return false;
        return true;
    };
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is standard input; "--" makes all that follows names.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.Lists.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--tsv") {
            line.Tsv = true;
        } else if (arg == "--quiet") {
            line.Quiet = true;
        } else if (arg == "--status") {
            line.Status = true;
        } else if (arg == "--no-cache") {
            line.NoCache = true;
        } else if (arg == "--recursive") {
            line.Recursive = true;
        } else if (arg == "--help") {
            line.Help = true;
        } else if (arg == "--version") {
            line.Version = true;
        } else if (arg == "--repair") {
            line.Repair = true;
        } else if (arg == "--no-backup") {
            line.NoBackup = true;
        } else if (arg == "--memory" || arg.starts_with("--memory=")) {
            if (std::string memory; valueOf(arg, "--memory", memory)) {
                // The upper bound also keeps the later change to bytes in range: 2^40 MiB shifted
                // by 20 is 2^60, which fits in 64 bits.
                parseNumber("--memory", memory, std::uint64_t(1), std::uint64_t(1) << 40,
                    line.MemoryMiB, line);
                memoryGiven = true;
            } else {
                fail("--memory needs a number of MiB");
            }
        } else if (arg == "--tag") {
            line.Tag = true;
        } else if (arg == "--force") {
            line.Force = true;
        } else if (arg == "--create" || arg.starts_with("--create=")) {
            // Stored as written; whether there is such a kind is tested after the loop.
            if (!valueOf(arg, "--create", line.Create))
                fail("--create needs a kind");
        } else if (arg == "--output" || arg.starts_with("--output=")) {
            if (!valueOf(arg, "--output", line.Output))
                fail("--output needs a file");
        } else if (arg == "--jobs" || arg.starts_with("--jobs=")) {
            if (std::string jobs; valueOf(arg, "--jobs", jobs))
                parseJobs(jobs, line);
            else
                fail("--jobs needs a number");
        } else if (const std::string_view name = arg.substr(0, arg.find('=')); name == "--recovery"
                   || name == "--recovery-slices" || name == "--slice-size"
                   || name == "--volumes") {
            // The name is the part before "=", or the whole argument when there is none, since
            // substr then takes all of it. The four options share one fetch of the value and
            // differ in their bounds. A new one has to be added both to the condition above and to
            // this chain, whose last branch takes whatever is left as --volumes.
            std::string value;
            if (!valueOf(arg, name, value))
                fail(std::string(name) + " needs a number");
            else if (name == "--recovery")
                parseNumber(name, value, 0, 100000, line.RecoveryPercent, line);
            else if (name == "--recovery-slices")
                parseNumber(name, value, 0LL, 65535LL, line.RecoverySlices, line);
            else if (name == "--slice-size")
                parseNumber(name, value, 4LL, 1LL << 30, line.SliceSize, line);
            else
                parseNumber(name, value, 1, 65535, line.Volumes, line);
        } else if (arg[1] == '-') {
            // Long options end here, before the loop below could take their second dash for a
            // short option.
            fail("unknown option " + std::string(arg));
        } else {
            // Short options, which may be bundled: -qr, -j2, -j 2.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                // Letters without a value let the loop go on to the next, so "-qrj4" sets Quiet
                // and Recursive and then hands "4" to parseJobs.
                const char c = arg[k];
                if (c == 'q') {
                    line.Quiet = true;
                } else if (c == 'r') {
                    line.Recursive = true;
                } else if (c == 'h') {
                    line.Help = true;
                } else if (c == 'V') {
                    line.Version = true;
                } else if (c == 'o') {
                    // The rest of the bundle is the file name: "-qoout.md5" is --quiet with the
                    // output out.md5. The next argument is taken only when nothing follows the
                    // letter.
                    if (k + 1 < arg.size())
                        line.Output = arg.substr(k + 1);
                    else if (i + 1 < argc)
                        line.Output = argv[++i];
                    else
                        fail("-o needs a file");
                    // The rest has been used as a value; without leaving the loop its letters
                    // would be read as options.
                    break;
                } else if (c == 'j') {
                    // As with -o the whole rest is the value, so no letter can follow the number:
                    // "-j2q" is refused as the number "2q".
                    if (k + 1 < arg.size())
                        parseJobs(arg.substr(k + 1), line);
                    else if (i + 1 < argc)
                        parseJobs(argv[++i], line);
                    else
                        fail("-j needs a number");
                    break;
                } else {
                    fail("unknown option -" + std::string(1, c));
                    break;
                }
            }
        }
    }
    // --memory is also of use when a PAR2 set is made, so --create par2 lets it stand without
    // --repair.
    if (!line.Repair && line.NoBackup)
        fail("--no-backup goes with --repair");
    else if (!line.Repair && memoryGiven && line.Create != "par2")
        fail("--memory goes with --repair and --create par2");
    // Zero is a value one may give for --recovery and --recovery-slices, so only a negative number
    // there means not given. The other two start at 4 and 1, which leaves 0 free for that.
    // Defaults must keep to this, or every call would seem to use these options.
    const bool recoveryOptions = line.RecoveryPercent >= 0 || line.RecoverySlices >= 0
        || line.SliceSize > 0 || line.Volumes > 0;
    // One branch for each use: checking, making a PAR2 set, making any other list. Within a branch
    // the first clash found is the one reported.
    if (line.Create.empty()) {
        if (line.Tag || line.Force || !line.Output.empty())
            fail("--tag, --output and --force go with --create");
    } else if (line.Create == "par2") {
        // The parser tested the slice size for its bounds alone; the multiple of 4 is tested
        // below, where 1000 passes and 1002 is refused.
        if (line.RecoveryPercent >= 0 && line.RecoverySlices >= 0)
            fail("--recovery and --recovery-slices do not go together");
        else if (line.SliceSize % 4 != 0)
            fail("--slice-size must be a multiple of 4");
        else if (line.Tag || line.Tsv)
            fail("--tag and --tsv do not go with --create par2");
        else if (line.Output == "-")
            fail("a PAR2 set is files: -o NAME.par2, not standard output");
    } else if (const auto kind = ListKinds::Named(line.Create); !kind) {
        // PAR2 has its own branch above, so this one is reached only for a name that ListKinds
        // does not know.
        fail("unknown kind of list '" + line.Create + "': " + ListKinds::NamesText());
    } else if (line.Tag && *kind == DigestKind::CRC32) {
        // The kind found above is still in scope here, and it may be dereferenced because the
        // branch before has taken the case of none.
        fail("an SFV list has no --tag form");
    } else if (line.Tsv) {
        fail("--tsv does not go with --create");
    } else if (line.Repair) {
        fail("--repair does not go with --create");
    }
    // Stands apart from the branches above, so that it holds for a check as well as for every
    // other kind of list.
    if (recoveryOptions && line.Create != "par2")
        fail("--recovery, --recovery-slices, --slice-size and --volumes go with --create par2");
    // Asked last and only when nothing else is wrong, so a mistyped option is reported as such and
    // not as a missing list. --help and --version need no list.
    if (line.Error.empty() && line.Lists.empty() && !line.Help && !line.Version)
        line.Error = line.Create.empty() ? "no list given" : "no file or folder given";
    return line;
}

// The list formats and the names for --create come from ListKinds and follow it by themselves. The
// rest is plain text that has to be kept in step by hand: the defaults, the short options that
// Parse reads and the exit statuses that CheckCommand returns.
std::string CommandLine::Usage()
{
    std::string formats;
    // One line for each kind, indented by two spaces to stand under the sentence that introduces
    // them.
    for (const ListKindName& kind : ListKinds::Lists())
        formats += "  " + std::string(kind.Described) + "\n";
    // Adjacent literals are joined before the first plus, which then adds a std::string; two
    // literals with a plus between them would not compile. A backslash meant for the reader is
    // written twice, so the four in the --tsv text show as two.
    return "Usage: quorvin-check [options] LIST...\n"
           "       quorvin-check --create KIND [options] FILE|FOLDER...\n"
           "Verifies the files named in each LIST, which is one of\n"
        + formats
        + "and remembers good files in the cache file beside the list (NAME.FAC).\n"
          "A PAR2 set also tells what its recovery slices can repair. A LIST that\n"
          "is a folder stands for every .sfv and .par list in it (a volume .p01\n"
          "only for a set without .par), every checksum file named for its kind\n"
          "(.sha256, SHA256SUMS ...) and one file of each PAR2 set;\n"
          "\"-\" reads a list from standard input, with names relative to the\n"
          "current folder and no cache.\n"
          "\n"
          "Options:\n"
          "  -j, --jobs N    read N files at once (default: the number of\n"
          "                  processors); results still come in list order\n"
          "  -r, --recursive look for lists in the sub-folders of a folder too\n"
          "      --tsv       one tab-separated line per row: state (0 unchecked,\n"
          "                  1 OK, 2 not OK, 3 missing), info, name, expected,\n"
          "                  actual, size, list; a backslash in a field is \\\\;\n"
          "                  nothing else on standard output\n"
          "  -q, --quiet     show only the rows that are not OK, each list's\n"
          "                  caption and the totals\n"
          "      --status    show nothing: the exit status alone tells the result\n"
          "      --no-cache  neither read nor write the cache file\n"
          "      --repair    rebuild the damaged and missing files of a PAR2 set\n"
          "                  whose recovery slices suffice, then check it again\n"
          "      --no-backup with --repair: keep no copy of a damaged file (else\n"
          "                  it stays as NAME.1, or the next free number)\n"
          "      --memory MiB  with --repair and --create par2: memory for the\n"
          "                  arithmetic (default 256); a larger set takes more passes\n"
          "  -h, --help      show this help and exit\n"
          "  -V, --version   show the version and exit\n"
          "\n"
          "Making a list:\n"
          "      --create KIND  list the files given and the files in the folders\n"
          "                  given (-r: their sub-folders too) with their checksums;\n"
          "                  names are relative to the list's folder, with /\n"
          "                  between folders; KIND is one of\n"
          "                  "
        + ListKinds::NamesText()
        + "\n"
          "      --tag       the BSD form, as sha256sum --tag writes it\n"
          "  -o, --output LIST  write the list to LIST (default: standard output)\n"
          "      --force     replace LIST if it is there\n"
          "\n"
          "Making a PAR2 set (--create par2 -o NAME.par2): the index NAME.par2 and\n"
          "volumes NAME.volA+B.par2 of 1, 2, 4 ... recovery slices (-o defaults to\n"
          "the first FILE|FOLDER's name with .par2):\n"
          "      --recovery PERCENT  recovery slices as a share of the files' slices\n"
          "                  (default: 10)\n"
          "      --recovery-slices COUNT  that many recovery slices\n"
          "      --slice-size BYTES  a multiple of 4 (default: chosen for about\n"
          "                  2000 slices)\n"
          "      --volumes N at most N volumes, the last taking the rest\n"
          "\n"
          "Control characters in names are shown escaped as their bytes (\\t,\n"
          "\\n, \\x1b, \\xc2\\x9b).\n"
          "\n"
          "Exit status: 0 every row of every list is OK; 1 a row is bad, missing\n"
          "or left unchecked, a list names no files, a PAR file ends early, or a\n"
          "PAR2 set lacks the description of a file;\n"
          "2 usage error, a list or folder that cannot be read, a folder without\n"
          "lists, or a report that cannot be written; 130 stopped by Ctrl-C.\n"
          "With --repair: 0 every file good after the repair; 1 a set that cannot\n"
          "be repaired, or bad or missing files that no set repairs; 2 as above, or\n"
          "a repair that could not write (every file stays as it was); 130\n"
          "stopped (every file as it was).\n"
          "With --create: 0 every file is listed; 1 some could not be read and are\n"
          "left out; 2 usage error or no list written; 130 stopped (no list).\n";
}
