/*
 * Holds the lists made by --create against the tools whose formats they follow: the same files go
 * to both, the outputs are compared, and the lists are read back by those tools and by
 * quorvin-check itself. The fixture fills a fresh folder before each test with names from plain to
 * awkward. The two round trips skip when a tool they compare with is not installed. Further tests
 * cover names an SFV list cannot hold, symbolic links, and an interrupt in the middle of a read.
 */
#include "cliprocess.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

// The text with its carriage returns dropped.
std::string withoutCr(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// Files whose names every list holds, and those only checksum files hold.
const std::vector<std::string> PlainFiles {
    "set/plain.txt", "set/spa ce.txt", "set/Stück", "set/empty", "set/sub/x", "set/sub/deeper/ü y"};
// Kept in a folder apart from set, so that a run over set alone meets none of these names.
const std::vector<std::string> OddFiles {"odd/back\\slash", "odd/new\nline", "odd/car\rret"};

class CreateRoundTripTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override
    {
        std::filesystem::create_directories(dir.Path("set/sub/deeper"));
        std::filesystem::create_directories(dir.Path("odd"));
        int n = 0;
        for (const auto* files : {&PlainFiles, &OddFiles})
            for (const auto& name : *files) {
                // The count runs on through both lists, so the files differ in length and letter
                // and two swapped sums cannot pass: set/plain.txt is 1000 times 'b', set/spa
                // ce.txt 2000 times 'c'. The empty file uses up a number as well.
                ++n;
                dir.Write(name, name == "set/empty" ? "" : std::string(1000 * n, char('a' + n)));
            }
    }

    // The command run in the test's folder; its output and status.
    ShellResult shell(const std::string& command)
    {
        // Standard error is joined to the output so that a tool's complaint shows up in the failed
        // assertion.
        return RunShell("cd " + ShellQuoted(dir.Dir()) + " && " + command + " 2>&1");
    }
    static std::string quoted(const std::vector<std::string>& names)
    {
        // Each name brings its own leading space, so the result can stand right behind a command.
        std::string all;
        for (const auto& name : names)
            all += " " + ShellQuoted(name);
        return all;
    }
};

TEST_F(CreateRoundTripTest, ChecksumFilesAreWhatTheirToolsWriteAndEveryCheckerReadsThemAllGood)
{
    std::vector<std::string> all = PlainFiles;
    all.insert(all.end(), OddFiles.begin(), OddFiles.end());
    const struct {
        const char* kind;
        const char* tool;
    } kinds[] = {
        {"md5", "md5sum"},
        {"sha1", "sha1sum"},
        {"sha224", "sha224sum"},
        {"sha256", "sha256sum"},
        {"sha384", "sha384sum"},
        {"sha512", "sha512sum"},
        {"b2", "b2sum"},
    };
    // All tools are looked for before the first run, so the test skips as a whole and not after
    // some of its kinds.
    for (const auto& k : kinds)
        if (!HasTool(k.tool))
            GTEST_SKIP() << k.tool << " is not installed";
    for (const auto& k : kinds) {
        // The form carries its own leading space for the tool's command line; our arguments, which
        // are not split by a shell, get a bare --tag instead.
        for (const std::string tag : {"", " --tag"}) {
            const std::string what = std::string(k.kind) + tag;
            // The same files in the same order: the same bytes.
            std::vector<std::string> args {"--create", k.kind};
            if (!tag.empty())
                args.push_back("--tag");
            args.insert(args.end(), all.begin(), all.end());
            const CliResult ours = RunCli(args, dir.Dir());
            EXPECT_EQ(ours.status, 0) << what << ours.err;
            // Not run through shell(), which would mix standard error into the bytes compared.
            const ShellResult theirs = RunShell(
                "cd " + ShellQuoted(dir.Dir()) + " && " + k.tool + tag + " --" + quoted(all));
            EXPECT_EQ(ours.out, theirs.output) << what;

            // A list made of folders, beside them: its tool, rhash (which
            // reads none of the escaped names, its own nor these) and we.
            const std::string list = std::string("list.") + k.kind;
            // The second form writes to the same list name as the first, hence --force.
            args = {"--create", k.kind, "--force", "-r", "-o", list, "set", "odd"};
            if (!tag.empty())
                args.push_back("--tag");
            ASSERT_EQ(RunCli(args, dir.Dir()).status, 0) << what;
            // With --strict the tool also fails on a badly formed line, for which it would
            // otherwise only warn.
            const ShellResult checked = shell(std::string(k.tool) + " --strict -c " + list);
            EXPECT_EQ(checked.status, 0) << what << checked.output;
            // Nine files give nine lines only when the line feed in a name is escaped in the
            // tool's report too and no warning is mixed in.
            EXPECT_EQ(lines(checked.output).size(), all.size()) << checked.output;
            const CliResult again = RunCli({"--no-cache", list}, dir.Dir());
            EXPECT_EQ(again.status, 0) << what << again.out;

            if (!HasTool("rhash"))
                continue; // told by the SFV round trip
            args = {
                "--create", k.kind, "--force", "-r", "-o", "plain." + std::string(k.kind), "set"};
            if (!tag.empty())
                args.push_back("--tag");
            ASSERT_EQ(RunCli(args, dir.Dir()).status, 0) << what;
            const ShellResult rhash = shell("rhash -c plain." + std::string(k.kind));
            EXPECT_EQ(rhash.status, 0) << what << rhash.output;
        }
    }
}

