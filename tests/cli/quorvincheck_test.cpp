/*
 * Runs the built program as a child process in a temporary folder and compares its output, error
 * messages, exit status and the files it leaves with what is expected. A test writes data files
 * and lists, starts the program through run, then splits the output with lines and the
 * tab-separated form with fields as well. Runs in one folder share state through the .FAC file
 * beside a list and the records of verified files. Tests that expect a name to be cached therefore
 * let its file age first, and tests that need a fresh read pass --no-cache or delete the .FAC
 * files.
 */
#include "cliprocess.h"
#include "par2builder.h"
#include "parbuilder.h"
#include "quorvinversion.h"
#include "recordsvouch.h"
#include "socketfile.h"
#include "tempdir.h"
#include "userenv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// Check values that everyone's CRC-32 and MD5 give for these texts.
const std::string Text = "123456789";
// The digits are in upper case because the program prints check values so, whatever the list has:
// 0badc0de comes back as 0BADC0DE.
constexpr const char* TextCrc = "CBF43926";
constexpr const char* TextMd5 = "25F9E794323B453885F5181F1B624D0B";
constexpr const char* AbcMd5 = "900150983CD24FB0D6963F7D28E17F72";
// Files changed more recently than this are read again at their turn; a
// little more, so the workers' own results are what the tests see.
constexpr auto HashAheadSettle = std::chrono::milliseconds(2600);

// Splits at each tab and keeps empty fields, so n tabs give n + 1 fields and an empty line gives
// one empty field. Counting the result thus shows whether a stray tab got into a row.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        result.push_back(line.substr(start, tab - start));
    result.push_back(line.substr(start));
    return result;
}

// Takes two hex digits for each byte, in either case, so "25F9..." starts with 0x25 and 0xF9. The
// text has to be long enough for the whole digest; a shorter one ends in an exception.
TMD5Digest digestOf(const std::string& hex)
{
    TMD5Digest digest {};
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return digest;
}

#ifndef _WIN32
// The first progress line drawn whole on the process's terminal: each
// drawing starts with a carriage return, so the first between two is whole.
// Empty when none comes within 30 seconds.
std::string firstWholeLine(CliProcess& process)
{
    // What the terminal gives may break off anywhere, so the pieces are collected until two
    // carriage returns are there. From "\rab\rabc" the result is "ab": the last drawing may still
    // be incomplete, the one before it is not.
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::count(shown.begin(), shown.end(), '\r') < 2
        && std::chrono::steady_clock::now() < deadline)
        shown += process.ReadTerminal(std::chrono::milliseconds(100));
    if (std::count(shown.begin(), shown.end(), '\r') < 2)
        return {};
    const std::size_t start = shown.find('\r') + 1;
    return shown.substr(start, shown.find('\r', start) - start);
}
#endif

// Gives a test an empty folder and runs the program inside it. Lists are therefore passed by short
// relative names, and messages can be compared in full without the name of the temporary folder in
// them.
class QuorvinCheckTest : public ::testing::Test {
protected:
    TempDir dir;

    CliResult run(const std::vector<std::string>& args, const std::string& input = {})
    {
        return RunCli(args, dir.Dir(), input);
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.Path(name)); }
};

TEST_F(QuorvinCheckTest, ShowsOneResultPerRowThenTheTotalsAndTime)
{
    dir.Write("good.bin", Text);
    dir.Write("bad.bin", Text);
    const UnopenableFile sock(dir.Path("sock"));
    dir.Write("set.sfv",
        std::string("; comment\r\ngood.bin ") + TextCrc
            + "\r\nbad.bin 0badc0de\r\ngone.bin 12345678\r\nsock 00000000\r\n");

    const CliResult result = run({"set.sfv"});

    const std::vector<std::string> expected {
        "QUORVIN: set.sfv - CRC32 MODE",
        "File OK         good.bin",
        std::string("Error in file   bad.bin  expected 0BADC0DE  actual ") + TextCrc,
        "File Not Found  gone.bin",
        "Unchecked       sock  Error : Cannot open file sock",
        "Files OK: 1",
        "Files Not OK: 1",
        "Files Missing: 1",
        "Files Left: 1",
    };
    auto shown = lines(result.out);
    // The one line more is the time taken, which differs from run to run. It is matched against a
    // pattern and removed, so that the rest can be compared exactly. The size is asserted first
    // because back() and pop_back() need a line to work on.
    ASSERT_EQ(shown.size(), expected.size() + 1) << result.out;
    EXPECT_TRUE(std::regex_match(shown.back(), std::regex(R"(Done in \d{4}\.\d{3} Seconds)")))
        << shown.back();
    shown.pop_back();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
}

// The second entry carries the sum of "abc" although text.txt holds something else, so one row is
// good and one is bad. The row then shows both the expected sum and the one found.
TEST_F(QuorvinCheckTest, ParFileIsCheckedWithMd5)
{
    dir.Write("abc.txt", "abc");
    dir.Write("text.txt", Text);
    dir.Write("set.par",
        ParBuilder(2)
            .Entry(u"abc.txt", digestOf(AbcMd5))
            .Entry(u"text.txt", digestOf(AbcMd5))
            .Bytes());

    const CliResult result = run({"--tsv", "set.par"});

    EXPECT_EQ(result.out,
        std::string("1\tFile OK\tabc.txt\t") + AbcMd5 + "\t" + AbcMd5 + "\t3\tset.par\n"
            + "2\tError in file\ttext.txt\t" + AbcMd5 + "\t" + TextMd5 + "\t9\tset.par\n");
    EXPECT_EQ(result.status, 1);
}

// A file cut short fails with status 1 even when the entries that could be read are good, because
// nothing is known about the others. --status gives the same 1 without the explanation.
TEST_F(QuorvinCheckTest, ParFileCutShortIsCheckedAsFarAsItGoesAndIsNotAllGood)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    dir.Write("abc.txt", "abc");
    dir.Write("text.txt", Text);
    const std::string whole = ParBuilder(4)
                                  .Entry(u"abc.txt", digestOf(AbcMd5))
                                  .Entry(u"text.txt", digestOf(TextMd5))
                                  .Entry(u"abc.txt", digestOf(AbcMd5))
                                  .Entry(u"text.txt", digestOf(TextMd5))
                                  .Bytes();
    // The header, the first entry (56 bytes and its name) and a part of the second.
    dir.Write("set.par", whole.substr(0, 96 + 56 + 14 + 20));
    // The header takes 96 bytes, so 50 end inside it. In the longer cut, 96 + 56 + 14 bytes cover
    // the header and the first entry, whose seven-letter name has two bytes per letter; the 20
    // bytes after them are too few for another entry.
    dir.Write("head.par", whole.substr(0, 50));
    const std::string abcRow
        = std::string("1\tFile OK\tabc.txt\t") + AbcMd5 + "\t" + AbcMd5 + "\t3\tset.par\n";
    const std::vector<Case> cases {
        {{"--tsv", "set.par"}, abcRow,
            "quorvin-check: set.par ends early: 1 of its 4 entries were read\n"},
        {{"--tsv", "head.par"}, "", "quorvin-check: head.par ends early, inside its header\n"},
        {{"--status", "set.par"}, "", ""},
        {{"--status", "head.par"}, "", ""},
    };
    for (const auto& c : cases) {
        const CliResult result = run(c.args);

        EXPECT_EQ(result.out, c.out) << c.args[1];
        EXPECT_EQ(result.err, c.err) << c.args[1];
        EXPECT_EQ(result.status, 1) << c.args[0] << " " << c.args[1];
    }
}

