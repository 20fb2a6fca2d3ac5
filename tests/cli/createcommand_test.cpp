/*
 * Tests --create from outside, by running the built program in a temporary folder. A test lays
 * down small files, runs the command on them and compares the exit status, the two output streams
 * and the written list with text built from known check values. Several lists are then handed back
 * to the program to be checked. The status tells apart a complete list (0), files left out or
 * nothing to list (1), and a refused command (2). Where it matters that a read is remembered, the
 * test first waits for Settle, because fresh files leave no record.
 */
#include "cliprocess.h"
#include "recordsvouch.h"
#include "socketfile.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Check values of "abc".
const std::string AbcCrc = "352441C2";
const std::string AbcMd5 = "900150983cd24fb0d6963f7d28e17f72";
const std::string AbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// The MD5 of no bytes at all, expected for the empty files.
const std::string EmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";
// Files changed more recently than this vouch for nothing once read.
constexpr auto Settle = std::chrono::milliseconds(2600);

// An SFV list without its first line, which holds the time it was made.
std::string pastHeader(const std::string& list)
{
    // In a text without a line feed, find gives npos and adding 1 wraps to 0, so the text comes
    // back whole.
    return list.substr(list.find('\n') + 1);
}

// GoogleTest makes a new fixture for each test, so no test sees the files of another.
class CreateCommandTest : public ::testing::Test {
protected:
    TempDir dir;

    CliResult run(const std::vector<std::string>& args) { return RunCli(args, dir.Dir()); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.Path(name)); }
    void folder(const std::string& name) const
    {
        // Missing parents are made as well, and a folder that is there already is no error.
        std::filesystem::create_directories(dir.Path(name));
    }
};

TEST_F(CreateCommandTest, FolderStandsForItsFilesInNameOrderThenItsSubFoldersWithR)
{
    folder("d/Sub/deeper");
    folder("d/b-folder");
    dir.Write("d/B.txt", "abc");
    dir.Write("d/a.txt", "abc");
    dir.Write("d/c.txt", "");
    dir.Write("d/Sub/x", "abc");
    dir.Write("d/Sub/deeper/y", "");
    dir.Write("d/b-folder/z", "abc");

    // The order passes over letter case: by bytes, 'B' (0x42) would come before 'a' (0x61), and
    // Sub before b-folder. A folder's own files come before its sub-folders, so d/c.txt precedes
    // d/b-folder/z.
    const std::string a = AbcMd5 + "  d/a.txt\n", b = AbcMd5 + "  d/B.txt\n",
                      c = EmptyMd5 + "  d/c.txt\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--create", "md5", "d"}, a + b + c},
        {{"--create", "md5", "-r", "d"},
            a + b + c + AbcMd5 + "  d/b-folder/z\n" + AbcMd5 + "  d/Sub/x\n" + EmptyMd5
                + "  d/Sub/deeper/y\n"},
        // Arguments in their order, a file as often as it is given.
        {{"--create", "md5", "d/c.txt", "d/a.txt", "d/c.txt"}, c + a + c},
        {{"--create", "md5", "d/"}, a + b + c},
    };
    for (const auto& c : cases) {
        const CliResult result = run(c.args);
        EXPECT_EQ(result.out, c.out) << c.args.back();
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

TEST_F(CreateCommandTest, EachKindAndFormIsWrittenAsItsToolsWriteIt)
{
    dir.Write("a b.txt", "abc");
    // The rows also show that the kind is taken in capitals and behind an equals sign.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--create", "md5", "a b.txt"}, AbcMd5 + "  a b.txt\n"},
        {{"--create", "MD5", "--tag", "a b.txt"}, "MD5 (a b.txt) = " + AbcMd5 + "\n"},
        {{"--create", "sha1", "a b.txt"}, "a9993e364706816aba3e25717850c26c9cd0d89d  a b.txt\n"},
        {{"--create=sha256", "a b.txt"}, AbcSha256 + "  a b.txt\n"},
        {{"--create", "sha256", "--tag", "a b.txt"}, "SHA256 (a b.txt) = " + AbcSha256 + "\n"},
        {{"--create", "b2", "--tag", "a b.txt"},
            "BLAKE2b (a b.txt) = "
            "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5"
            "de4533cc9518d38aa8dbf1925ab92386edd4009923\n"},
    };
    for (const auto& c : cases) {
        const CliResult result = run(c.args);
        EXPECT_EQ(result.out, c.out) << c.args[1];
        EXPECT_EQ(result.status, 0) << c.args[1];
    }

    const CliResult sfv = run({"--create", "sfv", "a b.txt"});
    // An SFV line has the name first and the sum last. Only the last line is compared, as the
    // first holds the time; the carriage return stays because lines() splits at line feeds alone.
    EXPECT_EQ(lines(sfv.out).back(), "a b.txt " + AbcCrc + "\r");
}

