#include "core/run/checker.h"
#include "core/run/namelookup.h"

#include "crctext.h"
#include "parbuilder.h"
#include "recordingview.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Files and folders under a fresh folder; a name ending in "/" is a folder.
void make(const TempDir& dir, const std::map<std::string, std::string>& entries)
{
    for (const auto& [name, content] : entries) {
        const std::filesystem::path path = dir.Path(name);
        if (name.ends_with('/')) {
            std::filesystem::create_directories(path);
        } else {
            std::filesystem::create_directories(path.parent_path());
            dir.Write(name, content);
        }
    }
}

class LookupTest : public ::testing::Test {
protected:
    // Files written a moment ago are settled enough to be cached.
    LookupTest() { checker.SetJobs(1, std::chrono::nanoseconds(0)); }

    RecordingView view;
    Checker checker {view};
};

} // namespace

// Each list holds one name; the file it should find holds "wanted", every
// other file something else, so a run that ends OK read the right file.
TEST_F(LookupTest, NamesFromWindowsFindTheFileWindowsWouldHaveFound)
{
    const struct {
        const char* what;
        std::map<std::string, std::string> entries;
        std::string listed;
        bool found;
    } cases[] = {
        {"letter case", {{"cover.jpg", "wanted"}}, "COVER.JPG", true},
        {"letter case of every folder, backslashes", {{"dir/sub/file.txt", "wanted"}},
            "Dir\\Sub\\File.TXT", true},
        {"two case variants and no exact name", {{"a.txt", "1"}, {"A.TXT", "2"}}, "A.txt", false},
        {"two case variants of a folder", {{"dir/x", "1"}, {"Dir/x", "2"}}, "DIR\\x", false},
        {"trailing blank dropped", {{"a", "wanted"}}, "a ", true},
        {"trailing dot dropped", {{"a", "wanted"}}, "a.", true},
        {"trailing blanks and dots of a folder, and case", {{"dir/cover.jpg", "wanted"}},
            "DIR. \\COVER.JPG. ", true},
        {"the exact name wins over a variant", {{"Read.me", "wanted"}, {"READ.ME", "other"}},
            "Read.me", true},
        {"the exact name wins among many variants within a folder found by case",
            {{"sub/ab.c", "1"}, {"sub/aB.c", "2"}, {"sub/Ab.C", "wanted"}, {"sub/AB.c", "3"},
                {"sub/ab.C", "4"}, {"sub/AB.C/", ""}},
            "SUB\\Ab.C", true},
        {"one file among folders of its name in other cases",
            {{"ab.c/", ""}, {"aB.c/", ""}, {"AB.C/", ""}, {"Ab.c", "wanted"}}, "ab.C", true},
        {"the exact name wins within a folder found by case",
            {{"Sub/Notes.txt", "wanted"}, {"Sub/NOTES.TXT", "other"}}, "sub\\Notes.txt", true},
        {"a stripped name that exists wins over its variants", {{"a", "wanted"}, {"A", "other"}},
            "a ", true},
        {"Windows-1252 name for a UTF-8 file", {{"St\u00fcck.txt", "wanted"}},
            "St\xfc"
            "ck.txt",
            true},
        {"Windows-1252 name in another case", {{"st\u00fcck.txt", "wanted"}},
            "ST\xdc"
            "CK.TXT",
            true},
        {"Windows-1252 euro sign", {{"\u20ac.txt", "wanted"}}, "\x80.txt", true},
        {"case beyond ASCII", {{"\u00e4rger.txt", "wanted"}}, "\u00c4RGER.TXT", true},
        {"a folder named like the file", {{"cover.jpg/", ""}}, "COVER.JPG", false},
        {"a folder named like the file beside a file in another case",
            {{"cover.jpg/", ""}, {"Cover.JPG", "wanted"}}, "COVER.jpg", true},
        {"a file where a folder is named", {{"dir", "1"}}, "DIR\\x", false},
        {"a name ending in a separator", {{"dir/", ""}}, "DIR\\", false},
        {"the parent folder is no file", {{"x", "1"}}, "..", false},
        {"only blanks and dots", {{"x", "1"}}, " . ", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        make(dir, c.entries);
        const std::string list = dir.Write("set.sfv", c.listed + " " + CrcText("wanted") + "\r\n");
        checker.Load(list);
        ASSERT_EQ(checker.Items.Count(), 1) << c.what;
        EXPECT_EQ(checker.Items[0].State, c.found ? Unchecked : Missing) << c.what;
        checker.Checkit();
        const CheckRow& row = checker.Items[0];
        EXPECT_EQ(row.Caption, c.listed) << c.what;
        EXPECT_EQ(row.State, c.found ? OK : Missing) << c.what << ": " << row.Actual;
        // The cache holds the name as listed, not the name found.
        EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), c.found ? c.listed + "\r\n" : "") << c.what;
    }
}