// Two lists are given so that the test can tell where the program stopped. A cache file beside a
// list shows that the list was checked, even where the report itself got lost.
TEST_F(QuorvinCheckTest, AReportThatCannotBeWrittenEndsTheCallWithTheReason)
{
#ifdef _WIN32
    GTEST_SKIP() << "the system has no device that is always full";
#else
    struct Case {
        const char* name;
        CliOutput output;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    dir.Write("good.bin", Text);
    dir.Write("a.sfv", std::string("good.bin ") + TextCrc + "\n");
    dir.Write("b.sfv", std::string("good.bin ") + TextCrc + "\n");
    std::this_thread::sleep_for(HashAheadSettle); // else no read vouches, nothing is cached
    const std::string failed = "quorvin-check: cannot write to standard output: ";
    // A full device and a closed stream are errors the program can report, so it ends with 2 and
    // the system's reason. With --status there is nothing to write, so even a full device does no
    // harm and both lists are checked.
    const std::vector<Case> cases {
        {"a full device", CliOutput::Full, {"--tsv", "a.sfv", "b.sfv"}, 2,
            failed + std::strerror(ENOSPC) + "\n"},
        {"a full device, text", CliOutput::Full, {"a.sfv", "b.sfv"}, 2,
            failed + std::strerror(ENOSPC) + "\n"},
        {"a closed stream", CliOutput::Closed, {"--tsv", "a.sfv", "b.sfv"}, 2,
            failed + std::strerror(EBADF) + "\n"},
        // Killed by SIGPIPE, as a program in a pipe is expected to be.
        {"a broken pipe", CliOutput::BrokenPipe, {"--tsv", "a.sfv", "b.sfv"}, 128 + SIGPIPE, ""},
        {"nothing written", CliOutput::Full, {"--status", "a.sfv", "b.sfv"}, 0, ""},
    };
    for (const auto& c : cases) {
        // The caches of the case before would answer the question asked below, whether this run
        // got as far as the list in question.
        std::filesystem::remove(dir.Path("a.FAC"));
        std::filesystem::remove(dir.Path("b.FAC"));
        CliProcess process(c.args, dir.Dir(), {}, c.output);

        EXPECT_EQ(process.Wait(), c.status) << c.name;
        EXPECT_EQ(process.Err(), c.err) << c.name;
        // The report of the first list fails; the second is not checked.
        EXPECT_TRUE(exists("a.FAC")) << c.name;
        // The second cache appears only where the run went on to its end, which in these cases is
        // where the status is 0.
        EXPECT_EQ(exists("b.FAC"), c.status == 0) << c.name;
    }
#endif
}

TEST_F(QuorvinCheckTest, TsvGivesSevenFieldsPerRowAndNothingElse)
{
    dir.Write("good.bin", Text);
    const UnopenableFile sock(dir.Path("sock"));
    dir.Write(
        "set.sfv", std::string("good.bin ") + TextCrc + "\nbad name.bin 00000000\nsock 00000000\n");

    const CliResult result = run({"--tsv", "set.sfv"});

    // The first field is a number for the state in the second: 1 for OK, 2 for an error, 3 for not
    // found, 0 for unchecked. A value that is not known shows as "?", and for an unchecked file
    // the reason stands in place of the actual sum. The name "bad name.bin" keeps its space, as
    // only the last word of a line is the CRC.
    const std::vector<std::vector<std::string>> expected {
        {"1", "File OK", "good.bin", TextCrc, TextCrc, "9", "set.sfv"},
        {"3", "File Not Found", "bad name.bin", "00000000", "?", "?", "set.sfv"},
        {"0", "Unchecked", "sock", "00000000", "Error : Cannot open file sock", "?", "set.sfv"},
    };
    const auto shown = lines(result.out);
    ASSERT_EQ(shown.size(), expected.size()) << result.out;
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(fields(shown[i]), expected[i]) << "row " << i;
    EXPECT_EQ(result.status, 1);
}

TEST_F(QuorvinCheckTest, QuietShowsEachCaptionTheRowsNotOkTheTotalsAndTheGrandTotal)
{
    dir.Write("good.bin", Text);
    dir.Write("a.sfv", std::string("good.bin ") + TextCrc + "\ngone.bin 12345678\n");
    dir.Write("b.sfv", std::string("good.bin ") + TextCrc + "\ngood.bin 00000000\n");

    for (const char* quiet : {"--quiet", "-q"}) {
        // --no-cache makes the second spelling of the option see the same state as the first.
        // Otherwise the first pass could leave a cache for the next one.
        auto shown = lines(run({quiet, "--no-cache", "a.sfv", "b.sfv"}).out);

        // Each list has a caption, one row not OK, four totals and the time: 7 lines. With a blank
        // line after each list and 5 lines of grand total, that makes 7 + 1 + 7 + 1 + 5 = 21.
        ASSERT_EQ(shown.size(), 21u) << quiet;
        EXPECT_TRUE(shown[6].starts_with("Done in "));
        EXPECT_TRUE(shown[14].starts_with("Done in "));
        shown.erase(shown.begin() + 14);
        shown.erase(shown.begin() + 6);
        EXPECT_EQ(shown,
            (std::vector<std::string> {
                "QUORVIN: a.sfv - CRC32 MODE",
                "File Not Found  gone.bin",
                "Files OK: 1",
                "Files Not OK: 0",
                "Files Missing: 1",
                "Files Left: 0",
                "",
                "QUORVIN: b.sfv - CRC32 MODE",
                std::string("Error in file   good.bin  expected 00000000  actual ") + TextCrc,
                "Files OK: 1",
                "Files Not OK: 1",
                "Files Missing: 0",
                "Files Left: 0",
                "",
                "Total of 2 lists",
                "Files OK: 2",
                "Files Not OK: 1",
                "Files Missing: 1",
                "Files Left: 0",
            }))
            << quiet;
    }
}

// The statuses have an order: 2 for a wrong call or a list that cannot be read, 1 for a file that
// is not OK or a list without files, 0 only when there were rows and all were good. The worst one
// wins, so a bad list beside an unreadable one gives 2.
TEST_F(QuorvinCheckTest, ExitStatusTellsHowTheCheckWent)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    dir.Write("good.bin", Text);
    dir.Write("good.sfv", std::string("good.bin ") + TextCrc + "\n");
    dir.Write("empty.sfv", "");
    dir.Write("comments.sfv", "; made by hand\r\n;\r\n");
    dir.Write("bad.sfv", "good.bin 00000000\n");
    // The folder's only list lies one level down. Without -r it does not count, which makes
    // "nolists" an error even beside a good list.
    std::filesystem::create_directories(dir.Path("nolists/sub"));
    dir.Write("nolists/readme.txt", "");
    dir.Write("nolists/sub/x.sfv", "");
    dir.Write("missing.sfv", "gone.bin 00000000\n");
    const UnopenableFile sock(dir.Path("sock"));
    dir.Write("unopened.sfv", "sock 00000000\n");
    const std::vector<Case> cases {
        {"every row OK", {"good.sfv"}, 0},
        {"no rows at all", {"empty.sfv"}, 1},
        {"only comments", {"comments.sfv"}, 1},
        {"no rows beside good ones", {"good.sfv", "empty.sfv"}, 1},
        {"every row of two lists OK", {"good.sfv", "good.sfv"}, 0},
        {"a bad row", {"bad.sfv"}, 1},
        {"a missing row", {"missing.sfv"}, 1},
        {"a row that could not be read", {"unopened.sfv"}, 1},
        {"a bad row in the second list", {"good.sfv", "bad.sfv"}, 1},
        {"a list that cannot be read", {"nosuch.sfv"}, 2},
        {"a list that cannot be read beside a bad one", {"bad.sfv", "nosuch.sfv"}, 2},
        {"no list", {}, 2},
        {"only options", {"--tsv"}, 2},
        {"an unknown option", {"--fast", "good.sfv"}, 2},
        {"a folder without lists", {"nolists"}, 2},
        {"a folder whose lists lie deeper", {"nolists", "good.sfv"}, 2},
        {"no jobs", {"-j", "0", "good.sfv"}, 2},
        {"jobs that are no number", {"--jobs=two", "good.sfv"}, 2},
        {"jobs without a number", {"good.sfv", "-j"}, 2},
        {"two jobs", {"-j2", "good.sfv"}, 0},
        {"status alone, all OK", {"--status", "good.sfv"}, 0},
        {"status alone, a bad row", {"--status", "bad.sfv"}, 1},
        {"status alone, an unreadable list", {"--status", "nosuch.sfv"}, 2},
        {"help", {"--help"}, 0},
        {"short help", {"-h"}, 0},
        {"version", {"--version"}, 0},
        {"short version", {"-V"}, 0},
        {"an unknown short option", {"-x", "good.sfv"}, 2},
    };
    for (const auto& c : cases) {
        const CliResult result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.out << result.err;
    }
}

