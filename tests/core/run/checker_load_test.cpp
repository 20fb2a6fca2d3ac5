/*
 * Writes small checksum lists into a temporary folder, loads them with a Checker and compares the
 * rows, mode, caption, totals and messages that result. TempDir holds the files, RecordingView
 * collects what the Checker tells its front end, and rows() turns the Checker's items into values
 * that compare as a whole. The view gathers messages across loads, so the tests that look for
 * exact messages clear them before the next load. The last tests act from inside a load, through
 * view.onMessages, to stop it or to try a second load or a run.
 */
#include "core/platform/openerror.h"
#include "core/run/checker.h"

#include "par2builder.h"
#include "parbuilder.h"
#include "recordingview.h"
#include "recordsvouch.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The parts of a row that a load decides, held as plain values. The defaulted comparison lets one
// EXPECT_EQ check a whole row or a whole list, order included.
struct Shown {
    std::string caption, expected, info;
    RowState state;
    bool operator==(const Shown&) const = default;
};
// GoogleTest prints a failed comparison through this operator. The bars around the texts make a
// leading or trailing blank visible, which the name-cutting cases depend on.
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << "[" << s.caption << "|" << s.expected << "|" << s.info << "|" << s.state << "]";
}

class LoadTest : public ::testing::Test {
protected:
    // The order of these members matters: the checker is built with the view, so the view must
    // come first. Destruction runs the other way, so the checker goes before the view and the
    // folder.
    TempDir dir;
    RecordingView view;
    Checker checker {view};

    std::vector<Shown> rows() const
    {
        std::vector<Shown> shown;
        // Copies the texts out of the live rows, so a list taken before a second load can still be
        // compared with the rows after it.
        for (const auto& row : checker.Items.Rows())
            shown.push_back({row.Caption, row.Expected, std::string(row.InfoText()), row.State});
        return shown;
    }
};

} // namespace

TEST_F(LoadTest, SfvLinesAreCutByPositionFromTheEnd)
{
    // These files exist so that a correctly cut name shows as Unchecked. A name cut one character
    // off would find no file and show as File Not Found.
    dir.Write("a.bin", "x");
    dir.Write("name with blanks.bin", "x");
    dir.Write(" lead.bin", "x");
    dir.Write("two.bin ", "x");
    // After blanks and tabs at the end are dropped, the last 8 characters are the CRC, the one
    // character before them is dropped as the separator, and the rest is the name. "two.bin
    // 12345678" has 17 characters: 8 for the CRC, 1 separator, and 8 left for "two.bin " with its
    // blank. A line of 8 characters or fewer is all CRC, so its name is empty.
    const struct {
        const char* what;
        std::string line;
        Shown row;
    } cases[] = {
        {"plain, lower-case CRC", "a.bin 0a1b2c3d", {"a.bin", "0A1B2C3D", "Unchecked", Unchecked}},
        {"blanks inside the name", "name with blanks.bin 00000000",
            {"name with blanks.bin", "00000000", "Unchecked", Unchecked}},
        {"tab as separator", "a.bin\t0a1b2c3d", {"a.bin", "0A1B2C3D", "Unchecked", Unchecked}},
        {"leading blank kept", " lead.bin 12345678",
            {" lead.bin", "12345678", "Unchecked", Unchecked}},
        {"two blanks: name keeps one", "two.bin  12345678",
            {"two.bin ", "12345678", "Unchecked", Unchecked}},
        {"blank after CRC dropped", "a.bin 0a1b2c3d ",
            {"a.bin", "0A1B2C3D", "Unchecked", Unchecked}},
        {"blanks and tabs after CRC dropped", "a.bin 0a1b2c3d \t \t",
            {"a.bin", "0A1B2C3D", "Unchecked", Unchecked}},
        {"tab separator, tab after CRC", "a.bin\t0a1b2c3d\t",
            {"a.bin", "0A1B2C3D", "Unchecked", Unchecked}},
        {"blanks after CRC, name ends in a blank", "two.bin  12345678  ",
            {"two.bin ", "12345678", "Unchecked", Unchecked}},
        {"blank then ';' is an entry", " ;x 12345678",
            {" ;x", "12345678", "File Not Found", Missing}},
        {"9 characters: empty name", "x12345678", {"", "12345678", "File Not Found", Missing}},
        {"8 characters: all CRC, upper-cased", "abcdef12",
            {"", "ABCDEF12", "File Not Found", Missing}},
        {"1 to 8 characters: all CRC", "abc", {"", "ABC", "File Not Found", Missing}},
        {"a line of blanks is a row, of no CRC", "   ", {"", "", "File Not Found", Missing}},
        {"a line of a tab is a row", "\t", {"", "", "File Not Found", Missing}},
        {"short CRC, then blanks", "abc  ", {"", "ABC", "File Not Found", Missing}},
        {"CRC text not checked", "a.bin zzzzzzzz", {"a.bin", "ZZZZZZZZ", "Unchecked", Unchecked}},
    };
    for (const auto& c : cases) {
        // The same path is written again for each case, and a load replaces the rows of the one
        // before, so the count stays at 1.
        checker.Load(dir.Write("list.sfv", c.line + "\r\n"));
        // Must be an ASSERT: the next line takes the first row, which would not exist if the line
        // had been skipped.
        ASSERT_EQ(checker.Items.Count(), 1) << c.what;
        EXPECT_EQ(rows()[0], c.row) << c.what;
    }
}

