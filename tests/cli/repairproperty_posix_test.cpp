// Random PAR2 sets made by the real par2 tool, randomly damaged: the
// verdict a check prints is what --repair then does, a repaired file is
// the original byte for byte, and a set that cannot be repaired is left as
// it was. par2 verify's verdict on the same damage is compared, and every
// kind of case where the two differ is printed with its reason.
#include "cliprocess.h"
#include "foldersnapshot.h"
#include "randombytes.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The seed of every run; QUORVIN_REPAIR_TRIALS asks for a longer one.
constexpr unsigned kSeed = 20270104;
constexpr int kTrials = 32;

enum class Verdict { Intact, Repairable, NotRepairable };

const char* named(Verdict verdict)
{
    return verdict == Verdict::Intact    ? "intact"
        : verdict == Verdict::Repairable ? "repairable"
                                         : "not repairable";
}

// What a trial did to its set.
struct Damage {
    std::string kind;
    std::string target; // a file of the set, a volume or the index file
};

// Where par2 verify's verdict differs from ours: in a file where we find
// more intact slices than par2 does, the kinds of damage done to it (each
// needed), and why. A file where par2 finds more, or whose last slice is
// full, is no known case.
struct KnownDifference {
    std::vector<std::string> needs;
    const char* reason;
};
const KnownDifference kKnownDifferences[] = {
    {{"appended"},
        "bytes appended to a file whose last slice is short: par2 does not find that slice "
        "at its place once bytes follow it; we do"},
    {{"inserted"},
        "bytes inserted before a short last slice, the slice before it damaged: par2 does not "
        "find the short slice at the file's end, where the inserted bytes moved it; we do"},
    {{"removed"},
        "bytes removed before a short last slice, the slice before it damaged: par2 does not "
        "find the short slice at the file's end, where the removal moved it; we do"},
};
// Where the two count every file alike and still differ.
constexpr const char* kIndexNotRead
    = "the index file damaged at its start, its first packet's header: we do not take it for a "
      "PAR2 set (it reads as a list of another kind: no verdict, nothing repaired); par2 goes by "
      "its name and finds the set's volumes";

class RepairPropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("par2"))
            GTEST_SKIP() << "par2 is not installed";
    }

    TempDir dir;
};

struct Trial {
    std::mt19937 random;
    std::string folder;
    std::uint32_t sliceSize = 0;
    int percent = 0;
    std::map<std::string, std::string> files; // as made, empty ones too
    std::vector<Damage> damage;

    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : random() % n; }
    std::string pick(const std::vector<std::string>& names) { return names[below(names.size())]; }
    std::string path(const std::string& name) const { return folder + name; }
    std::string read(const std::string& name) const { return TempDir::Read(path(name)); }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(TempDir::Native(path(name)), std::ios::binary) << bytes;
    }

    std::string describe() const
    {
        std::ostringstream text;
        text << files.size() << " files (";
        for (const auto& [name, bytes] : files)
            text << (name == files.begin()->first ? "" : " ") << bytes.size();
        text << " bytes), slices of " << sliceSize << ", " << percent << " % recovery; damage:";
        for (const auto& d : damage)
            text << " " << d.kind << " " << d.target << ";";
        return text.str();
    }

    // 1 to 20 files, some empty and some shorter than a slice.
    bool make()
    {
        sliceSize = 4 * (128 + below(16384 - 128 + 1));
        percent = 1 + static_cast<int>(below(30));
        const std::uint32_t count = 1 + below(20);
        // Some 300 slices at most, 2 MiB at most: a trial takes a moment.
        const std::uint32_t most = std::min(std::uint32_t(1) << 21, 300 * sliceSize);
        const std::uint32_t longest = std::max(2 * sliceSize, most / count);
        std::string names;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string name = "file" + std::to_string(i) + ".bin";
            // par2 needs one file that is not empty.
            const std::uint32_t kind = i == 0 ? 1 + below(9) : below(10);
            const std::uint32_t size = kind == 0 ? 0
                : kind < 4                       ? 1 + below(sliceSize - 1)
                                                 : sliceSize + below(longest - sliceSize + 1);
            files[name] = RandomBytes(size, random());
            write(name, files[name]);
            names += " " + name;
        }
        const auto made = RunShell("cd " + ShellQuoted(folder) + " && par2 create -q -q -t1 -s"
            + std::to_string(sliceSize) + " -r" + std::to_string(percent) + " set.par2" + names
            + " 2>&1");
        EXPECT_EQ(made.status, 0) << made.output;
        return made.status == 0;
    }

    std::vector<std::string> present() const
    {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : files)
            if (fs::exists(TempDir::Native(path(name))))
                names.push_back(name);
        return names;
    }
    std::vector<std::string> volumes() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(TempDir::Native(folder))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("set.vol", 0) == 0)
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string bytes(std::uint32_t most) { return RandomBytes(1 + below(most), random()); }

    // One to four kinds of harm, each to a file, a volume or the index file.
    void harm()
    {
        const std::uint32_t times = 1 + below(4);
        for (std::uint32_t t = 0; t < times; ++t) {
            const auto names = present();
            if (names.empty())
                return;
            const std::string name = pick(names);
            std::string b = read(name);
            const auto at = [&](std::size_t end) { return static_cast<std::size_t>(below(end)); };
            switch (below(9)) {
            case 0:
                if (b.empty())
                    continue;
                for (std::uint32_t k = 1 + below(3); k > 0; --k)
                    b[at(b.size())] ^= static_cast<char>(1 << below(8));
                damage.push_back({"flipped", name});
                break;
            case 1:
                if (b.empty())
                    continue;
                b.resize(at(b.size()));
                damage.push_back({"truncated", name});
                break;
            case 2:
                b += bytes(below(2) ? 16 : 2 * sliceSize);
                damage.push_back({"appended", name});
                break;
            case 3:
                b.insert(at(b.size() + 1), bytes(sliceSize));
                damage.push_back({"inserted", name});
                break;
            case 4: {
                if (b.empty())
                    continue;
                const std::size_t from = at(b.size());
                b.erase(from, 1 + below(std::min<std::size_t>(sliceSize, b.size() - from)));
                damage.push_back({"removed", name});
                break;
            }
            case 5:
                fs::remove(TempDir::Native(path(name)));
                damage.push_back({"deleted", name});
                continue;
            case 6: {
                const auto vols = volumes();
                if (vols.empty())
                    continue;
                const std::string vol = pick(vols);
                fs::remove(TempDir::Native(path(vol)));
                damage.push_back({"volume deleted", vol});
                continue;
            }
            default: {
                std::string index = read("set.par2");
                if (below(2)) {
                    for (std::uint32_t k = 1 + below(3); k > 0; --k)
                        index[at(index.size())] ^= static_cast<char>(1 << below(8));
                    damage.push_back({"index flipped", "set.par2"});
                } else {
                    index.resize(at(index.size()));
                    damage.push_back({"index truncated", "set.par2"});
                }
                write("set.par2", index);
                continue;
            }
            }
            write(name, b);
        }
    }
};