// Help that was asked for is a result and goes to standard output, where it can be piped on. The
// same kind of text would be in the way there after a mistake, so a wrong call leaves standard
// output empty.
TEST_F(QuorvinCheckTest, UsageErrorsGoToStandardErrorAndHelpToStandardOutput)
{
    const CliResult unknown = run({"--fast", "x.sfv"});
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("unknown option --fast"), std::string::npos) << unknown.err;

    const CliResult help = run({"--help"});
    EXPECT_TRUE(help.out.starts_with("Usage: quorvin-check [options] LIST...\n")) << help.out;
    EXPECT_EQ(help.err, "");

    const std::string version
        = "quorvin-check " QUORVIN_VERSION "\nCopyright (c) the Quorvin team, MIT licence\n";
    EXPECT_EQ(run({"--version"}).out, version);
    EXPECT_EQ(run({"-V"}).out, version);
    EXPECT_EQ(run({"-h"}).out, help.out);
}

TEST_F(QuorvinCheckTest, UnreadableFirstListIsReportedAndTheSecondStillChecked)
{
    dir.Write("good.bin", Text);
    dir.Write("set.sfv", std::string("good.bin ") + TextCrc + "\n");

    const CliResult result = run({"nosuch.sfv", "set.sfv"});

    EXPECT_EQ(
        result.err, "quorvin-check: Cannot open file nosuch.sfv: No such file or directory\n");
    // No blank line comes before this caption, because the unreadable list has printed nothing
    // that it would have to be set apart from. The failure still decides the final status,
    // although the second list is all good.
    const auto shown = lines(result.out);
    ASSERT_GE(shown.size(), 3u) << result.out;
    EXPECT_EQ(shown[0], "QUORVIN: set.sfv - CRC32 MODE");
    EXPECT_EQ(shown[1], "File OK         good.bin");
    EXPECT_EQ(shown[2], "Files OK: 1");
    EXPECT_EQ(result.status, 2);
}

TEST_F(QuorvinCheckTest, SecondListFollowsAfterABlankLine)
{
    dir.Write("a.sfv", "gone.bin 00000000\n");
    dir.Write("b.sfv", "");

    const CliResult result = run({"a.sfv", "b.sfv"});
    const auto shown = lines(result.out);

    // The first list takes 7 lines with its one row, the second 6 without any, and the grand total
    // 5. With the two blank lines between them that is 20, which puts the second caption at index
    // 8.
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown[7], "");
    EXPECT_EQ(shown[8], "QUORVIN: b.sfv - CRC32 MODE");
    EXPECT_EQ(shown[9], "Files OK: 0");
    EXPECT_EQ(shown[14], "");
    EXPECT_EQ(shown[15], "Total of 2 lists");
    EXPECT_EQ(shown[17], "Files Not OK: 0");
    EXPECT_EQ(shown[18], "Files Missing: 1");
    // A list that names no files fails, as nothing checked is not all good.
    EXPECT_EQ(result.err, "quorvin-check: no files listed in b.sfv\n");
    EXPECT_EQ(result.status, 1);
}

// The first run reads both files and notes their names in set.FAC; the second accepts them without
// a read and says "FAC OK". Where the records cannot vouch for files, the second half could not
// hold, so the test is skipped there.
TEST_F(QuorvinCheckTest, CacheBesideTheListIsUsedAndUpdated)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    dir.Write("a.bin", Text);
    dir.Write("b.bin", Text);
    dir.Write("set.sfv", std::string("a.bin ") + TextCrc + "\nb.bin " + TextCrc + "\n");
    // Only a file left alone for a moment is vouched for without a read.
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));

    const CliResult first = run({"--tsv", "set.sfv"});
    // The cache takes the list's name with the ending .FAC and holds the good files' names as
    // listed, with Windows line ends on all systems.
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "a.bin\r\nb.bin\r\n");
    const CliResult second = run({"--tsv", "set.sfv"});

    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    for (const auto& line : lines(second.out))
        EXPECT_EQ(fields(line)[1], "FAC OK") << line;
}

// If the cache were read, a.bin would show as "FAC OK" although its CRC does not match. If it were
// written, a.bin would be dropped from set.FAC, and b.bin would bring about a new other.FAC.
TEST_F(QuorvinCheckTest, NoCacheNeitherReadsNorWritesTheCache)
{
    dir.Write("a.bin", Text);
    dir.Write("b.bin", Text);
    dir.Write("set.sfv", std::string("a.bin 00000000\nb.bin ") + TextCrc + "\n");
    dir.Write("other.sfv", std::string("b.bin ") + TextCrc + "\n");
    // The cache vouches for a.bin, whose contents do not match.
    dir.Write("set.FAC", "a.bin\r\n");
    // The function is called on the spot so that the changed environment lasts for this one run.
    // The new cache home does not exist yet, and its absence afterwards shows that no records were
    // written.
    const auto shown = [&] {
        const ScopedEnv home(CacheHomeVariable, dir.Path("home"));
        return lines(run({"--no-cache", "--tsv", "set.sfv", "other.sfv"}).out);
    }();

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(fields(shown[0])[1], "Error in file");
    EXPECT_EQ(fields(shown[1])[1], "File OK");
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "a.bin\r\n");
    EXPECT_FALSE(exists("other.FAC"));
    EXPECT_FALSE(exists("home")); // no records either
}

TEST_F(QuorvinCheckTest, FileChangedAfterItWasCachedIsReadAgain)
{
    dir.Write("a.bin", Text);
    dir.Write("set.sfv", std::string("a.bin ") + TextCrc + "\n");
    ASSERT_EQ(run({"--tsv", "set.sfv"}).status, 0);
    // The new text is as long as the old one and differs in its last digit only, so the size does
    // not give the change away.
    dir.Write("a.bin", "123456780"); // same size

    const CliResult second = run({"--tsv", "set.sfv"});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(fields(lines(second.out).at(0))[1], "Error in file");
    // A file that fails must not stay in the cache, or a later run could accept it by name.
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "");
}

// A line in a .FAC file counts only together with a record that this program itself made for the
// file. A name alone proves nothing, as the .FAC file may have come along with the files it speaks
// for.
TEST_F(QuorvinCheckTest, CachedNameWithoutOurRecordOfItsFileIsRead)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    // A download that came with its cache, its file damaged: as a checker
    // of checksum files, "FAC OK" would let it pass.
    dir.Write("a.bin", "123456780");
    dir.Write(
        "SHA256SUMS", "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225  a.bin\n");
    dir.Write("SHA256SUMS.FAC", "a.bin\r\n");
    const CliResult shipped = run({"--tsv", "SHA256SUMS"});
    EXPECT_EQ(shipped.status, 1);
    EXPECT_EQ(fields(lines(shipped.out).at(0))[1], "Error in file");
    EXPECT_EQ(TempDir::Read(dir.Path("SHA256SUMS.FAC")), "");

    // Our own line, its records out of reach: no home folder at all.
    dir.Write("a.bin", Text);
    dir.Write("set.sfv", std::string("a.bin ") + TextCrc + "\n");
    std::this_thread::sleep_for(HashAheadSettle);
    // The next three steps set the scene: a run that caches the file, a look at the cache, and a
    // run that accepts it. Only after that does a "File OK" without records show that their
    // absence made the difference.
    ASSERT_EQ(run({"--tsv", "set.sfv"}).status, 0);
    ASSERT_EQ(TempDir::Read(dir.Path("set.FAC")), "a.bin\r\n");
    ASSERT_EQ(fields(lines(run({"--tsv", "set.sfv"}).out).at(0))[1], "FAC OK");
    // Both variables are saved because either can lead to the folder for the records. They are put
    // back right after the run, before the first check, so that later tests find them as they
    // were.
    const std::string home = GetEnv("HOME"), cacheHome = GetEnv(CacheHomeVariable);
    UnsetEnv("HOME");
    UnsetEnv(CacheHomeVariable);
    const CliResult homeless = run({"--tsv", "set.sfv"});
    SetEnv("HOME", home);
    SetEnv(CacheHomeVariable, cacheHome);
    EXPECT_EQ(homeless.status, 0);
    EXPECT_EQ(fields(lines(homeless.out).at(0))[1], "File OK");
    // Said once, not for every row.
    const std::string why = "no folder for the records of verified files";
    const std::size_t said = homeless.err.find(why);
    EXPECT_NE(said, std::string::npos) << homeless.err;
    // A second search starts just behind the first hit and must find nothing.
    EXPECT_EQ(homeless.err.find(why, said + 1), std::string::npos) << homeless.err;
}

