// Lists and sets made by the real tools, checked here and by the tools
// themselves: the same files good, bad and missing, the same repairs.
#include "core/run/checker.h"

#include "recordingview.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace {

// The pattern must be compiled with multiline for ^ and $ to hold at each line's ends. Each match
// then is one line of the text, and no match gives 0. The iterators point into text and line, so
// both have to outlive the expression, as references to the caller's objects do.
int count(const std::string& text, const std::regex& line)
{
    return static_cast<int>(std::distance(
        std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()));
}

class ToolsTest : public ::testing::Test {
protected:
    ToolsTest() { checker.SetYieldInterval(std::chrono::hours(1)); }

    TempDir dir;
    RecordingView view;
    // Declared after the view it is given, so the view is built before the checker and destroyed
    // after it.
    Checker checker {view};

    // The command goes to the shell as it stands, so redirections work and callers quote file
    // names themselves. LC_ALL=C keeps the messages in the untranslated wording that the patterns
    // below match. The exit status is dropped: a tool that finds bad files ends with a failure,
    // which is expected here.
    std::string inDir(const std::string& command)
    {
        const auto ran = RunShell("cd " + ShellQuoted(dir.Dir()) + " && LC_ALL=C " + command);
        return ran.output;
    }
    void run(const std::string& list, int jobs)
    {
        checker.SetJobs(jobs, std::chrono::nanoseconds(0));
        checker.Load(dir.Path(list));
        checker.Checkit();
    }
};

} // namespace

TEST_F(ToolsTest, WhatCoreutilsFindsIsFoundHere)
{
    // All seven files start good; bad.bin and gone.bin are spoilt later in each round. A newline
    // or backslash in a name makes the coreutils tools escape it and mark the line with a leading
    // backslash, so that form is read here too.
    const std::map<std::string, std::string> files {{"a.bin", "hello"}, {"b c.bin", "x"},
        {"new\nline", "y"}, {"back\\slash", "z"}, {"\xC3\xBCml", std::string(70000, 'u')},
        {"bad.bin", "good"}, {"gone.bin", "here"}};
    // Lists named as their tools' own are named, so that a b2sum list's
    // digests are not taken for SHA-512 by their length.
    const struct {
        const char* tool;
        const char* list;
    } tools[] = {{"md5sum", "MD5SUMS"}, {"sha1sum", "SHA1SUMS"}, {"sha224sum", "SHA224SUMS"},
        {"sha256sum", "SHA256SUMS"}, {"sha384sum", "SHA384SUMS"}, {"sha512sum", "SHA512SUMS"},
        {"b2sum", "B2SUMS"}, {"b2sum -l 256", "b2sums.txt"}, {"md5sum --tag", "list"},
        {"sha256sum --tag", "list"}, {"sha512sum -b", "list"}, {"b2sum -l 160 --tag", "list"}};
    // FAILED must end its line in the second pattern, so a line "FAILED open or read" counts as
    // missing and not as failed as well.
    const auto flags = std::regex::ECMAScript | std::regex::multiline;
    const std::regex ok("^.*: OK$", flags), failed("^.*: FAILED$", flags),
        missing("^.*: FAILED open or read$", flags);
    for (const auto& [tool, list] : tools) {
        SCOPED_TRACE(tool);
        std::string names;
        // Written anew for each tool, because the round before left bad.bin changed and gone.bin
        // removed.
        for (const auto& [name, content] : files) {
            dir.Write(name, content);
            names += " " + ShellQuoted(name);
        }
        // Several tools write their list to the same name, and so share one .FAC. Removing it
        // keeps results recorded in one tool's round out of the next.
        for (const auto& entry : std::filesystem::directory_iterator(TempDir::Native(dir.Dir())))
            if (entry.path().extension() == ".FAC")
                std::filesystem::remove(entry.path());
        dir.Write(list, inDir(std::string(tool) + " --" + names));
        // Every list the tool reads back as good is all good here.
        const std::string check = std::string(tool).substr(0, std::string(tool).find(' ')) + " -c ";
        // Only the first word of the tool is kept for checking: "b2sum -l 160 --tag" becomes
        // "b2sum -c", since --tag is refused together with -c and the length is told by the
        // digest. RunShell is called directly because the exit status is needed here.
        const auto good
            = RunShell("cd " + ShellQuoted(dir.Dir()) + " && " + check + ShellQuoted(list));
        ASSERT_EQ(good.status, 0) << good.output;
        for (const int jobs : {1, 2}) {
            run(list, jobs);
            EXPECT_EQ(view.totals, (std::array<int, 4> {7, 0, 0, 0})) << jobs << " jobs";
        }
        // And what it finds bad or missing is so here.
        dir.Write("bad.bin", "evil");
        std::filesystem::remove(TempDir::Native(dir.Path("gone.bin")));
        // "evil" is as long as "good", so the size alone does not give the change away. The tool's
        // warnings go to stderr and are dropped, leaving one result line per file to count.
        const std::string checked = inDir(check + ShellQuoted(list) + " 2>/dev/null");
        EXPECT_EQ(count(checked, ok), 5) << checked;
        for (const int jobs : {1, 2}) {
            run(list, jobs);
            EXPECT_EQ(view.totals,
                (std::array<int, 4> {
                    count(checked, ok), count(checked, failed), count(checked, missing), 0}))
                << jobs << " jobs\n"
                << checked;
        }
        // The totals cannot tell which file is bad and which is missing, so the rows of the last
        // run are checked by name.
        for (const auto& row : checker.Items.Rows())
            EXPECT_EQ(row.State,
                row.Caption == "bad.bin"        ? NotOK
                    : row.Caption == "gone.bin" ? Missing
                                                : OK)
                << row.Caption;
    }
}