// Ours from a check's first line "N slices damaged or missing, M recovery
// slices available: ..." (none when the list was not read as a PAR2 set)
// and its exit status; the slices found intact of every damaged file from
// its line "NAME: K of L slices intact".
struct Ours {
    Verdict verdict = Verdict::NotRepairable;
    std::string line;
    std::map<std::string, std::uint64_t> intact;
};

Ours readOurs(const CliResult& check)
{
    Ours ours;
    static const std::regex slices("(.*): ([0-9]+) of [0-9]+ slices? intact");
    for (const auto& line : lines(check.out)) {
        std::smatch match;
        if (std::regex_match(line, match, slices))
            ours.intact[match[1]] = std::stoull(match[2]);
        else if (ours.line.empty() && line.find(" available: ") != std::string::npos)
            ours.line = line;
    }
    const std::string end = ": repairable";
    if (check.status == 0)
        ours.verdict = Verdict::Intact;
    else if (ours.line.size() > end.size()
        && ours.line.compare(ours.line.size() - end.size(), end.size(), end) == 0)
        ours.verdict = Verdict::Repairable;
    return ours;
}

struct Theirs {
    Verdict verdict = Verdict::NotRepairable;
    int status = -1;
    std::map<std::string, std::uint64_t> intact; // of the files it found damaged
};

Theirs readTheirs(const ShellResult& verified)
{
    Theirs theirs;
    theirs.status = verified.status;
    if (verified.status == 0)
        theirs.verdict = Verdict::Intact;
    else if (verified.status == 1)
        theirs.verdict = Verdict::Repairable;
    static const std::regex damaged("Target: \"(.*)\" - damaged\\. Found ([0-9]+) of [0-9]+ data");
    for (auto at = std::sregex_iterator(verified.output.begin(), verified.output.end(), damaged);
         at != std::sregex_iterator(); ++at)
        theirs.intact[(*at)[1]] = std::stoull((*at)[2]);
    return theirs;
}

// Why par2 verify's verdict differs from ours, or null when no known case
// explains it; what names the case goes to what.
const char* whyTheyDiffer(const Trial& trial, const Ours& ours, const Theirs& theirs,
    const std::map<std::string, std::string>& before, std::string& what)
{
    what = std::string("ours ") + named(ours.verdict) + ", par2 " + named(theirs.verdict)
        + " (exit " + std::to_string(theirs.status) + "): ";
    const bool indexDamaged = std::any_of(trial.damage.begin(), trial.damage.end(),
        [](const Damage& d) { return d.target == "set.par2"; });
    if (ours.line.empty() && indexDamaged) {
        what += "no verdict from us, the index file damaged";
        return kIndexNotRead;
    }
    const char* reason = nullptr;
    bool counted = false;
    for (const auto& [name, bytes] : trial.files) {
        const std::uint64_t mine = ours.intact.count(name) ? ours.intact.at(name) : 0;
        const std::uint64_t par2 = theirs.intact.count(name) ? theirs.intact.at(name) : 0;
        if (!before.count(name) || before.at(name) == bytes || mine == par2)
            continue;
        std::set<std::string> kinds;
        for (const auto& d : trial.damage)
            if (d.target == name)
                kinds.insert(d.kind);
        const bool shortTail = bytes.size() % trial.sliceSize != 0;
        what += std::string(counted ? "; " : "") + (mine > par2 ? "we find" : "par2 finds")
            + " more slices in a file " + (shortTail ? "with" : "without")
            + " a short last slice that was";
        for (const auto& kind : kinds)
            what += " " + kind;
        counted = true;
        const char* known = nullptr;
        for (const auto& k : kKnownDifferences)
            if (!known && shortTail && mine > par2
                && std::all_of(k.needs.begin(), k.needs.end(),
                    [&](const std::string& kind) { return kinds.count(kind) > 0; }))
                known = k.reason;
        if (!known)
            return nullptr;
        reason = known;
    }
    if (!counted)
        what += "every file counted alike";
    return reason;
}