// A raw escape character in a name could recolour or move text on the terminal, and a raw tab or
// line end would break up the rows of the tab-separated format. Both formats therefore print such
// characters as escapes.
TEST_F(QuorvinCheckTest, ControlCharactersInNamesAreShownEscaped)
{
    const std::string tabName = "tab\tname";
    const std::string escName = "esc\x1b[31mred\x7f";
    dir.Write(tabName, Text);
    dir.Write(escName, Text);
    dir.Write("set.sfv", tabName + " " + TextCrc + "\n" + escName + " " + TextCrc + "\n");
    // A line end cannot be part of a name in an SFV list, where it would end the entry. PAR
    // entries state their length, so this name goes into a PAR file.
    const std::string lineName = "new\nline";
    dir.Write(lineName, "abc");
    // Copying character by character is a correct conversion to UTF-16 here because the name is
    // plain ASCII.
    std::u16string unitName(lineName.begin(), lineName.end());
    dir.Write("set.par", ParBuilder(1).Entry(unitName, digestOf(AbcMd5)).Bytes());

    const CliResult text = run({"--no-cache", "set.sfv", "set.par"});
    // Windows allows no control characters in file names: the names are
    // shown escaped all the same.
#ifdef _WIN32
    const std::string found = "File Not Found  ";
#else
    const std::string found = "File OK         ";
#endif
    const CliResult tsv = run({"--no-cache", "--tsv", "set.sfv", "set.par"});

    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\x7f'), std::string::npos);
    EXPECT_NE(text.out.find(found + "tab\\tname\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(found + "esc\\x1b[31mred\\x7f\n"), std::string::npos);
    EXPECT_NE(text.out.find(found + "new\\nline\n"), std::string::npos);
    const auto rows = lines(tsv.out);
    ASSERT_EQ(rows.size(), 3u) << tsv.out;
    EXPECT_EQ(fields(rows[0])[2], "tab\\tname");
    EXPECT_EQ(fields(rows[1])[2], "esc\\x1b[31mred\\x7f");
    EXPECT_EQ(fields(rows[2])[2], "new\\nline");
    // The tab in the first name would make eight fields of its row if it were printed as it is.
    for (const auto& row : rows)
        EXPECT_EQ(fields(row).size(), 7u) << row;
}

// Turns a field of the tab-separated output back into its bytes.
std::string unescapeField(const std::string& field)
{
    // Works from left to right and takes an escape as one unit, which is what keeps "\\t" apart
    // from "\t": the first gives a backslash and the letter t, the second a tab. Replacing the
    // escapes one kind after another would confuse the two.
    std::string bytes;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            bytes.push_back(field[i]);
            continue;
        }
        const char next = field[++i];
        if (next == 't')
            bytes.push_back('\t');
        else if (next == 'n')
            bytes.push_back('\n');
        else if (next == 'r')
            bytes.push_back('\r');
        else if (next == 'x') {
            // Here i stands on the x, so the two hex digits begin one further on. They are skipped
            // afterwards, and the loop's own step leaves the last of them.
            bytes.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else
            bytes.push_back(next);
    }
    return bytes;
}

// A backslash in a field is doubled because it also introduces the escapes. Without that, the
// folder separator in "dir\tab.bin" would read as a tab, and a script could not get the file's
// real name back.
TEST_F(QuorvinCheckTest, TsvFieldsUnescapeToTheirBytesAndTheSeventhNamesTheListAsGiven)
{
    // Names made on Windows use "\" between folders; a tab is part of a name.
    std::filesystem::create_directories(dir.Path("dir"));
    dir.Write("dir/tab.bin", Text);
    dir.Write("t\tb.bin", Text);
    const std::string backslashName = "dir\\tab.bin";
    const std::string tabName = "t\tb.bin";
    dir.Write("set.sfv", backslashName + " " + TextCrc + "\n" + tabName + " " + TextCrc + "\n");
    std::filesystem::create_directories(dir.Path("odd\\folder"));
    dir.Write("odd\\folder/set.sfv", "gone.bin 00000000\n");

    // The second list is given with a leading "./", which has to come back unchanged: the seventh
    // field repeats the argument, not a tidied form of it.
    const CliResult result = run({"--tsv", "--no-cache", "set.sfv", "./odd\\folder/set.sfv"});

    const auto rows = lines(result.out);
    ASSERT_EQ(rows.size(), 3u) << result.out;
    EXPECT_EQ(fields(rows[0])[2], "dir\\\\tab.bin");
    EXPECT_EQ(fields(rows[1])[2], "t\\tb.bin");
    EXPECT_EQ(unescapeField(fields(rows[0])[2]), backslashName);
    EXPECT_EQ(unescapeField(fields(rows[1])[2]), tabName);
    EXPECT_EQ(fields(rows[0])[1], "File OK");
    EXPECT_EQ(fields(rows[0])[6], "set.sfv");
    EXPECT_EQ(fields(rows[2])[6], "./odd\\\\folder/set.sfv");
    EXPECT_EQ(unescapeField(fields(rows[2])[6]), "./odd\\folder/set.sfv");
    // The human output keeps names as they are.
    EXPECT_NE(run({"--no-cache", "set.sfv"}).out.find("File OK         dir\\tab.bin\n"),
        std::string::npos);
}

// C1 controls are the characters U+0080 to U+009F, which some terminals obey like escape
// sequences. In UTF-8 they are 0xC2 followed by a byte from 0x80 to 0x9F, so the whole pair has to
// be looked at, not one byte alone.
TEST_F(QuorvinCheckTest, C1ControlsAreShownEscapedAsTheBytesOfTheName)
{
    struct Case {
        const char* what;
        std::string listed;
        std::string shown; // in the text format
        std::string field; // in the tab-separated format
    };
    // The first literal is split because a hex escape takes all hex digits that follow, and "31"
    // would become part of it. The no-break space, C2 A0, lies just above the range and stays as
    // it is. So does the euro sign, E2 82 AC, whose 82 is only a continuation byte.
    const std::vector<Case> cases {
        {"CSI in UTF-8",
            "csi\xc2\x9b"
            "31mred",
            "csi\\xc2\\x9b31mred", "csi\\xc2\\x9b31mred"},
        {"C1 at the end", "end\xc2\x85", "end\\xc2\\x85", "end\\xc2\\x85"},
        {"other characters of the same lead byte", "nbsp\xc2\xa0sect\xc2\xa7",
            "nbsp\xc2\xa0sect\xc2\xa7", "nbsp\xc2\xa0sect\xc2\xa7"},
        {"continuation bytes in that range", "euro\xe2\x82\xac", "euro\xe2\x82\xac",
            "euro\xe2\x82\xac"},
        // Not UTF-8: shown in the Windows-1252 reading, where 0x81 is
        // undefined and reads as a C1 control; the field keeps the bytes.
        {"Windows-1252", "w\x81\x9b\xdc", "w\\x81\u203a\u00dc", "w\x81\x9b\xdc"},
        {"C1 bytes in a name that is not UTF-8", "bad\xff\xc2\x9b", "bad\u00ff\u00c2\u203a",
            "bad\xff\\xc2\\x9b"},
    };
    std::string sfv;
    for (const auto& c : cases)
        sfv += c.listed + " 00000000\r\n";
    dir.Write("set.sfv", sfv);

    const CliResult text = run({"--no-cache", "set.sfv"});
    const CliResult tsv = run({"--no-cache", "--tsv", "set.sfv"});

    const auto rows = lines(tsv.out);
    ASSERT_EQ(rows.size(), cases.size()) << tsv.out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The rows come in the order of the list, so the i-th row belongs to the i-th case. The
        // name is searched together with its caption and line end, so that a longer or partly
        // escaped name does not pass.
        EXPECT_NE(text.out.find("File Not Found  " + c.shown + "\n"), std::string::npos)
            << c.what << "\n"
            << text.out;
        EXPECT_EQ(fields(rows[i])[2], c.field) << c.what;
        // Whatever was escaped, the field must lead back to the bytes that the list holds.
        EXPECT_EQ(unescapeField(fields(rows[i])[2]), c.listed) << c.what;
    }
    // The list's own name, in its caption and in a complaint.
    const std::string list = "l\xc2\x9b.sfv";
    dir.Write(list, "");
    const CliResult named = run({"--no-cache", list, "gone\xc2\x9b.sfv"});
    EXPECT_EQ(lines(named.out).at(0), "QUORVIN: l\\xc2\\x9b.sfv - CRC32 MODE");
    EXPECT_EQ(named.err.find("\xc2\x9b"), std::string::npos) << named.err;
    EXPECT_NE(named.err.find("no files listed in l\\xc2\\x9b.sfv"), std::string::npos);
    EXPECT_NE(named.err.find("Cannot open file gone\\xc2\\x9b.sfv"), std::string::npos);
}

// A folder's lists come sorted without regard to case, which puts a.SFV before B.sfv. With -r the
// lists of a folder come before those of its sub-folders.
TEST_F(QuorvinCheckTest, FolderStandsForItsListsInNameOrderAndRecursiveForThoseBelow)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.Path("lists/sub/deeper"));
    fs::create_directories(dir.Path("lists/sub/none"));
    const std::string par = ParBuilder(1).Entry(u"x.bin", digestOf(AbcMd5)).Bytes();
    dir.Write("lists/B.sfv", "x.bin 00000000\n");
    dir.Write("lists/a.SFV", "x.bin 00000000\n");
    dir.Write("lists/c.PAR", par);
    // A set without its .par: its first volume stands for it.
    dir.Write("lists/set.p02", par);
    dir.Write("lists/set.P01", par);
    // A set with its .par: the volume adds nothing.
    dir.Write("lists/other.par", par);
    dir.Write("lists/other.p01", par);
    dir.Write("lists/notes.txt", "x.bin 00000000\n");
    dir.Write("lists/sub/d.sfv", "x.bin 00000000\n");
    dir.Write("lists/sub/deeper/e.sfv", "x.bin 00000000\n");
