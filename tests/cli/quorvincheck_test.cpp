#include "cliprocess.h"
#include "parbuilder.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace {

// Check values that everyone's CRC-32 and MD5 give for these texts.
const std::string Text = "123456789";
constexpr const char* TextCrc = "CBF43926";
constexpr const char* TextMd5 = "25F9E794323B453885F5181F1B624D0B";
constexpr const char* AbcMd5 = "900150983CD24FB0D6963F7D28E17F72";

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        result.push_back(line.substr(start, tab - start));
    result.push_back(line.substr(start));
    return result;
}

TMD5Digest digestOf(const std::string& hex)
{
    TMD5Digest digest {};
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return digest;
}

// A socket in the file system exists, yet nobody can open it as a file, not
// even the superuser: the one dependable way to make opening a listed file fail.
void makeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

class QuorvinCheckTest : public ::testing::Test {
protected:
    TempDir dir;

    CliResult run(const std::vector<std::string>& args) { return RunCli(args, dir.Dir()); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.Path(name)); }
};

TEST_F(QuorvinCheckTest, ShowsOneResultPerRowThenTheTotalsAndTime)
{
    dir.Write("good.bin", Text);
    dir.Write("bad.bin", Text);
    makeSocket(dir.Path("sock"));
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
    ASSERT_EQ(shown.size(), expected.size() + 1) << result.out;
    EXPECT_TRUE(std::regex_match(shown.back(), std::regex(R"(Done in \d{4}\.\d{3} Seconds)")))
        << shown.back();
    shown.pop_back();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
}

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
        std::string("1\tFile OK\tabc.txt\t") + AbcMd5 + "\t" + AbcMd5 + "\t3\n"
            + "2\tError in file\ttext.txt\t" + AbcMd5 + "\t" + TextMd5 + "\t9\n");
    EXPECT_EQ(result.status, 1);
}

TEST_F(QuorvinCheckTest, ParFileCutShortIsCheckedAsFarAsItGoesAndSaysSoOnStandardError)
{
    dir.Write("abc.txt", "abc");
    const std::string whole = ParBuilder(2)
                                  .Entry(u"abc.txt", digestOf(AbcMd5))
                                  .Entry(u"text.txt", digestOf(TextMd5))
                                  .Bytes();
    dir.Write("set.par", whole.substr(0, whole.size() - 3));

    const CliResult result = run({"--tsv", "set.par"});

    EXPECT_EQ(result.err, "set.par ends early: 1 of its 2 entries were read\n");
    EXPECT_EQ(result.out, std::string("1\tFile OK\tabc.txt\t") + AbcMd5 + "\t" + AbcMd5 + "\t3\n");
}

TEST_F(QuorvinCheckTest, TsvGivesSixFieldsPerRowAndNothingElse)
{
    dir.Write("good.bin", Text);
    makeSocket(dir.Path("sock"));
    dir.Write(
        "set.sfv", std::string("good.bin ") + TextCrc + "\nbad name.bin 00000000\nsock 00000000\n");

    const CliResult result = run({"--tsv", "set.sfv"});

    const std::vector<std::vector<std::string>> expected {
        {"1", "File OK", "good.bin", TextCrc, TextCrc, "9"},
        {"3", "File Not Found", "bad name.bin", "00000000", "?", "?"},
        {"0", "Unchecked", "sock", "00000000", "Error : Cannot open file sock", "?"},
    };
    const auto shown = lines(result.out);
    ASSERT_EQ(shown.size(), expected.size()) << result.out;
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(fields(shown[i]), expected[i]) << "row " << i;
    EXPECT_EQ(result.status, 1);
}