TEST_F(CreateCommandTest, NamesAreRelativeToTheListsFolderWhichReadsThemBack)
{
    folder("out");
    folder("data/sub");
    dir.Write("data/a", "abc");
    dir.Write("data/sub/b", "abc");
    dir.Write("top", "abc");

    // The folder out is given too but adds nothing, since all it can hold is the list being made.
    const CliResult made
        = run({"--create", "sha256", "-r", "-o", "out/set.sha256", "data", "top", "out"});

    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(TempDir::Read(dir.Path("out/set.sha256")),
        AbcSha256 + "  ../data/a\n" + AbcSha256 + "  ../data/sub/b\n" + AbcSha256 + "  ../top\n");
    // Run from the folder above out, so the ../ names are found only if they are taken from the
    // list's folder and not from the working one.
    const CliResult checked = run({"--no-cache", "out/set.sha256"});
    EXPECT_EQ(checked.status, 0) << checked.out;
}

TEST_F(CreateCommandTest, TheListItselfAndItsCacheAreNeverListed)
{
    dir.Write("a", "abc");
    dir.Write("set.FAC", "a\r\n");
    dir.Write("set.sfv", "old list\r\n");

    const CliResult made = run({"--create", "sfv", "--force", "-o", "set.sfv", "."});

    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(lines(pastHeader(TempDir::Read(dir.Path("set.sfv")))).back(), "a " + AbcCrc + "\r");
    // An SFV list has two lines at its head and two for each file, so a alone makes 2 + 2 = 4.
    // Listing set.sfv or set.FAC as well would make it six or more.
    EXPECT_EQ(lines(TempDir::Read(dir.Path("set.sfv"))).size(), 4u);
}