TEST_F(CreateRoundTripTest, SfvListIsWhatSfvToolsWriteAndEveryCheckerReadsItAllGood)
{
    for (const char* tool : {"cksfv", "rhash"})
        if (!HasTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    const CliResult ours = RunCli(
        [] {
            std::vector<std::string> args {"--create", "sfv"};
            args.insert(args.end(), PlainFiles.begin(), PlainFiles.end());
            return args;
        }(),
        dir.Dir());
    ASSERT_EQ(ours.status, 0) << ours.err;
    // Every line ends in CR LF.
    EXPECT_EQ(std::count(ours.out.begin(), ours.out.end(), '\r'),
        std::count(ours.out.begin(), ours.out.end(), '\n'));
    // Its header has a line more; every line behind it is as ours.
    const ShellResult theirs = shell("cksfv" + quoted(PlainFiles));
    std::vector<std::string> expected = lines(theirs.output);
    // This has to stop the test: erasing three lines from a shorter list would run past its end.
    ASSERT_GE(expected.size(), 3u) << theirs.output;
    expected.erase(expected.begin(), expected.begin() + 3);
    // Splitting at line feeds leaves a carriage return at the end of each of our lines, which the
    // lines of cksfv do not have.
    std::vector<std::string> got = lines(withoutCr(ours.out));
    got.erase(got.begin(), got.begin() + 2);
    EXPECT_EQ(got, expected);

    ASSERT_EQ(RunCli({"--create", "sfv", "-r", "-o", "set.sfv", "set"}, dir.Dir()).status, 0);
    const ShellResult cksfv = shell("cksfv -q -f set.sfv");
    EXPECT_EQ(cksfv.status, 0) << cksfv.output;
    const ShellResult rhash = shell("rhash -c set.sfv");
    EXPECT_EQ(rhash.status, 0) << rhash.output;
    EXPECT_NE(rhash.output.find("Everything OK"), std::string::npos) << rhash.output;
    const CliResult checked = RunCli({"--no-cache", "set.sfv"}, dir.Dir());
    EXPECT_EQ(checked.status, 0) << checked.out;
    // Six is the number of PlainFiles, which are all that set holds.
    EXPECT_NE(checked.out.find("Files OK: 6"), std::string::npos) << checked.out;
}

TEST_F(CreateRoundTripTest, NamesAnSfvListCannotHoldAreToldAndLeftOut)
{
    const CliResult made
        = RunCli({"--create", "sfv", "-o", "odd.sfv", "set/plain.txt", "odd"}, dir.Dir());

    EXPECT_EQ(made.status, 1);
    // The messages come in name order, not in the order of OddFiles. A line break in a name is
    // shown as an escape, so each message stays on one line, while a backslash stays single.
    EXPECT_EQ(lines(made.err),
        (std::vector<std::string> {
            "quorvin-check: odd/back\\slash: an SFV list reads \"\\\" in a name as the end of a "
            "folder",
            "quorvin-check: odd/car\\rret: an SFV list cannot hold a name with a line break",
            "quorvin-check: odd/new\\nline: an SFV list cannot hold a name with a line break",
        }));
    // Searching backwards from position 0 matches only at the start of the line. The last line is
    // that of the one given file whose name fits.
    EXPECT_EQ(lines(TempDir::Read(dir.Path("odd.sfv"))).back().rfind("set/plain.txt ", 0), 0u);
    EXPECT_EQ(RunCli({"--no-cache", "odd.sfv"}, dir.Dir()).status, 0);
}

TEST_F(CreateRoundTripTest, GivenLinksKeepTheirNamesLinksToFoldersInAFolderAreNotFollowed)
{
    // A link's target is read from the link's own folder: plain.txt is set/plain.txt, and the ..
    // below leads from set/sub back to set, so following it would go round in circles.
    std::filesystem::create_symlink("plain.txt", dir.Path("set/link.txt"));
    std::filesystem::create_directory_symlink("..", dir.Path("set/sub/up"));
    std::filesystem::create_symlink("gone", dir.Path("set/broken"));

    const CliResult made = RunCli({"--create", "md5", "-r", "set"}, dir.Dir());

    // The broken link met inside the folder is passed over and does not spoil the status.
    EXPECT_EQ(made.status, 0) << made.err;
    std::vector<std::string> names;
    // An MD5 line has 32 hex digits and two separating characters before the name, which so begins
    // at 34.
    for (const auto& line : lines(made.out))
        names.push_back(line.substr(34));
    EXPECT_EQ(names,
        (std::vector<std::string> {"set/empty", "set/link.txt", "set/plain.txt", "set/spa ce.txt",
            "set/Stück", "set/sub/x", "set/sub/deeper/ü y"}));

    // A link to a folder given by name is that folder's name, as it is for a file.
    std::filesystem::create_directory_symlink("set/sub/deeper", dir.Path("deep"));
    std::filesystem::create_symlink("set/plain.txt", dir.Path("plain"));
    const CliResult linked = RunCli({"--create", "md5", "deep", "plain"}, dir.Dir());
    EXPECT_EQ(linked.status, 0) << linked.err;
    ASSERT_EQ(lines(linked.out).size(), 2u) << linked.out;
    EXPECT_EQ(lines(linked.out)[0].substr(34), "deep/ü y");
    EXPECT_EQ(lines(linked.out)[1].substr(34), "plain");
    // A list in the folder a link leads to names the files from there.
    const CliResult inside = RunCli({"--create", "md5", "-o", "deep/d.md5", "deep"}, dir.Dir());
    EXPECT_EQ(inside.status, 0) << inside.err;
    // The name has no deep/ before it, since the list lies in that folder. Comparing all the rest
    // of the text also shows that there is one line only, so the list did not name itself.
    EXPECT_EQ(TempDir::Read(dir.Path("deep/d.md5")).substr(34), "ü y\n");
}

TEST(CreateCommandStop, CtrlCLeavesNoListBehind)
{
    TempDir dir;
    // Holes read back as zeros: long enough to be stopped in the middle of.
    std::filesystem::resize_file(dir.Write("huge.bin", ""), std::uintmax_t(64) << 30);

    // Standard error a terminal: the progress line tells the read is on.
    CliProcess process({"--create", "sha256", "-j", "1", "-o", "set.sha256", "huge.bin"}, dir.Dir(),
        {}, CliOutput::Caught, 80);
    // Waits up to thirty seconds for the progress line, so that the signal meets a run that is
    // reading and not one still starting. If this fails, the destructor of process kills the
    // child.
    ASSERT_NE(process.ReadTerminal(std::chrono::seconds(30)).find("huge.bin"), std::string::npos);
    ::kill(process.Pid(), SIGINT);

    // This is 128 + 2, the number of SIGINT. Wait gives the same value whether the signal ended
    // the process or the process exited with 130 itself.
    EXPECT_EQ(process.Wait(), 130);
    std::vector<std::string> left;
    // The whole folder is gathered, so a half-written list under some other name would be found
    // too.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> {"huge.bin"});
}

} // namespace