#ifndef _WIN32
    // A loop the search must not follow (Windows gives few the right to make one).
    fs::create_directory_symlink(dir.Path("lists"), dir.Path("lists/sub/loop"));
#endif

    // The file x.bin does not exist, so each list yields one row, and the seventh field of that
    // row tells which list it was. The sequence of rows is thus the sequence in which the lists
    // were taken.
    auto listsOf = [this](const std::vector<std::string>& args) {
        std::vector<std::string> shown;
        for (const auto& line : lines(run(args).out))
            shown.push_back(fields(line)[6]);
        return shown;
    };

    const std::vector<std::string> here {
        "lists/a.SFV", "lists/B.sfv", "lists/c.PAR", "lists/other.par", "lists/set.P01"};
    EXPECT_EQ(listsOf({"--tsv", "--no-cache", "lists"}), here);
    std::vector<std::string> below = here;
    below.insert(below.end(), {"lists/sub/d.sfv", "lists/sub/deeper/e.sfv"});
    // A slash at the end of the argument must not be doubled in the names, which are the same as
    // without it.
    EXPECT_EQ(listsOf({"--tsv", "--no-cache", "-r", "lists/"}),
        (std::vector<std::string> {"lists/a.SFV", "lists/B.sfv", "lists/c.PAR", "lists/other.par",
            "lists/set.P01", "lists/sub/d.sfv", "lists/sub/deeper/e.sfv"}));
    EXPECT_EQ(listsOf({"--tsv", "--no-cache", "--recursive", "lists"}), below);

    // A folder without lists is an error of its own even if the other argument is fine. The
    // message is compared in full, so the missing x.bin of e.sfv must not add anything to it.
    const CliResult empty = run({"lists/sub/deeper/e.sfv", "lists/sub/none"});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err, "quorvin-check: no lists in lists/sub/none\n");
}