TEST_F(ToolsTest, RepairsAsPar2VerifyCountsThem)
{
    if (!HasTool("par2"))
        GTEST_SKIP() << "par2 is not installed";
    // Bytes that repeat no slice: par2 finds a slice wherever its bytes
    // are, and would take a copy elsewhere for a damaged one.
    const auto noise = [](std::size_t size, std::uint32_t x) {
        // The seed is taken by value and the arithmetic wraps at 32 bits, so a seed gives the same
        // bytes in every case. The top byte is used because the low bits of such a generator
        // repeat after a short period.
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            x = x * 1103515245 + 12345;
            c = static_cast<char>(x >> 24);
        }
        return bytes;
    };
    // With slices of 4096 bytes these files make 10, 5 and 1 slices, 16 in all.
    const auto make = [&] {
        dir.Write("a.bin", noise(40000, 1));
        dir.Write("b.bin", noise(20000, 2));
        dir.Write("c.bin", "small");
    };
    // Bytes written over a file at the offsets given.
    const auto damage = [&](const std::string& name, std::initializer_list<int> offsets) {
        std::string bytes = TempDir::Read(dir.Path(name));
        // XOR with a value other than zero changes the byte whatever it was. Offsets must lie
        // inside the file, as the index is not checked.
        for (const int at : offsets)
            bytes[static_cast<std::size_t>(at)] ^= 0x55;
        dir.Write(name, bytes);
    };
    const struct {
        const char* what;
        std::function<void()> change;
        const char* list;
    } cases[] = {
        {"intact", [] {}, "set.par2"},
        {"two slices damaged",
            [&] {
                // Offsets 10 and 9000 fall in slices 0 and 2, so two slices are lost against three
                // recovery slices.
                damage("a.bin", {10, 9000});
            },
            "set.par2"},
        {"slices of two files damaged, not repairable",
            [&] {
                // The offsets in a.bin hit slices 0, 1, 2 and 9, and b.bin loses one more: five
                // lost against three recovery slices leaves two more needed.
                damage("a.bin", {10, 5000, 9000, 39999}), damage("b.bin", {0});
            },
            "set.par2"},
        {"a file missing", [&] { std::filesystem::remove(TempDir::Native(dir.Path("b.bin"))); },
            "set.par2"},
        {"a file cut short",
            [&] { std::filesystem::resize_file(TempDir::Native(dir.Path("a.bin")), 10000); },
            "set.par2"},
        {"volumes only",
            [&] {
                damage("a.bin", {100});
                std::filesystem::remove(TempDir::Native(dir.Path("set.par2")));
            },
            "set.vol0+1.par2"},
        {"a damaged packet in the index",
            [&] {
                // A PAR2 packet carries its own MD5, so one changed byte invalidates just the
                // packet it lies in. The volumes repeat the packets that describe the set, so the
                // set can still be read.
                damage("set.par2", {300});
                damage("c.bin", {0});
            },
            "set.par2"},
    };
    const std::regex data("You have (\\d+) out of (\\d+) data blocks available");
    const std::regex recovery("You have (\\d+) recovery blocks available");
    const std::regex more("You need (\\d+) more recovery blocks");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything goes, the recovery volumes and any .FAC included, so that no case meets the
        // set or the records of the one before.
        for (const auto& entry : std::filesystem::directory_iterator(TempDir::Native(dir.Dir())))
            std::filesystem::remove(entry.path());
        make();
        const auto made = RunShell("cd " + ShellQuoted(dir.Dir())
            + " && par2 create -q -q -s4096 -c3 -n2 set.par2 a.bin b.bin c.bin 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        // Only after the set is made, or it would describe the damaged files as the right ones.
        c.change();
        const std::string verified = inDir(std::string("par2 verify ") + c.list + " 2>&1");
        std::smatch found;
        // This line stands when par2 finds every file correct, because it then prints no block
        // counts to build one from.
        std::string line = "0 slices damaged or missing, 3 recovery slices available: repairable";
        if (std::regex_search(verified, found, data)) {
            // With 14 out of 16 blocks available, 2 are lost.
            const int lost = std::stoi(found[2]) - std::stoi(found[1]);
            std::smatch slices;
            ASSERT_TRUE(std::regex_search(verified, slices, recovery)) << verified;
            line = std::to_string(lost) + (lost == 1 ? " slice" : " slices")
                + " damaged or missing, " + slices[1].str() + " recovery slices available: ";
            std::smatch need;
            line += std::regex_search(verified, need, more)
                ? "not repairable: " + need[1].str() + " more needed"
                : "repairable";
        } else {
            ASSERT_NE(verified.find("All files are correct"), std::string::npos) << verified;
        }
        for (const int jobs : {1, 2}) {
            run(c.list, jobs);
            ASSERT_FALSE(checker.Repairability.empty()) << jobs << " jobs";
            // Only the last line, the verdict on the whole set, has a counterpart built from
            // par2's output; the lines before it tell of single files.
            EXPECT_EQ(checker.Repairability.back(), line) << jobs << " jobs\n" << verified;
        }
    }
}

TEST_F(ToolsTest, AnEscapedNamesBackslashIsPartOfItElseAFoldersEnd)
{
    std::filesystem::create_directory(TempDir::Native(dir.Path("sub")));
    dir.Write("back\\slash", "hello");
    dir.Write("sub/file", "hello");
    const std::string md5 = "5d41402abc4b2a76b9719d911017c592";
    // The first line's leading backslash marks an escaped name, so its doubled backslash stands
    // for one that belongs to the name. The second line has no mark, and its backslash parts the
    // folder sub from file.
    checker.Load(dir.Write("x.md5", "\\" + md5 + "  back\\\\slash\n" + md5 + "  sub\\file\n"));
    ASSERT_EQ(checker.Items.Count(), 2);
    EXPECT_EQ(checker.Items[0].Caption, "back\\slash");
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked") << "found at the load";
    EXPECT_EQ(checker.Items[1].InfoText(), "Unchecked");
    checker.Checkit();
    EXPECT_EQ(view.totals, (std::array<int, 4> {2, 0, 0, 0}));
}