TEST_F(CreateCommandTest, ExistingListIsReplacedOnlyWithForce)
{
    dir.Write("a", "abc");
    dir.Write("set.md5", "old\n");

    const CliResult refused = run({"--create", "md5", "-o", "set.md5", "a"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "quorvin-check: set.md5 is there already (--force replaces it)\n");
    // The refusal has to come before the old list is opened for writing, or its text would be
    // lost.
    EXPECT_EQ(TempDir::Read(dir.Path("set.md5")), "old\n");

    const CliResult forced = run({"--create", "md5", "--force", "-o", "set.md5", "a"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(TempDir::Read(dir.Path("set.md5")), AbcMd5 + "  a\n");
}

TEST_F(CreateCommandTest, FilesThatCannotBeReadAreNamedAndLeftOutWithStatusOne)
{
    dir.Write("a", "abc");
    folder("empty");
    // Held until the test ends, so the name is there but cannot be opened during the run, unlike
    // gone, which does not exist.
    const UnopenableFile held(dir.Path("held"));

    const CliResult made = run({"--create", "md5", "-o", "set.md5", "a", "gone", "held"});

    EXPECT_EQ(made.status, 1);
    const auto told = lines(made.err);
    // This has to stop the test, as both lines are indexed below.
    ASSERT_EQ(told.size(), 2u) << made.err;
    // Only the start is compared, which leaves open what the message says after the name.
    EXPECT_EQ(told[0].rfind("quorvin-check: Cannot open file gone", 0), 0u) << told[0];
    EXPECT_EQ(told[1].rfind("quorvin-check: Cannot open file held", 0), 0u) << told[1];
    EXPECT_EQ(TempDir::Read(dir.Path("set.md5")), AbcMd5 + "  a\n");

    // Nothing to list at all: no list.
    const CliResult none = run({"--create", "md5", "-o", "none.md5", "empty"});
    // An empty folder is no unreadable file, yet a run that finds nothing to list still counts as
    // a failure.
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "quorvin-check: no files to list\n");
    EXPECT_FALSE(exists("none.md5"));
}

TEST_F(CreateCommandTest, UsageErrorsWriteNoListAndExitWithTwo)
{
    dir.Write("a", "abc");
    // Each err is a piece that has to occur somewhere in the message, not the whole of it. A
    // list's name can be at fault too: x.sfv would later be read as an SFV list, whatever sums
    // were written into it.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--create", "crc", "a"}, "unknown kind of list 'crc'"},
        {{"--create", "sfv", "--tag", "a"}, "an SFV list has no --tag form"},
        {{"--tag", "a"}, "--tag, --output and --force go with --create"},
        {{"-o", "x.md5", "a"}, "--tag, --output and --force go with --create"},
        {{"--create", "md5", "--tsv", "a"}, "--tsv does not go with --create"},
        {{"--create", "md5"}, "no file or folder given"},
        {{"--create"}, "--create needs a kind"},
        {{"--create", "sha256", "-o", "x.sfv", "a"}, "would be read as another kind than sha256"},
        {{"--create", "b2", "-o", "sums.txt", "a"}, "would be read as another kind than b2"},
        {{"--create", "md5", "-o", "nowhere/x.md5", "a"}, "no folder to put it in"},
        // Its own cache: the names cached into it would damage the list.
        {{"--create", "sha256", "-o", "x.FAC", "a"}, "would be a cache of verified names"},
        {{"--create", "sfv", "-o", "x.fac", "a"}, "would be a cache of verified names"},
    };
    for (const auto& c : cases) {
        const CliResult result = run(c.args);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // Looked for once all rows have run: x.md5 was named without --create, the others in rows
    // where the name did not suit the list. Both spellings of the cache name are tried, since they
    // are two files where case counts.
    EXPECT_FALSE(exists("x.md5"));
    EXPECT_FALSE(exists("x.sfv"));
    EXPECT_FALSE(exists("sums.txt"));
    EXPECT_FALSE(exists("x.FAC"));
    EXPECT_FALSE(exists("x.fac"));
}

TEST_F(CreateCommandTest, ListMadeWithTwoJobsIsByteIdenticalToOneMadeWithOne)
{
    folder("d/sub");
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        // Each file holds the text of the one before and up to 999 bytes more: number 1 adds 37
        // bytes, number 28 adds 1036 % 1000 = 36. Number 0 adds none and is empty. No two files
        // are alike, so sums put in the wrong order would show.
        bytes.append(static_cast<std::size_t>(i * 37 % 1000), static_cast<char>(i));
        // Every third file goes into the sub-folder, so the order across folders is tested too.
        dir.Write((i % 3 ? "d/" : "d/sub/") + std::to_string(i), bytes);
    }
    // Old enough that the workers' reads count, not only the run's own.
    std::this_thread::sleep_for(Settle);

    for (const std::string kind : {"sfv", "sha256", "b2"}) {
        const CliResult one = run({"--create", kind, "-r", "-j", "1", "d"});
        const CliResult two = run({"--create", kind, "-r", "-j", "2", "d"});
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(two.status, 0) << two.err;
        // For 300 files the SFV list has 2 + 2 * 300 = 602 lines, the other kinds one line for
        // each file.
        EXPECT_EQ(lines(one.out).size(), kind == "sfv" ? 602u : 300u);
        const bool sfv = kind == "sfv";
        // The two SFV runs may fall into different seconds, so the line with the time is left out
        // of the comparison.
        EXPECT_EQ(sfv ? pastHeader(two.out) : two.out, sfv ? pastHeader(one.out) : one.out) << kind;
    }
}

TEST_F(CreateCommandTest, ListJustMadeIsCachedAsACheckedOne)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    dir.Write("a", "abc");
    dir.Write("b", "");

    // Files changed just before their read are listed, but vouched for by
    // nothing, not even a line of the cache, which other programs trust: a
    // check reads them again.
    ASSERT_EQ(run({"--create", "sfv", "-o", "fresh.sfv", "a", "b"}).status, 0);
    // The list is there, but no cache was written beside it.
    EXPECT_FALSE(exists("fresh.FAC"));
    const CliResult fresh = run({"fresh.sfv"});
    EXPECT_EQ(fresh.status, 0);
    EXPECT_EQ(lines(fresh.out)[1], "File OK         a");
    EXPECT_EQ(lines(fresh.out)[2], "File OK         b");

    // The files stay untouched and only grow older, so their age alone accounts for the different
    // outcome below.
    std::this_thread::sleep_for(Settle);
    ASSERT_EQ(run({"--create", "sfv", "-o", "set.sfv", "a", "b"}).status, 0);
    ASSERT_EQ(run({"--create", "md5", "--no-cache", "-o", "other.md5", "a"}).status, 0);
    // The cache holds bare names, each ended by CR LF, and the empty file is in it like the other.
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "a\r\nb\r\n");
    EXPECT_FALSE(exists("other.FAC"));
    const CliResult checked = run({"set.sfv"});
    EXPECT_EQ(checked.status, 0);
    // The verdict reads FAC OK where the fresh list gave File OK: this one comes from the cache.
    EXPECT_EQ(lines(checked.out)[1], "FAC OK          a");
    EXPECT_EQ(lines(checked.out)[2], "FAC OK          b");
    // A file changed since is read again, and found bad.
    dir.Write("a", "abd");
    // The new text is three bytes long like the old one, so the size cannot give the change away.
    const CliResult changed = run({"-q", "set.sfv"});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(lines(changed.out)[1].rfind("Error in file   a", 0), 0u) << changed.out;
}

} // namespace