TEST_F(QuorvinCheckTest, QuietShowsOnlyRowsNotOkAndTheTotals)
{
    dir.Write("good.bin", Text);
    dir.Write("set.sfv", std::string("good.bin ") + TextCrc + "\ngone.bin 12345678\n");

    const auto shown = lines(run({"--quiet", "set.sfv"}).out);

    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], "File Not Found  gone.bin");
    EXPECT_EQ(shown[1], "Files OK: 1");
    EXPECT_EQ(shown[4], "Files Left: 0");
    EXPECT_TRUE(shown[5].starts_with("Done in "));
}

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
    dir.Write("bad.sfv", "good.bin 00000000\n");
    dir.Write("missing.sfv", "gone.bin 00000000\n");
    makeSocket(dir.Path("sock"));
    dir.Write("unopened.sfv", "sock 00000000\n");
    const std::vector<Case> cases {
        {"every row OK", {"good.sfv"}, 0},
        {"no rows at all", {"empty.sfv"}, 0},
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
        {"help", {"--help"}, 0},
        {"version", {"--version"}, 0},
    };
    for (const auto& c : cases) {
        const CliResult result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.out << result.err;
    }
}

TEST_F(QuorvinCheckTest, UsageErrorsGoToStandardErrorAndHelpToStandardOutput)
{
    const CliResult unknown = run({"--fast", "x.sfv"});
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("unknown option --fast"), std::string::npos) << unknown.err;

    const CliResult help = run({"--help"});
    EXPECT_TRUE(help.out.starts_with("Usage: quorvin-check [options] LIST...\n")) << help.out;
    EXPECT_EQ(help.err, "");

    EXPECT_EQ(run({"--version"}).out,
        "quorvin-check " QUORVIN_VERSION "\nCopyright (c) the Quorvin team, MIT licence\n");
}

TEST_F(QuorvinCheckTest, UnreadableFirstListIsReportedAndTheSecondStillChecked)
{
    dir.Write("good.bin", Text);
    dir.Write("set.sfv", std::string("good.bin ") + TextCrc + "\n");

    const CliResult result = run({"nosuch.sfv", "set.sfv"});

    EXPECT_EQ(result.err, "Cannot open file nosuch.sfv\n");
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

    const auto shown = lines(run({"a.sfv", "b.sfv"}).out);

    ASSERT_EQ(shown.size(), 14u);
    EXPECT_EQ(shown[7], "");
    EXPECT_EQ(shown[8], "QUORVIN: b.sfv - CRC32 MODE");
    EXPECT_EQ(shown[9], "Files OK: 0");
}

TEST_F(QuorvinCheckTest, CacheBesideTheListIsUsedAndUpdated)
{
    dir.Write("a.bin", Text);
    dir.Write("b.bin", Text);
    dir.Write("set.sfv", std::string("a.bin ") + TextCrc + "\nb.bin " + TextCrc + "\n");

    const CliResult first = run({"--tsv", "set.sfv"});
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "a.bin\r\nb.bin\r\n");
    const CliResult second = run({"--tsv", "set.sfv"});

    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    for (const auto& line : lines(second.out))
        EXPECT_EQ(fields(line)[1], "FAC OK") << line;
}

TEST_F(QuorvinCheckTest, NoCacheNeitherReadsNorWritesTheCache)
{
    dir.Write("a.bin", Text);
    dir.Write("b.bin", Text);
    dir.Write("set.sfv", std::string("a.bin 00000000\nb.bin ") + TextCrc + "\n");
    dir.Write("other.sfv", std::string("b.bin ") + TextCrc + "\n");
    // The cache vouches for a.bin, whose contents do not match.
    dir.Write("set.FAC", "a.bin\r\n");
    const std::string home = std::getenv("XDG_CACHE_HOME");
    ::setenv("XDG_CACHE_HOME", dir.Path("home").c_str(), 1);

    const auto shown = lines(run({"--no-cache", "--tsv", "set.sfv", "other.sfv"}).out);
    ::setenv("XDG_CACHE_HOME", home.c_str(), 1);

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
    dir.Write("a.bin", "123456780"); // same size

    const CliResult second = run({"--tsv", "set.sfv"});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(fields(lines(second.out).at(0))[1], "Error in file");
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "");
}