TEST_F(RepairPropertyTest, TheVerdictIsWhatTheRepairDoesAndEveryRepairedFileIsTheOriginal)
{
    int trials = kTrials, first = 0;
    if (const char* more = std::getenv("QUORVIN_REPAIR_TRIALS"))
        trials = std::max(1, std::atoi(more));
    // One trial again: the first one run.
    if (const char* from = std::getenv("QUORVIN_REPAIR_FIRST"))
        first = std::max(0, std::atoi(from));
    std::cout << "seed " << kSeed << ", trials " << first << " to " << first + trials - 1
              << " (QUORVIN_REPAIR_TRIALS for more, QUORVIN_REPAIR_FIRST for another first)"
              << std::endl;
    std::map<std::string, int> verdicts;
    struct Difference {
        int count = 0;
        std::string example;
        const char* reason = nullptr;
    };
    std::map<std::string, Difference> differences;
    for (int n = first; n < first + trials; ++n) {
        Trial trial;
        trial.random.seed(kSeed + static_cast<unsigned>(n));
        trial.folder = dir.Path(std::to_string(n) + "/");
        fs::create_directories(TempDir::Native(trial.folder));
        if (!trial.make())
            continue;
        trial.harm();
        SCOPED_TRACE("trial " + std::to_string(n) + ": " + trial.describe());

        const CliResult check = RunCli({"--no-cache", "set.par2"}, trial.folder);
        const Ours ours = readOurs(check);
        const Theirs theirs = readTheirs(
            RunShell("cd " + ShellQuoted(trial.folder) + " && par2 verify -t1 set.par2 2>&1"));
        const auto before = FolderSnapshot(TempDir::Native(trial.folder));
        const CliResult repair = RunCli({"--no-cache", "--repair", "set.par2"}, trial.folder);
        const auto after = FolderSnapshot(TempDir::Native(trial.folder));
        ++verdicts[std::string("ours ") + named(ours.verdict) + ", par2 " + named(theirs.verdict)];

        // The repair saw what the check saw.
        EXPECT_EQ(readOurs(repair).line, ours.line) << repair.out;
        if (ours.verdict == Verdict::Repairable) {
            EXPECT_EQ(repair.status, 0) << check.out << repair.out << repair.err;
            // Every file of the set as made, each damaged one kept beside it
            // as it was, nothing else changed or left.
            auto expected = before;
            for (const auto& [name, bytes] : trial.files) {
                if (bytes.empty())
                    continue; // par2 leaves empty files out of its sets
                if (before.count(name) && before.at(name) != bytes)
                    expected[name + ".1"] = before.at(name);
                expected[name] = bytes;
            }
            EXPECT_TRUE(after == expected) << check.out << repair.out;
            for (const auto& [name, bytes] : trial.files) {
                if (!bytes.empty()) {
                    EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name;
                }
            }
            EXPECT_EQ(
                RunShell("cd " + ShellQuoted(trial.folder) + " && par2 verify -q -t1 set.par2")
                    .status,
                0);
        } else {
            EXPECT_EQ(repair.status, check.status) << check.out << repair.out << repair.err;
            EXPECT_TRUE(after == before) << "a set that needs no repair or cannot be repaired "
                                            "was changed";
        }

        if (ours.verdict == theirs.verdict)
            continue;
        std::string what;
        const char* reason = whyTheyDiffer(trial, ours, theirs, before, what);
        Difference& difference = differences[what];
        ++difference.count;
        difference.reason = reason;
        if (difference.example.empty())
            difference.example = "trial " + std::to_string(n) + ": " + trial.describe();
        EXPECT_TRUE(reason) << "a difference from par2 verify no known case explains: " << what
                            << "\n"
                            << check.out;
    }
    std::cout << "verdicts:\n";
    for (const auto& [pair, count] : verdicts)
        std::cout << "  " << count << "  " << pair << "\n";
    std::cout << "where par2 verify differs:\n";
    for (const auto& [what, difference] : differences)
        std::cout << "  " << difference.count << "  " << what << "\n      "
                  << (difference.reason ? difference.reason : "(no known case)") << "\n      e.g. "
                  << difference.example << "\n";
    std::cout << std::flush;
}

} // namespace