TEST_F(LookupTest, ParNamesAreLookedUpInFullFromUtf16)
{
    TempDir dir;
    make(dir,
        {{"list/St\u00fcck.txt", "1"}, {"list/\u65e5\u672c\u8a9e.txt", "2"},
            {"list/\U0001d11e.txt", "3"}, {"list/a.txt", "4"}, {"list/\u0100.txt", "5"},
            {"list/x\u015cy/", ""}, {"list/d\u00e9j\u00e0/", ""}, {"up.txt", "6"},
            {"list/\ufffd.txt", "7"}});
    ParBuilder par(8);
    const auto entry = [&par](const std::u16string& name, const char* content) {
        par.Entry(name, ParBuilder::Md5Of(content));
    };
    entry(u"St\u00fcck.txt", "1"); // low bytes in Windows-1252
    entry(u"\u65e5\u672c\u8a9e.TXT", "2"); // and in another case
    entry(u"\U0001d11e.txt", "3"); // a surrogate pair
    entry(u"\u0141.txt", "4"); // low bytes "A.txt", never looked for
    entry(u"\u0100.txt", "5"); // a low byte of zero
    // The full name climbs as listed; its low bytes "x\y/../../up.txt" would not.
    entry(u"x\u015cy/../../up.txt", "6");
    entry(u"D\u00c9J\u00c0/../../UP.TXT", "6"); // climbs as far as its low bytes
    entry(std::u16string {0xDC41, '.', 't', 'x', 't'}, "7"); // a lone surrogate, low byte 'A'
    checker.Load(dir.Write("list/set.par", par.Bytes()));
    checker.Checkit();
    const std::vector<std::pair<std::string, RowState>> expected {
        {"St\xfc"
         "ck.txt",
            OK},
        {"\u65e5\u672c\u8a9e.TXT", OK},
        {"\U0001d11e.txt", OK},
        {"\u0141.txt", Missing},
        {"\u0100.txt", OK},
        {"x\u015cy/../../up.txt", OK},
        {"D\xc9J\xc0/../../UP.TXT", OK},
        {"\ufffd.txt", OK},
    };
    std::vector<std::pair<std::string, RowState>> rows;
    for (const auto& row : checker.Items.Rows())
        rows.emplace_back(row.Caption, row.State);
    EXPECT_EQ(rows, expected);
    // The cache lists the names as the rows hold them.
    EXPECT_EQ(TempDir::Read(dir.Path("list/set.FAC")),
        "St\xfc"
        "ck.txt\r\n\u65e5\u672c\u8a9e.TXT\r\n\U0001d11e.txt\r\n\u0100.txt\r\n"
        "x\u015cy/../../up.txt\r\nD\xc9J\xc0/../../UP.TXT\r\n\ufffd.txt\r\n");
}

TEST_F(LookupTest, FoldersAreListedAnewForEveryLoadAndRun)
{
    TempDir dir;
    const std::string list = dir.Write("set.sfv", "COVER.JPG " + CrcText("wanted") + "\r\n");
    checker.Load(list);
    EXPECT_EQ(checker.Items[0].State, Missing);
    // A file that appears after the load is seen by the next run.
    dir.Write("cover.jpg", "wanted");
    checker.Checkit();
    EXPECT_EQ(checker.Items[0].State, OK);
    // One renamed after the run, by the next load.
    std::filesystem::rename(dir.Path("cover.jpg"), dir.Path("Cover.jpg"));
    std::filesystem::remove(dir.Path("set.FAC"));
    checker.Load(list);
    EXPECT_EQ(checker.Items[0].State, Unchecked);
}

TEST_F(LookupTest, AFileAsListedThatCannotBeOpenedIsNotSwappedForAVariant)
{
    TempDir dir;
    dir.Write("A.TXT", "wanted");
    // A socket exists as listed, yet nobody can open it as a file.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    dir.Path("a.txt").copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    checker.Load(dir.Write("set.sfv", "a.txt " + CrcText("wanted") + "\r\n"));
    checker.Checkit();
    EXPECT_EQ(checker.Items[0].Actual, "Error : Cannot open file " + dir.Path("a.txt"));
}