TEST_F(QuorvinCheckTest, ControlCharactersInNamesAreShownEscaped)
{
    const std::string tabName = "tab\tname";
    const std::string escName = "esc\x1b[31mred\x7f";
    dir.Write(tabName, Text);
    dir.Write(escName, Text);
    dir.Write("set.sfv", tabName + " " + TextCrc + "\n" + escName + " " + TextCrc + "\n");
    const std::string lineName = "new\nline";
    dir.Write(lineName, "abc");
    std::u16string unitName(lineName.begin(), lineName.end());
    dir.Write("set.par", ParBuilder(1).Entry(unitName, digestOf(AbcMd5)).Bytes());

    const CliResult text = run({"--no-cache", "set.sfv", "set.par"});
    const CliResult tsv = run({"--no-cache", "--tsv", "set.sfv", "set.par"});

    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\x7f'), std::string::npos);
    EXPECT_NE(text.out.find("File OK         tab\\tname\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("File OK         esc\\x1b[31mred\\x7f\n"), std::string::npos);
    EXPECT_NE(text.out.find("File OK         new\\nline\n"), std::string::npos);
    const auto rows = lines(tsv.out);
    ASSERT_EQ(rows.size(), 3u) << tsv.out;
    EXPECT_EQ(fields(rows[0])[2], "tab\\tname");
    EXPECT_EQ(fields(rows[1])[2], "esc\\x1b[31mred\\x7f");
    EXPECT_EQ(fields(rows[2])[2], "new\\nline");
    for (const auto& row : rows)
        EXPECT_EQ(fields(row).size(), 6u) << row;
}

TEST_F(QuorvinCheckTest, NamesFromWindowsAreFoundAndShownInTheirWindows1252Reading)
{
    const std::string listed = "SUB\\ST\xdc"
                               "CK.TXT";
    std::filesystem::create_directory(dir.Path("sub"));
    dir.Write("sub/st\u00fcck.txt", Text);
    dir.Write("set.sfv", listed + " " + TextCrc + "\r\n");

    const CliResult text = run({"set.sfv"});
    const CliResult tsv = run({"--no-cache", "--tsv", "set.sfv"});

    EXPECT_NE(text.out.find("File OK         SUB\\ST\u00dcCK.TXT\n"), std::string::npos)
        << text.out;
    // The tab-separated form gives the name's bytes as listed.
    const auto rows = lines(tsv.out);
    ASSERT_EQ(rows.size(), 1u) << tsv.out;
    EXPECT_EQ(fields(rows[0])[2], listed);
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), listed + "\r\n");
}

TEST_F(QuorvinCheckTest, CtrlCStopsAtTheNextCheckKeepsTheCacheAndShowsTheTotalsSoFar)
{
    dir.Write("a.bin", Text);
    // Holes read back as zeros: long enough to be stopped in the middle of.
    std::filesystem::resize_file(dir.Write("huge.bin", ""), std::uintmax_t(64) << 30);
    dir.Write("b.bin", Text);
    dir.Write("set.sfv",
        std::string("a.bin ") + TextCrc + "\nhuge.bin 00000000\nb.bin " + TextCrc + "\n");

    CliProcess process({"set.sfv"}, dir.Dir());
    // The cache gets its first name once a.bin is done; the run is then
    // reading huge.bin or about to.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!exists("set.FAC") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(process.Pid(), SIGINT);

    EXPECT_EQ(process.Wait(), 130);
    EXPECT_EQ(lines(process.Out()),
        (std::vector<std::string> {
            "QUORVIN: set.sfv - CRC32 MODE",
            "File OK         a.bin",
            "Files OK: 1",
            "Files Not OK: 0",
            "Files Missing: 0",
            "Files Left: 2",
        }));
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "a.bin\r\n");
}

} // namespace