TEST_F(LoadTest, SfvSkipsOnlyEmptyAndCommentLinesWhateverTheLineEnds)
{
    // A lone carriage return ends a line too. The doubled ends below make empty lines, which give
    // no rows.
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        // The last line has no line end at all, and it is still recognised as a comment rather
        // than read as a third entry.
        checker.Load(dir.Write("list.sfv",
            "; made by hand" + end + end + "a 11111111" + end + end + "b 22222222" + end
                + ";c 33333333"));
        ASSERT_EQ(checker.Items.Count(), 2);
        EXPECT_EQ(checker.Items[0].Caption, "a");
        EXPECT_EQ(checker.Items[1].Caption, "b");
        EXPECT_EQ(checker.Items[1].Expected, "22222222");
    }
}

TEST_F(LoadTest, AnSfvListWithoutASingleCrcIsToldOnceNotToLookLikeOneAndKeepsItsRows)
{
    // One CRC of exactly 8 hex digits anywhere in the list is enough to keep the message away, and
    // a list without rows gives no message either. "a 1234567" fails since its last 8 characters
    // are a blank and 7 digits. The picture's bytes need their length of 16 spelled out because
    // they contain NULs, at which a plain literal would end.
    const struct {
        const char* what;
        std::string list;
        int rows;
        bool told;
    } cases[] = {
        {"the start of a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 2, true},
        {"a CRC too short", "a 1234567\r\nb 123\r\n", 2, true},
        {"a letter beyond F", "a 1234567G\r\n", 1, true},
        {"one CRC among junk", "junk\r\nmore junk\r\na 0badC0DE\r\n", 3, false},
        {"nothing but a CRC", "00000000\r\n", 1, false},
        {"no rows", "; comments only\r\n", 0, false},
        {"no bytes", "", 0, false},
    };
    for (const auto& c : cases) {
        // Messages pile up in the view, so without this a case would also see those of the cases
        // before it. Comparing with a list of exactly one text then shows that the message came
        // once.
        view.notAList.clear();
        checker.Load(dir.Write("list.sfv", c.list));
        EXPECT_EQ(checker.Items.Count(), c.rows) << c.what;
        EXPECT_EQ(view.notAList,
            c.told
                ? std::vector<std::string> {"list.sfv does not look like a checksum list: no CRC "
                                            "of 8 hex digits in it"}
                : std::vector<std::string> {})
            << c.what;
    }
    // Only an SFV list is read for a CRC.
    view.notAList.clear();
    dir.Write("a", "abc");
    checker.Load(dir.Write(
        "SHA256SUMS", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  a\n"));
    EXPECT_EQ(checker.Items.Count(), 1);
    EXPECT_TRUE(view.notAList.empty());
}

TEST_F(LoadTest, SfvLoadSetsModeCaptionPathsAndTotals)
{
    // The three entries cover a file that is there, one that is not, and one whose name the cache
    // file holds in another case.
    dir.Write("here.bin", "x");
    // Listed by another program: a name without our record is read.
    dir.Write("set.FAC", "cached.bin\r\n");
    dir.Write("CACHED.BIN", "x");
    const std::string list
        = dir.Write("set.sfv", "here.bin 00000000\r\ngone.bin 00000000\r\nCACHED.BIN 00000000\r\n");
    checker.Load(list);
    EXPECT_EQ(checker.Mode, DigestKind::CRC32);
    EXPECT_EQ(view.caption, "QUORVIN: set.sfv - CRC32 MODE");
    EXPECT_EQ(checker.ListFile(), list);
    EXPECT_EQ(checker.FacFile(), dir.Path("set.FAC"));
    EXPECT_EQ(rows(),
        (std::vector<Shown> {{"here.bin", "00000000", "Unchecked", Unchecked},
            {"gone.bin", "00000000", "File Not Found", Missing},
            {"CACHED.BIN", "00000000", "Unchecked", Unchecked}}));
    for (const auto& row : checker.Items.Rows()) {
        // Loading looks only for the file's presence. Checksum and size stay "?" until a run has
        // read the file.
        EXPECT_EQ(row.Actual, "?");
        EXPECT_EQ(row.SizeText(), "?");
    }
    EXPECT_EQ(checker.ListDirectory(), dir.Dir());
    // The order is OK, NotOK, Missing, Unchecked: one row lacks its file and two wait for a run.
    EXPECT_EQ(view.totals, (std::array<int, 4> {0, 0, 1, 2}));
}

TEST_F(LoadTest, SfvNamesUseBackslashFoldersAndKeepThemAsListed)
{
    // The file is made with a slash and listed with a backslash. The lookup has to translate the
    // separator, while the caption keeps the text of the list.
    std::filesystem::create_directory(dir.Path("cd1"));
    dir.Write("cd1/a.r00", "x");
    checker.Load(dir.Write("list.sfv", "cd1\\a.r00 00000000\n"));
    EXPECT_EQ(checker.Items[0].Caption, "cd1\\a.r00");
    EXPECT_EQ(checker.Items[0].State, Unchecked);
}

TEST_F(LoadTest, EmptyFilesAndTheBareParSignatureReadAsSfv)
{
    // A list of no bytes is still a successful load: mode, caption and totals are set for it, with
    // no rows.
    checker.Load(dir.Write("empty.sfv", ""));
    EXPECT_EQ(checker.Items.Count(), 0);
    EXPECT_EQ(view.caption, "QUORVIN: empty.sfv - CRC32 MODE");
    EXPECT_EQ(view.totals, (std::array<int, 4> {0, 0, 0, 0}));

    // The PAR signature with nothing behind it does not make a PAR file. Its 8 bytes are read as
    // an SFV line of at most 8 characters, so they are all CRC and the name is empty. The NULs do
    // not show in the expected text.
    checker.Load(dir.Write("eight.par", std::string("PAR\0\0\0\0\0", 8)));
    EXPECT_EQ(checker.Mode, DigestKind::CRC32);
    EXPECT_EQ(rows(), (std::vector<Shown> {{"", "PAR", "File Not Found", Missing}}));
}

TEST_F(LoadTest, ByteOrderMarksDoNotLeakIntoTheFirstRow)
{
    dir.Write("a.bin", "x");
    // The literal is split because a hex escape takes in as many hex digits as follow it: the "a"
    // of the name would become part of \xBF.
    checker.Load(dir.Write("utf8.sfv",
        "\xEF\xBB\xBF"
        "a.bin 00000000\r\n"));
    EXPECT_EQ(rows(), (std::vector<Shown> {{"a.bin", "00000000", "Unchecked", Unchecked}}));
    // The text "a.bin 12345678" has 14 characters, so its UTF-16 form takes 28 bytes, low byte
    // first. The pieces are split before the digits because \0 followed by 1 would be read as one
    // octal escape.
    const std::string utf16 = std::string("\xFF\xFE", 2)
        + std::string("a\0.\0b\0i\0n\0 \0"
                      "1\0"
                      "2\0"
                      "3\0"
                      "4\0"
                      "5\0"
                      "6\0"
                      "7\0"
                      "8\0",
            28);
    checker.Load(dir.Write("utf16.sfv", utf16));
    EXPECT_EQ(rows(), (std::vector<Shown> {{"a.bin", "12345678", "Unchecked", Unchecked}}));
}

TEST_F(LoadTest, RelativeListPathStaysRelative)
{
    dir.Write("a.bin", "x");
    dir.Write("list.sfv", "a.bin 00000000\r\n");
    const std::string relative
        = std::filesystem::relative(dir.Path("list.sfv"), std::filesystem::current_path()).string();
    if (relative.empty())
        GTEST_SKIP() << "no relative path leads to another drive";
    checker.Load(relative);
    EXPECT_EQ(checker.ListFile(), relative);
    // Cutting 3 characters removes "sfv" but leaves the dot, so only the extension changes.
    // Cutting the 8 characters of "list.sfv" below leaves the directory with its closing
    // separator, or empty if the list is in the current folder.
    EXPECT_EQ(checker.FacFile(), relative.substr(0, relative.size() - 3) + "FAC");
    EXPECT_EQ(checker.ListDirectory(), relative.substr(0, relative.size() - 8));
    EXPECT_EQ(checker.Items[0].State, Unchecked);
}

TEST_F(LoadTest, UnreadableListLeavesEverythingAsItWas)
{
    // A good load comes first, so that there is a state to lose. The list must be opened before
    // the Checker changes its rows, paths or caption, or a failed load would leave a mixture of
    // two lists.
    dir.Write("a.bin", "x");
    const std::string list = dir.Write("set.sfv", "a.bin 00000000\r\n");
    checker.Load(list);
    const std::string missing = dir.Path("nope.par");
    try {
        checker.Load(missing);
        FAIL() << "no error";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + missing);
    }
    EXPECT_THROW(checker.Load(dir.Dir()), EFOpenError); // a folder is no list
    EXPECT_EQ(view.caption, "QUORVIN: set.sfv - CRC32 MODE");
    EXPECT_EQ(checker.ListFile(), list);
    EXPECT_EQ(checker.FacFile(), dir.Path("set.FAC"));
    EXPECT_EQ(checker.Items.Count(), 1);
    // Only the first load replaced the rows. A second reset would mean that a failed load had
    // already cleared the view.
    EXPECT_EQ(view.resets, 1);
}

TEST_F(LoadTest, ParEntriesBecomeRowsExpectingTheirMd5)
{
    dir.Write("one.bin", "1");
    const auto digest = ParBuilder::Md5Of("1");
    // The count field has 64 bits but only its low 32 are used, so 2^32 + 2 means 2 entries.
    // U+0141 has the low byte 0x41, so a reader that kept one byte of each unit would show "Ax" in
    // place of the real name.
    const std::string par = ParBuilder((std::uint64_t(1) << 32) + 2) // high bits never count
                                .Entry(u"one.bin", digest)
                                .Entry(u"\u0141x", digest) // UTF-16 beyond widened bytes
                                .Raw("parity data that is never read")
                                .Bytes();
    checker.Load(dir.Write("set.par", par));
    EXPECT_EQ(checker.Mode, DigestKind::MD5);
    EXPECT_EQ(view.caption, "QUORVIN: set.par - MD5 MODE");
    EXPECT_EQ(checker.FacFile(), dir.Path("set.FAC"));
    EXPECT_EQ(rows(),
        (std::vector<Shown> {
            {"one.bin", "C4CA4238A0B923820DCC509A6F75849B", "Unchecked", Unchecked},
            {"\u0141x", "C4CA4238A0B923820DCC509A6F75849B", "File Not Found", Missing}}));
}

TEST_F(LoadTest, ParEntrySizesDecideWhereTheNextEntryStarts)
{
    const TMD5Digest zero {};
    // An entry is 56 fixed bytes and then its name in 2-byte units, and its size field covers
    // both. A size of 59 leaves 3 bytes for the name, which hold one whole unit, so the next entry
    // starts 58 bytes after this one and not 59. Size and count are taken as signed 32-bit
    // numbers: 0xFFFFFFF0 is -16 and gives an empty name, and a count of 0xFFFFFFFF is -1 and
    // gives no rows.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    } cases[] = {
        {"size 56: empty name, next entry right behind",
            ParBuilder(2).Entry(u"", zero).Entry(u"b", zero).Bytes(), {"", "b"}},
        {"odd size: last byte left for the next entry",
            ParBuilder(1).Entry(u"ab", zero, 56 + 3).Bytes(), {"a"}},
        {"odd size, then an entry starting at its last byte",
            ParBuilder(2).Entry(u"a", zero, 56 + 3).Entry(u"bc", zero).Bytes(), {"a", "bc"}},
        {"negative size reads no name", ParBuilder(1).Entry(u"", zero, 0xFFFFFFF0).Bytes(), {""}},
        {"count 0", ParBuilder(0).Entry(u"a", zero).Bytes(), {}},
        {"negative count", ParBuilder(0xFFFFFFFF).Entry(u"a", zero).Bytes(), {}},
        {"name with NUL unit", ParBuilder(1).Entry(std::u16string(u"a\0b", 3), zero).Bytes(),
            {std::string("a\0b", 3)}},
        {"unit with a low byte of zero", ParBuilder(1).Entry(u"a\u0100b", zero).Bytes(),
            {"a\u0100b"}},
    };
    for (const auto& c : cases) {
        checker.Load(dir.Write("set.par", c.bytes));
        std::vector<std::string> names;
        for (const auto& row : checker.Items.Rows())
            names.push_back(row.Caption);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST_F(LoadTest, ParFileCutShortGivesOnlyTheEntriesItHoldsWholeAndSaysSoOnce)
{
    const TMD5Digest zero {};
    // This is 214 bytes: a header of 96, an entry of 56 + 2 for "a" and one of 56 + 4 for "bb".
    // The cuts below fall at byte 60 inside the header, at 174 inside the second entry's fixed
    // part, and at 213, one byte short of its name's end.
    const std::string whole = ParBuilder(2).Entry(u"a", zero).Entry(u"bb", zero).Bytes();
    const std::string path = dir.Path("set.par");
    const struct {
        const char* what;
        std::string bytes;
        std::size_t rows;
        std::string told; // empty: nothing to tell
    } cases[] = {
        {"whole file", whole, 2, ""},
        {"header cut", whole.substr(0, 60), 0, path + " ends early, inside its header"},
        {"second entry's fixed part cut", whole.substr(0, 96 + 58 + 20), 1,
            path + " ends early: 1 of its 2 entries were read"},
        {"second entry's name cut", whole.substr(0, whole.size() - 1), 1,
            path + " ends early: 1 of its 2 entries were read"},
        {"count far beyond the file", ParBuilder(0x7FFFFFFF).Entry(u"a", zero).Bytes(), 1,
            path + " ends early: 1 of its 2147483647 entries were read"},
        {"entry size far beyond the file", ParBuilder(1).Entry(u"a", zero, 0x7FFFFFFF).Bytes(), 0,
            path + " ends early: 0 of its 1 entries were read"},
        {"negative count", ParBuilder(0xFFFFFFFF).Bytes(), 0, ""},
    };
    for (const auto& c : cases) {
        view.endsEarly.clear();
        // A file cut short is no failure to load: the mode is still MD5, even where the header
        // itself is incomplete, and the entries read whole keep their rows.
        checker.Load(dir.Write("set.par", c.bytes));
        EXPECT_EQ(checker.Items.Count(), static_cast<int>(c.rows)) << c.what;
        EXPECT_EQ(checker.Mode, DigestKind::MD5) << c.what;
        EXPECT_EQ(view.endsEarly,
            c.told.empty() ? std::vector<std::string> {} : std::vector<std::string> {c.told})
            << c.what;
    }
}

TEST_F(LoadTest, SfvAndParOfOneNameShareTheCache)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    dir.Write("a.bin", "x");
    checker.SetJobs(1, std::chrono::nanoseconds(0));
    const std::string par
        = dir.Write("set.par", ParBuilder(1).Entry(u"a.bin", ParBuilder::Md5Of("x")).Bytes());
    const std::string sfv = dir.Write("set.sfv", "a.bin 8CDC1683\r\n");
    // The first pass must read the file twice, once for each kind of checksum: after the PAR run
    // the cache knows its MD5 but not its CRC32, so the SFV run shows "File OK" and not "FAC OK".
    for (const std::string& list : {par, sfv}) {
        checker.Load(list);
        checker.Checkit();
        ASSERT_EQ(rows()[0].info, "File OK");
    }
    // Both lists lead to the same set.FAC, and the second run adds no second line for the name.
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "a.bin\r\n");
    // The second checksum must have joined the first and not replaced it, or the PAR list, loaded
    // first here, would no longer find its MD5.
    for (const std::string& list : {par, sfv}) {
        checker.Load(list);
        EXPECT_EQ(rows()[0].info, "FAC OK");
    }
}

TEST_F(LoadTest, ParHeaderFieldsAndStatusFlagsChangeNoRow)
{
    const TMD5Digest one = ParBuilder::Md5Of("1");
    // Builds the same two entries behind whatever header it is given. Their last arguments differ,
    // 0 and 1, so a status flag that mattered would already show in the first comparison's rows.
    const auto table = [&](ParBuilder builder) {
        return builder.Entry(u"a.bin", one, -1, 0).Entry(u"b.bin", TMD5Digest {}, -1, 1).Bytes();
    };
    checker.Load(dir.Write("set.par", table(ParBuilder(2))));
    const auto expected = rows();
    ASSERT_EQ(expected.size(), 2u);
    // Each value contradicts the real layout where it can. The file is 228 bytes long, so a reader
    // that followed a file list offset of 4096 would find no entries there, whereas the rows must
    // stay the same.
    const struct {
        const char* what;
        std::size_t offset;
        std::uint64_t value;
    } cases[] = {
        {"version", 8, 0x00090000},
        {"volume number", 48, 7},
        {"file list offset", 64, 4096},
        {"file list size", 72, 1},
        {"data offset", 80, 12345},
    };
    for (const auto& c : cases) {
        checker.Load(dir.Write("set.par", table(ParBuilder(2).Header(c.offset, c.value))));
        EXPECT_EQ(rows(), expected) << c.what;
    }
}

TEST_F(LoadTest, AStopDuringALoadEndsItThereWithTheRowsReadSoFar)
{
    // Lines over more than one block of the reader.
    constexpr int Lines = 20000;
    std::string sfv;
    // With 1 to 5 digits in the name, a line takes 17 to 21 bytes, about 409,000 bytes in all.
    for (int i = 0; i < Lines; ++i)
        sfv.append("f").append(std::to_string(i)).append(".bin 0000ABCD\r\n");
    const std::string sfvList = dir.Write("many.sfv", sfv);
    ParBuilder builder(200);
    for (int i = 0; i < 200; ++i) {
        std::u16string name = u"p";
        // The letters start again after 26 entries. That does no harm, as the case stops at 10
        // rows and looks only at the first, "pa".
        name.push_back(char16_t(u'a' + i % 26));
        builder.Entry(name, TMD5Digest {});
    }
    const std::string parList = dir.Write("many.par", builder.Bytes());
    std::string sum;
    for (int i = 0; i < Lines; ++i)
        sum.append("d41d8cd98f00b204e9800998ecf8427e  s").append(std::to_string(i)).append("\n");
    // A line that fits no form, told only where the load read to the end.
    const std::string sumList = dir.Write("many.md5", sum + "junk\n");
    Par2Builder set(64);
    for (int i = 0; i < 200; ++i)
        set.AddFile(std::string("q").append(std::to_string(i)), std::to_string(i));
    const std::string par2List = dir.Write("many.par2", set.Index());
    // The set's own order of its files.
    checker.Load(par2List);
    const std::string firstOfSet = checker.Items[0].Caption;
    // With an interval of zero the load yields at every chance it has, so the handler can stop it
    // at an exact row.
    checker.SetYieldInterval({});
    const struct {
        const char* what;
        std::string list, caption, firstCaption;
        int stopAt; // rows read when the stop is asked for; -1: before the rows are replaced
    } cases[] = {
        {"SFV, while its lines are counted", sfvList, "QUORVIN: many.sfv - CRC32 MODE", "", -1},
        {"SFV, after 1000 rows", sfvList, "QUORVIN: many.sfv - CRC32 MODE", "f0.bin", 1000},
        {"PAR, after 10 entries", parList, "QUORVIN: many.par - MD5 MODE", "pa", 10},
        {"checksum file, while it is read", sumList, "QUORVIN: many.md5 - MD5 MODE", "", -1},
        {"checksum file, after 1000 rows", sumList, "QUORVIN: many.md5 - MD5 MODE", "s0", 1000},
        {"PAR2 set, while it is read", par2List, "QUORVIN: many.par2 - MD5 MODE", "", -1},
        {"PAR2 set, after 10 files", par2List, "QUORVIN: many.par2 - MD5 MODE", firstOfSet, 10},
    };
    for (const auto& c : cases) {
        const int resetsBefore = view.resets;
        view.linesNotRead.clear();
        bool activeWhileLoading = true;
        // The check comes before the Stop, so it expects a load that is active and not yet
        // stopped. If the load yielded once more after the Stop, Stopped() would be true and the
        // case would fail.
        view.onMessages = [&] {
            activeWhileLoading = activeWhileLoading && checker.RunActive() && !checker.Stopped();
            // Until the reset, Items still holds the rows of the case before. Its 1000 rows would
            // satisfy a limit of 10 at once and stop the PAR load too early.
            const bool replaced = view.resets > resetsBefore;
            if (c.stopAt < 0 || (replaced && checker.Items.Count() >= c.stopAt))
                checker.Stop();
        };
        // A stopped load returns false but throws nothing.
        EXPECT_FALSE(checker.Load(c.list)) << c.what;
        const int rows = std::max(c.stopAt, 0);
        EXPECT_TRUE(activeWhileLoading) << c.what;
        EXPECT_TRUE(checker.Stopped()) << c.what;
        EXPECT_FALSE(checker.RunActive()) << c.what;
        // The caption names the new list even where the stop came before its rows, so the old
        // list's rows are gone as well.
        EXPECT_EQ(view.caption, c.caption) << c.what;
        ASSERT_EQ(checker.Items.Count(), rows) << c.what;
        if (rows > 0) {
            EXPECT_EQ(checker.Items[0].Caption, c.firstCaption) << c.what;
        }
        // None of the listed files exist, so the rows that were read are all Missing, and the
        // totals cover exactly those rows.
        EXPECT_EQ(view.totals, (std::array<int, 4> {0, 0, rows, 0})) << c.what;
        // A stop must not be taken for a damaged list: neither a short PAR file nor the junk line
        // is reported.
        EXPECT_TRUE(view.endsEarly.empty()) << c.what;
        EXPECT_TRUE(view.linesNotRead.empty()) << c.what;
        // What was read stands; a run over part of a PAR2 set tells of no repairs.
        view.onMessages = nullptr;
        checker.Checkit();
        EXPECT_TRUE(checker.Repairability.empty()) << c.what;
    }
    // The next load reads the whole list again.
    view.onMessages = nullptr;
    // Stopped() was left true by the cases above. A new load has to clear it, or it would end at
    // its first yield.
    EXPECT_TRUE(checker.Load(sfvList));
    EXPECT_EQ(checker.Items.Count(), Lines);
    EXPECT_EQ(checker.Items[Lines - 1].Caption, "f19999.bin");
}

TEST_F(LoadTest, NoRunOrSecondLoadWhileALoadIsActive)
{
    const std::string list = dir.Write("set.sfv", "a.bin 00000000\r\nb.bin 00000000\r\n");
    const std::string other = dir.Write("other.sfv", "c.bin 00000000\r\n");
    checker.SetYieldInterval({});
    int asked = 0;
    view.onMessages = [&] {
        // The nested calls are tried once, at the load's first yield; later yields leave the load
        // alone.
        if (asked++ > 0)
            return;
        // Refused with false and without a trace: the caption, the rows and the single reset
        // checked below all belong to the outer load.
        EXPECT_FALSE(checker.Load(other));
        checker.Checkit();
    };
    EXPECT_TRUE(checker.Load(list));
    EXPECT_GT(asked, 0); // the load let the front end act
    EXPECT_EQ(view.caption, "QUORVIN: set.sfv - CRC32 MODE");
    ASSERT_EQ(checker.Items.Count(), 2);
    EXPECT_EQ(checker.Items[1].Caption, "b.bin");
    EXPECT_TRUE(view.elapsed.empty()); // no run
    EXPECT_EQ(view.resets, 1);
}