// The lists share the name c1.sfv, so with several of them the short caption would not tell which
// one is meant. What counts is how many lists are found, not how many arguments there are: "-r
// set/a/b" finds one and keeps the short form.
TEST_F(QuorvinCheckTest, CaptionsNameTheListsAsGivenWhenThereAreSeveral)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> captions;
    };
    std::filesystem::create_directories(dir.Path("set/a/b"));
    std::filesystem::create_directories(dir.Path("set/c"));
    std::filesystem::create_directories(dir.Path("one"));
    std::filesystem::create_directories(dir.Path("par"));
    for (const char* list :
        {"set/c1.sfv", "set/a/c1.sfv", "set/a/b/c1.sfv", "set/c/c1.sfv", "one/c1.sfv"})
        dir.Write(list, "gone.bin 00000000\n");
    dir.Write("par/x.par", ParBuilder(1).Entry(u"gone.bin", digestOf(AbcMd5)).Bytes());
    const std::vector<Case> cases {
        {{"-r", "set"},
            {"QUORVIN: set/c1.sfv - CRC32 MODE", "QUORVIN: set/a/c1.sfv - CRC32 MODE",
                "QUORVIN: set/a/b/c1.sfv - CRC32 MODE", "QUORVIN: set/c/c1.sfv - CRC32 MODE"}},
        {{"set/a/c1.sfv", "./set/c/c1.sfv"},
            {"QUORVIN: set/a/c1.sfv - CRC32 MODE", "QUORVIN: ./set/c/c1.sfv - CRC32 MODE"}},
        {{"par/x.par", "-"}, {"QUORVIN: par/x.par - MD5 MODE", "QUORVIN: - - CRC32 MODE"}},
        // One list alone keeps the short caption.
        {{"set/a/c1.sfv"}, {"QUORVIN: c1.sfv - CRC32 MODE"}},
        {{"one"}, {"QUORVIN: c1.sfv - CRC32 MODE"}},
        {{"-r", "set/a/b"}, {"QUORVIN: c1.sfv - CRC32 MODE"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args {"--no-cache"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::string> captions;
        // The same text is offered on standard input for all cases, but only the one with "-"
        // among its arguments has a use for it.
        for (const auto& line : lines(run(args, "gone.bin 00000000\n").out))
            if (line.starts_with("QUORVIN: "))
                captions.push_back(line);

        EXPECT_EQ(captions, c.captions) << c.args.back();
    }
}

// A list from standard input has no folder of its own, so its names are taken from the current
// one, and there is no place for a cache beside it. Its name in captions and fields is "-".
TEST_F(QuorvinCheckTest, ListFromStandardInputNamesFilesFromTheCurrentFolderWithoutACache)
{
    std::filesystem::create_directories(dir.Path("sub"));
    dir.Write("good.bin", Text);
    dir.Write("sub/abc.txt", "abc");
    const std::string sfv = std::string("good.bin ") + TextCrc + "\r\nsub\\abc.txt 00000000\r\n";

    const CliResult text = run({"-"}, sfv);
    const CliResult tsv = run({"--tsv", "-"}, sfv);
    // The same argument brings a PAR file this time. There is no file ending to go by, so the kind
    // of list has to be told from its contents.
    const CliResult par
        = run({"--tsv", "-"}, ParBuilder(1).Entry(u"sub/abc.txt", digestOf(AbcMd5)).Bytes());

    EXPECT_EQ(lines(text.out)[0], "QUORVIN: - - CRC32 MODE");
    EXPECT_EQ(lines(text.out)[1], "File OK         good.bin");
    EXPECT_EQ(lines(tsv.out),
        (std::vector<std::string> {
            std::string("1\tFile OK\tgood.bin\t") + TextCrc + "\t" + TextCrc + "\t9\t-",
            "2\tError in file\tsub\\\\abc.txt\t00000000\t352441C2\t3\t-",
        }));
    EXPECT_EQ(tsv.status, 1);
    EXPECT_EQ(
        par.out, std::string("1\tFile OK\tsub/abc.txt\t") + AbcMd5 + "\t" + AbcMd5 + "\t3\t-\n");
    EXPECT_EQ(par.status, 0);
    // The whole tree is searched, because a cache might also have been put in the folder of a
    // listed file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Dir()))
        EXPECT_FALSE(entry.path().string().ends_with("FAC")) << entry.path();
    EXPECT_EQ(run({"-"}, "").err, "quorvin-check: no files listed in -\n");
}

TEST_F(QuorvinCheckTest, NamesAreReadFromTheListsFolderAndShownAsTheyAreListed)
{
    // A name from the root that, read relative to the current folder, finds
    // a copy of its own there; the file at the root holds something else.
    const std::string below
        = TempDir::Native(dir.Dir()).relative_path().generic_string() + "outside/secret.txt";
    std::filesystem::create_directories(TempDir::Native(dir.Path(below)).parent_path());
    dir.Write(below, "abc");
    std::filesystem::create_directory(dir.Path("outside"));
    dir.Write("outside/secret.txt", Text);
    // Two files could be meant by this name. The one at the root holds Text, the one below the
    // current folder holds "abc". The lists state the CRC of "abc", so "File OK" proves that the
    // leading slash was not followed to the root.
    const std::string fromRoot = "/" + below;
    dir.Write("l.sfv", fromRoot + " 352441C2\r\n");
    std::filesystem::create_directory(dir.Path("sub"));
    // From the folder sub there is no file below that name. "File Not Found" is the right answer
    // here; reading the file at the root would give "Error in file" instead.
    dir.Write("sub/l.sfv", fromRoot + " 352441C2\r\n");
    // "аб.txt", whose low bytes read "01.txt".
    dir.Write("\u0430\u0431.txt", "abc");
    dir.Write("01.txt", Text);
    // The PAR entry holds UTF-16 units, 0x0430 and 0x0431 for the two letters. Cut to their low
    // bytes they would be "0" and "1" and lead to 01.txt, whose contents do not have the sum
    // given.
    dir.Write("set.par", ParBuilder(1).Entry(u"\u0430\u0431.txt", digestOf(AbcMd5)).Bytes());

    const struct {
        std::vector<std::string> args;
        std::string input, out;
    } cases[] = {
        {{"l.sfv"}, "", "1\tFile OK\t" + fromRoot + "\t352441C2\t352441C2\t3\tl.sfv\n"},
        {{"./l.sfv"}, "", "1\tFile OK\t" + fromRoot + "\t352441C2\t352441C2\t3\t./l.sfv\n"},
        {{"-j2", "l.sfv"}, "", "1\tFile OK\t" + fromRoot + "\t352441C2\t352441C2\t3\tl.sfv\n"},
        {{"-"}, fromRoot + " 352441C2\n",
            "1\tFile OK\t" + fromRoot + "\t352441C2\t352441C2\t3\t-\n"},
        {{"sub/l.sfv"}, "", "3\tFile Not Found\t" + fromRoot + "\t352441C2\t?\t?\tsub/l.sfv\n"},
        {{"set.par"}, "",
            std::string("1\tFile OK\t\u0430\u0431.txt\t") + AbcMd5 + "\t" + AbcMd5
                + "\t3\tset.par\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args {"--tsv", "--no-cache"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = run(args, c.input);
        EXPECT_EQ(result.out, c.out) << c.args.back();
        // Each case has a single row, so the expected status follows from the expected text: 0 if
        // it says "File OK", otherwise 1.
        EXPECT_EQ(result.status, c.out.find("File OK") != std::string::npos ? 0 : 1)
            << c.args.back();
    }
}

// The lists cover a bad file, no files and an unreadable list, all of which normally print
// something. The worst of them still decides the status, although it is not the last.
TEST_F(QuorvinCheckTest, StatusShowsNothingAtAll)
{
    dir.Write("good.bin", Text);
    dir.Write("bad.sfv", "good.bin 00000000\n");
    dir.Write("empty.sfv", "");

    const CliResult result = run({"--status", "bad.sfv", "empty.sfv", "nosuch.sfv", "bad.sfv"});

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 2);
}

// With more jobs, files are read ahead by workers and may be finished in another order. Nothing of
// that may show, so the same lists are run with one job and with two, and rows, status, messages
// and caches are compared.
TEST_F(QuorvinCheckTest, TwoJobsGiveTheRowsStatusAndCacheOfOne)
{
    namespace fs = std::filesystem;
    std::string good, bad;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        // The sizes grow from 9 bytes to 195009, so reads take different times and two workers
        // have a chance to overtake each other. f0.bin gets nothing added and is exactly Text,
        // which set.par below relies on.
        dir.Write(name, Text + std::string(static_cast<std::size_t>(i) * 5000, 'x'));
        good += name + " 00000000\n";
    }
    dir.Write("good.sfv", good);
    // The expected CRCs, from a run with one job.
    good.clear();
    // The first good.sfv states zeros as CRCs, and the run prints the actual ones in field 4.
    // Joined with the names in field 2 they make a list in which all files are good.
    for (const auto& line : lines(run({"--tsv", "--no-cache", "-j1", "good.sfv"}).out))
        good += fields(line)[2] + " " + fields(line)[4] + "\n";
    dir.Write("good.sfv", good);
    // Row 2 of the good list is f2.bin, so this list has one good file between two bad ones.
    dir.Write("bad.sfv",
        "f1.bin 00000000\nf2.bin "
            + fields(lines(run({"--tsv", "--no-cache", "good.sfv"}).out)[2])[4]
            + "\nf3.bin 00000000\n");
    dir.Write("missing.sfv", "gone.bin 00000000\nf4.bin 00000000\nalso gone.bin 00000000\n");
    const UnopenableFile sock(dir.Path("sock"));
    dir.Write("unreadable.sfv", "sock 00000000\nf5.bin 00000000\n");
    dir.Write("empty.bin", "");
    // The CRC-32 of no bytes is 0, so the first line is right and the second wrong for the same
    // empty file.
    dir.Write("empty.sfv", "empty.bin 00000000\nempty.bin 12345678\n");
    dir.Write("set.par",
        ParBuilder(3)
            .Entry(u"f0.bin", digestOf(TextMd5))
            .Entry(u"abc.txt", digestOf(AbcMd5))
            .Entry(u"gone.bin", digestOf(AbcMd5))
            .Bytes());
    dir.Write("abc.txt", "abc");
    dir.Write("grow.bin", "");
    dir.Write("grow.sfv", "f6.bin 00000000\ngrow.bin 00000000\nf7.bin 00000000\n");
    // Old enough that the workers' results are taken, not read again.
    std::this_thread::sleep_for(HashAheadSettle);

    const std::vector<std::vector<std::string>> cases {
        {"good.sfv"},
        {"bad.sfv"},
        {"missing.sfv"},
        {"unreadable.sfv"},
        {"empty.sfv"},
        {"set.par"},
        {"good.sfv", "bad.sfv", "missing.sfv", "unreadable.sfv", "empty.sfv", "set.par"},
        {"grow.sfv"},
    };
    for (const auto& lists : cases) {
        std::string shown;
        for (const auto& list : lists)
            shown += list + " ";
        // A writer keeps appending to grow.bin while the lists are checked.
        std::atomic<bool> writing {true};
        // grow.bin is listed with the CRC of an empty file but gets 4096 bytes at a time, so its
        // size changes between the moment it is looked at and the moment it is read.
        std::thread writer([&] {
            while (writing) {
                std::ofstream(dir.Path("grow.bin"), std::ios::app) << std::string(4096, 'g');
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        CliResult results[2];
        std::string caches[2];
        for (const int jobs : {1, 2}) {
            // The run with two jobs must not find the caches of the run with one, or it would
            // accept files without reading them and the rows would differ.
            for (const auto& entry : fs::directory_iterator(dir.Dir()))
                if (entry.path().extension() == ".FAC")
                    fs::remove(entry.path());
            std::vector<std::string> args {"--tsv", "-j" + std::to_string(jobs)};
            args.insert(args.end(), lists.begin(), lists.end());
            results[jobs - 1] = run(args);
            for (const char* cache : {"good.FAC", "bad.FAC", "set.FAC", "grow.FAC", "empty.FAC"})
                caches[jobs - 1] += std::string(cache) + ":" + TempDir::Read(dir.Path(cache)) + "|";
        }
        // The writer has to be stopped and joined before its thread object goes out of scope,
        // since destroying a running std::thread ends the program.
        writing = false;
        writer.join();
        auto one = lines(results[0].out), two = lines(results[1].out);
        // What grow.bin held when it was read depends on the writer; its
        // state, the other rows and the cache do not.
        for (auto* rows : {&one, &two})
            for (auto& row : *rows)
                if (fields(row)[2] == "grow.bin") {
                    auto f = fields(row);
                    EXPECT_EQ(f[1], "Error in file") << shown;
                    // Only state number, state, name and expected CRC are kept for the comparison.
                    // The actual CRC and the size depend on how far the writer had got.
                    row = f[0] + f[1] + f[2] + f[3];
                }
        EXPECT_EQ(one, two) << shown;
        EXPECT_EQ(results[0].status, results[1].status) << shown;
        EXPECT_EQ(results[0].err, results[1].err) << shown;
        EXPECT_EQ(caches[0], caches[1]) << shown;
    }
}

TEST_F(QuorvinCheckTest, NamesFromWindowsAreFoundAndShownInTheirWindows1252Reading)
{
    // The byte DC is "Ü" in Windows-1252 and no valid UTF-8 here. The file on disk has a small "ü"
    // in UTF-8 and a folder in small letters, so the name is found only if it is converted and
    // compared without regard to case. The literal is split because the C after the escape would
    // count as a hex digit.
    const std::string listed = "SUB\\ST\xdc"
                               "CK.TXT";
    std::filesystem::create_directory(dir.Path("sub"));
    dir.Write("sub/st\u00fcck.txt", Text);
    dir.Write("set.sfv", listed + " " + TextCrc + "\r\n");
    std::this_thread::sleep_for(HashAheadSettle); // else no read vouches, nothing is cached

    const CliResult text = run({"set.sfv"});
    const CliResult tsv = run({"--no-cache", "--tsv", "set.sfv"});

    EXPECT_NE(text.out.find("File OK         SUB\\ST\u00dcCK.TXT\n"), std::string::npos)
        << text.out;
    // The tab-separated form gives the name's bytes as listed, its
    // backslash escaped.
    const auto rows = lines(tsv.out);
    ASSERT_EQ(rows.size(), 1u) << tsv.out;
    EXPECT_EQ(fields(rows[0])[2],
        "SUB\\\\ST\xdc"
        "CK.TXT");
    // The cache keeps the name with the list's own bytes and case, not in the spelling found on
    // disk.
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), listed + "\r\n");
}

// The name has 61 characters and the terminal 60 columns, of which the last stays free. The name
// therefore has to be shortened in the middle, while the figures stay complete.
TEST_F(QuorvinCheckTest, ProgressLineFitsANarrowTerminalNameFirstEveryFigureWhole)
{
#ifdef _WIN32
    GTEST_SKIP() << "a console cannot be handed to a program started here";
#else
    const std::string name = "a-rather-long-folder-name/and-a-long-file-name-being-read.bin";
    std::filesystem::create_directories(dir.Path("a-rather-long-folder-name"));
    // Holes read back as zeros: long enough for the line to be drawn.
    std::filesystem::resize_file(dir.Write(name, ""), std::uintmax_t(64) << 30);
    dir.Write("set.sfv", name + " 00000000\n");

    CliProcess process({"--no-cache", "set.sfv"}, dir.Dir(), {}, CliOutput::Caught, 60);
    const std::string line = firstWholeLine(process);
    ASSERT_FALSE(line.empty());
    EXPECT_LE(line.size(), 59u) << line;
    // The speed is optional in the pattern: the line gives it up before the bytes and the time
    // left when room is short. The hour part is optional too, as the time left depends on how fast
    // the machine reads.
    EXPECT_TRUE(std::regex_match(line,
        std::regex(R"(a-rather-[-a-z]*\.\.\.[-a-z]*\.bin +\d+% +\d+\.\d / 64\.0 GiB)"
                   R"(( +\d+\.\d MiB/s)? +(\d+:)?\d+:\d\d left)")))
        << line;
#endif
}

// The total is found before the reading starts. If that step looked for the name exactly as
// listed, it would miss the file on a system that tells case apart, and 64.0 GiB could not appear
// as the total.
TEST_F(QuorvinCheckTest, ProgressLineCountsTheBytesOfTheFileTheRunFinds)
{
#ifdef _WIN32
    GTEST_SKIP() << "a console cannot be handed to a program started here";
#else
    // Listed in other letters' case, as a list made on Windows may be: the
    // run finds the file, so the bytes to read count it.
    std::filesystem::resize_file(dir.Write("huge.bin", ""), std::uintmax_t(64) << 30);
    dir.Write("set.sfv", "HUGE.BIN 00000000\n");

    // At 200 columns no part of the line has to give way, so the bytes are sure to be shown.
    CliProcess process({"--no-cache", "set.sfv"}, dir.Dir(), {}, CliOutput::Caught, 200);
    const std::string line = firstWholeLine(process);
    EXPECT_TRUE(std::regex_search(line, std::regex(R"( \d+\.\d / 64\.0 GiB )"))) << line;
#endif
}

// The list has a small file, one too large to finish and another small one, so an interrupt during
// the second leaves a known state: one file done, two left.
TEST_F(QuorvinCheckTest, CtrlCStopsAtTheNextCheckKeepsTheCacheAndShowsTheTotalsSoFar)
{
#ifdef _WIN32
    GTEST_SKIP() << "a console's Ctrl-C cannot be sent to a program without one";
#else
    dir.Write("a.bin", Text);
    // Holes read back as zeros: long enough to be stopped in the middle of.
    std::filesystem::resize_file(dir.Write("huge.bin", ""), std::uintmax_t(64) << 30);
    dir.Write("b.bin", Text);
    dir.Write("set.sfv",
        std::string("a.bin ") + TextCrc + "\nhuge.bin 00000000\nb.bin " + TextCrc + "\n");
    std::this_thread::sleep_for(HashAheadSettle); // else no read vouches, nothing is cached

    CliProcess process({"set.sfv"}, dir.Dir());
    // The cache gets its first name once a.bin is done; the run is then
    // reading huge.bin or about to.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!exists("set.FAC") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(process.Pid(), SIGINT);

    // 130 is 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ(process.Wait(), 130);
    // The totals come as usual, but the line with the time is missing, and the file being read
    // gets no row. It counts as left, together with b.bin.
    EXPECT_EQ(lines(process.Out()),
        (std::vector<std::string> {
            "QUORVIN: set.sfv - CRC32 MODE",
            "File OK         a.bin",
            "Files OK: 1",
            "Files Not OK: 0",
            "Files Missing: 0",
            "Files Left: 2",
        }));
    // The work done before the stop is kept, so the next run need not read a.bin again.
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "a.bin\r\n");
#endif
}

// A read from a pipe can block for as long as the other side likes. The interrupt has to end that
// wait itself, not just set a mark that is looked at after the next block of input.
TEST_F(QuorvinCheckTest, CtrlCStopsTheReadOfAListFromAPipeThatNeverEnds)
{
#ifdef _WIN32
    GTEST_SKIP() << "a console's Ctrl-C cannot be sent to a program without one";
#else
    // The copy of the list is made in the temporary folder, its name taken
    // away at once: once the program holds it open, it reads standard input
    // and handles Ctrl-C.
    const std::string temporary = dir.Path("tmp");
    std::filesystem::create_directory(temporary);
    const ScopedEnv copiesThere("TMPDIR", temporary);
    CliProcess process({"-"}, dir.Dir(), CliProcess::EndlessInput {});
    // Looks through the links to the process's open files in /proc. A file whose name has been
    // removed still shows its old path there, followed by a note, so the start of the path is
    // compared. Errors are taken as codes because descriptors may come and go during the look;
    // then the answer is no and the caller asks again.
    const auto holdsCopy = [&] {
        std::error_code error;
        std::filesystem::directory_iterator fd(
            "/proc/" + std::to_string(process.Pid()) + "/fd", error);
        for (; !error && fd != std::filesystem::directory_iterator(); fd.increment(error))
            if (std::filesystem::read_symlink(fd->path(), error).string().starts_with(temporary))
                return true;
        return false;
    };
    const auto copies = [&] {
        return std::distance(
            std::filesystem::directory_iterator(temporary), std::filesystem::directory_iterator());
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holdsCopy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A signal sent before the program has its handler would end it in another way and test
    // something else. If the copy never shows up, the test stops here.
    ASSERT_TRUE(holdsCopy());
    ::kill(process.Pid(), SIGINT);

    // Well within this bound even on a loaded machine; without the stop it
    // waits for input for ever.
    EXPECT_EQ(process.WaitFor(std::chrono::seconds(5)), 130);
    // Nothing was checked yet, so there are no totals to show, and an interrupt by the user needs
    // no message.
    EXPECT_EQ(process.Out(), "");
    EXPECT_EQ(process.Err(), "");
    EXPECT_EQ(copies(), 0); // ended by itself, not by the signal
#endif
}

} // namespace

// Lines that fit no form are counted and reported, but they do not make the check fail as long as
// a file is listed and good. With no such line at all the list names no files, and that gives
// status 1.
TEST_F(QuorvinCheckTest, ChecksumFilesTellOfLinesThatFitNoFormOnStandardError)
{
    dir.Write("a", "abc");
    const std::string line
        = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  a\n";
    const struct {
        const char* what;
        std::string list;
        std::vector<std::string> args;
        std::string out, err;
        int status;
    } cases[] = {
        {"all good", "# sums\n" + line, {"SHA256SUMS"},
            "QUORVIN: SHA256SUMS - SHA256 MODE\nFile OK         a\n", "", 0},
        {"all good but for a line of no form", line + "junk\n", {"SHA256SUMS"},
            "QUORVIN: SHA256SUMS - SHA256 MODE\nFile OK         a\n",
            "quorvin-check: SHA256SUMS: 1 line could not be read\n", 0},
        {"nothing but lines of no form", "junk\n\njunk\n", {"SHA256SUMS"},
            "QUORVIN: SHA256SUMS - SHA256 MODE\n",
            "quorvin-check: SHA256SUMS: 2 lines could not be read\n"
            "quorvin-check: no files listed in SHA256SUMS\n",
            1},
        {"said by the tab-separated format too", line + "junk\n", {"--tsv", "SHA256SUMS"},
            "1\tFile OK\ta\tBA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\t"
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\t3\tSHA256SUMS\n",
            "quorvin-check: SHA256SUMS: 1 line could not be read\n", 0},
        {"not by the status alone", line + "junk\n", {"--status", "SHA256SUMS"}, "", "", 0},
    };
    for (const auto& c : cases) {
        dir.Write("SHA256SUMS", c.list);
        // A cache from the case before could turn "File OK" into "FAC OK" in the next one.
        std::filesystem::remove(dir.Path("SHA256SUMS.FAC"));
        const CliResult result = run(c.args);
        // Cuts off the totals and the time, which are not the subject here. Where the output has
        // no "Files OK", as with --tsv and --status, find returns npos and substr keeps
        // everything.
        EXPECT_EQ(result.out.substr(0, result.out.find("Files OK")), c.out) << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
        EXPECT_EQ(result.status, c.status) << c.what;
    }
}

TEST_F(QuorvinCheckTest, Par2SetsTellWhatTheirRecoverySlicesRepairAfterTheTotals)
{
    // No two slices alike: a slice's bytes found elsewhere stand in for it.
    std::string one(256, '1');
    // Gives each of the 256 bytes a different value, so the four slices of 64 bytes differ from
    // one another.
    for (std::size_t i = 0; i < one.size(); ++i)
        one[i] = static_cast<char>(i);
    const std::string two(100, '2');
    Par2Builder set(64);
    set.AddFile("one", one).AddFile("two", two);
    dir.Write("set.par2", set.Index({0}));
    std::string damaged = one;
    // One changed byte spoils the first slice alone, which leaves 3 of 4. The one recovery slice
    // in the set is just enough to replace it.
    damaged[0] = 'x';
    dir.Write("one", damaged);
    dir.Write("two", two);
    for (const char* jobs : {"-j1", "-j2"}) {
        const CliResult result = run({jobs, "set.par2"});
        auto shown = lines(result.out);
        // One caption, two rows, four totals, two lines about the repair and the time make 10. The
        // comparison starts behind the rows and stops before the time.
        ASSERT_EQ(shown.size(), 10u) << result.out;
        EXPECT_EQ(std::vector<std::string>(shown.begin() + 3, shown.end() - 1),
            (std::vector<std::string> {"Files OK: 1", "Files Not OK: 1", "Files Missing: 0",
                "Files Left: 0", "one: 3 of 4 slices intact",
                "1 slice damaged or missing, 1 recovery slice available: repairable"}))
            << jobs;
        // Damage that could be repaired is still damage: the status tells how the files are now.
        EXPECT_EQ(result.status, 1);
    }
    // Nothing of it in the tab-separated format.
    EXPECT_EQ(lines(run({"--tsv", "set.par2"}).out).size(), 2u);
}

// Lists in a folder are chosen by name, not by contents: notes.txt holds a perfectly good line and
// is passed over, while b2sums.txt is taken in spite of its ending.
TEST_F(QuorvinCheckTest, FolderStandsForItsChecksumFilesAndOneFileOfEachPar2Set)
{
    std::filesystem::create_directories(dir.Path("lists"));
    Par2Builder set(64);
    set.AddFile("x.bin", "x");
    const std::string line = std::string(64, '0') + "  x.bin\n";
    dir.Write("lists/SHA256SUMS", line);
    dir.Write("lists/a.sha256", line);
    dir.Write("lists/b2sums.txt", std::string(128, '0') + "  x.bin\n");
    dir.Write("lists/notes.txt", line);
    // A set with its index file, and one of volumes only.
    dir.Write("lists/one.vol0+1.par2", set.Index({0}));
    dir.Write("lists/one.par2", set.Index());
    // The volumes are told apart by their numbers, and the ending counts in either case. Since
    // this set has no index file, the volume starting at slice 0 stands for it and the one
    // starting at 1 adds nothing.
    dir.Write("lists/two.vol1+1.PAR2", set.Index({1}));
    dir.Write("lists/two.vol0+1.par2", set.Index({0}));
    std::vector<std::string> shown;
    for (const auto& row : lines(run({"--tsv", "--no-cache", "lists"}).out))
        shown.push_back(fields(row)[6]);
    // One row per list comes out because the set and the sum files each name the single missing
    // file x.bin. SHA256SUMS stands between "one" and "two" since the order ignores case.
    EXPECT_EQ(shown,
        (std::vector<std::string> {"lists/a.sha256", "lists/b2sums.txt", "lists/one.par2",
            "lists/SHA256SUMS", "lists/two.vol0+1.par2"}));
}

// The message is only a hint, so the list is still read and its lines become rows of missing
// files. One line with a CRC is enough to do without the hint: mostly.sfv also starts like a
// picture but is not mentioned.
TEST_F(QuorvinCheckTest, AFileThatIsNoListSaysSoOnceOnStandardErrorAndKeepsItsRows)
{
    // The start of a picture: lines, but none ending in a CRC.
    dir.Write("picture.sfv", "\x89PNG\r\n\x1a\nIHDR  x\r\n");
    dir.Write("mostly.sfv", "\x89PNG\r\ngood.bin CBF43926\r\n");
    const CliResult result = run({"picture.sfv", "mostly.sfv"});
    EXPECT_EQ(result.err,
        "quorvin-check: picture.sfv does not look like a checksum list: no CRC of 8 hex digits in "
        "it\n");
    // Its rows are read as any SFV list's.
    const auto shown = lines(result.out);
    ASSERT_GE(shown.size(), 4u) << result.out;
    EXPECT_EQ(shown[0], "QUORVIN: picture.sfv - CRC32 MODE");
    EXPECT_EQ(shown[1].substr(0, 14), "File Not Found");
    EXPECT_EQ(shown[3].substr(0, 14), "File Not Found");
    EXPECT_EQ(result.status, 1);
}
