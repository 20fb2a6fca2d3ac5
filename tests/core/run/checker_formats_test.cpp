// Checksum files of the md5sum family and PAR2 sets, from load to the end
// of a run; SFV lists read as before whatever their names.
#include "core/run/checker.h"

#include "crctext.h"
#include "par2builder.h"
#include "recordsvouch.h"
#include "runfixture.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Digests of "hello", as sha*sum, md5sum and b2sum give them.
const std::string kMd5 = "5D41402ABC4B2A76B9719D911017C592";
const std::string kSha1 = "AAF4C61DDCC5E8A2DABEDE0F3B482CD9AEA9434D";
const std::string kSha224 = "EA09AE9CC6768C50FCEE903ED054556E5BFC8347907F12598AA24193";
const std::string kSha256 = "2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824";
const std::string kSha384 = "59E1748777448C69DE6B800D7A33BBFB9FF1B463E44354C3553BCDB9C666FA90125A3C"
                            "79F90397BDF5F6A13DE828684F";
const std::string kSha512 = "9B71D224BD62F3785D96D46AD3EA3D73319BFBC2890CAADAE2DFF72519673CA72323C3"
                            "D99BA5C11D7C7ACC6E14B8C5DA0C4663475C2E5C3ADEF46F73BCDEC043";
const std::string kBlake2b
    = "E4CFA39A3D37BE31C59609E807970799CAA68A19BFAA15135F165085E01D41A65BA1E1"
      "B146AEB6BD0092B49EAC214C103CCFA3A365954BBBE52F74A2B3620C94";
// Not the start of the 512-bit digest: BLAKE2b takes the digest length into the hash, so each
// length has a value of its own.
const std::string kBlake2b256 = "324DCF027DD4A30A932C441F365A25E86B173DEFA4B8E58948253471B81B72CF";

// The coreutils tools write digests in lower case, so lists in their form are built with this. The
// cast to unsigned char is needed because tolower is undefined for a negative char.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A copy of what a row shows, so that the rows of one load can be compared with those of a later
// one after the checker has replaced them. The defaulted comparison takes in any field added here.
struct Shown {
    std::string caption, expected, info;
    RowState state;
    DigestKind kind;
    bool operator==(const Shown&) const = default;
};
// Lets a failed comparison print the rows in readable form instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << "[" << s.caption << "|" << s.expected << "|" << s.info << "|" << s.state << "|"
               << static_cast<int>(s.kind) << "]";
}

class FormatsTest : public RunFixture {
protected:
    std::vector<Shown> rows() const
    {
        std::vector<Shown> shown;
        for (const auto& row : checker.Items.Rows())
            shown.push_back(
                {row.Caption, row.Expected, std::string(row.InfoText()), row.State, row.Kind});
        return shown;
    }
    // From the first " - " to the end of the caption, such as " - MD5 MODE". A caption without it
    // makes substr throw, which fails the test.
    std::string mode() const { return view.caption.substr(view.caption.find(" - ")); }
};

} // namespace

TEST_F(FormatsTest, LoadTellsTheFormatBySignatureExtensionOrFirstLines)
{
    Par2Builder par2(64);
    par2.AddFile("a", "hello");
    const struct {
        const char* what;
        const char* name;
        std::string text;
        std::string mode;
        // One kind for each row expected, in row order; empty where the file is recognised but
        // gives no rows.
        std::vector<DigestKind> kinds;
    } cases[] = {
        {"GNU form, no kind in the name", "list.txt", lower(kMd5) + "  a\n", " - MD5 MODE",
            {DigestKind::MD5}},
        {"GNU form, kind from the name", "SHA256SUMS", lower(kSha256) + " *a\n", " - SHA256 MODE",
            {DigestKind::SHA256}},
        {"GNU form behind an SFV comment", "list", "; made today\n" + lower(kSha1) + "  a\n",
            " - SHA1 MODE", {DigestKind::SHA1}},
        {"BSD form, one kind", "list", "SHA512 (a) = " + kSha512 + "\n", " - SHA512 MODE",
            {DigestKind::SHA512}},
        {"BSD form, kinds mixed", "list",
            "SHA224 (a) = " + kSha224 + "\nSHA384 (a) = " + kSha384 + "\n", " - MIXED MODE",
            {DigestKind::SHA224, DigestKind::SHA384}},
        {"BLAKE2b", "list", "BLAKE2b (a) = " + kBlake2b + "\n", " - BLAKE2B MODE",
            {DigestKind::BLAKE2b}},
        {"BLAKE2b of 256 bits", "b2sums.txt", lower(kBlake2b256) + "  a\n", " - BLAKE2B-256 MODE",
            {DigestKind::BLAKE2b}},
        {"BLAKE2b of two lengths", "list",
            "BLAKE2b (a) = " + kBlake2b + "\nBLAKE2b-256 (a) = " + kBlake2b256 + "\n",
            " - MIXED MODE", {DigestKind::BLAKE2b, DigestKind::BLAKE2b}},
        {"a checksum file of no readable line, named so", "x.sha384", "nothing\n", " - SHA384 MODE",
            {}},
        {"GNU form in a list named .sfv is SFV", "list.SFV", lower(kMd5) + "  a\n", " - CRC32 MODE",
            {DigestKind::CRC32}},
        {"SFV lines elsewhere", "list.txt", "a 12345678\n", " - CRC32 MODE", {DigestKind::CRC32}},
        {"a PAR2 set", "set.par2", par2.Index(), " - MD5 MODE", {DigestKind::MD5}},
        {"a PAR2 set whatever its name", "set.sfv", par2.Index(), " - MD5 MODE", {DigestKind::MD5}},
        {"a PAR file", "set.txt", "PAR" + std::string(200, '\0'), " - MD5 MODE", {}},
    };
    // The format each case is read as, in the cases' order.
    using F = ListKind;
    // Matched to the cases by position alone. The assertion below catches a missing entry but not
    // a wrong order, so a case put in the middle needs its format at the same place.
    const ListKind formats[] = {F::Sums, F::Sums, F::Sums, F::Sums, F::Sums, F::Sums, F::Sums,
        F::Sums, F::Sums, F::Sfv, F::Sfv, F::Par2, F::Par2, F::Par};
    static_assert(std::size(formats) == std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // One checker loads all the cases in turn, so each load must also replace the format, rows
        // and caption the case before left behind.
        checker.Load(dir.Write(c.name, c.text));
        EXPECT_EQ(checker.Format, formats[i]) << c.what;
        EXPECT_EQ(mode(), c.mode) << c.what;
        std::vector<DigestKind> kinds;
        for (const auto& row : checker.Items.Rows())
            kinds.push_back(row.Kind);
        EXPECT_EQ(kinds, c.kinds) << c.what;
        // With rows, Mode is the kind of the first, even in a mixed list: SHA224 followed by
        // SHA384 gives SHA224. Without rows, the value is compared with itself and nothing is
        // tested.
        EXPECT_EQ(checker.Mode, c.kinds.empty() ? checker.Mode : c.kinds[0]) << c.what;
    }
}

TEST_F(FormatsTest, SfvListsReadTheSameUnderAnyName)
{
    // Some lines come close to another format without fitting it: "MD5 (a) = 12345678" has the BSD
    // shape but 8 digits where an MD5 has 32. The byte order mark is a literal of its own because
    // the following "a" would otherwise be read as part of the hex escape.
    const std::string lists[] = {
        "a.bin 0a1b2c3d\r\nname with blanks.bin 00000000\r\n",
        "; comment\n\nx12345678\nabc\n   \n;c 33333333\n",
        "a.bin\t0a1b2c3d \r\n" + lower(kMd5) + " 12345678\n",
        "MD5 (a) = 12345678\r\n" + lower(kMd5) + "\n",
        "\xEF\xBB\xBF"
        "a 11111111\n",
    };
    for (const auto& text : lists) {
        checker.Load(dir.Write("list.sfv", text));
        // The reading under the .sfv name is the yardstick for the other names. It must hold rows,
        // or two empty results would pass as equal.
        const auto asSfv = rows();
        ASSERT_FALSE(asSfv.empty()) << text;
        for (const char* name : {"list.txt", "list", "list.md"}) {
            checker.Load(dir.Write(name, text));
            EXPECT_EQ(rows(), asSfv) << name << ": " << text;
            EXPECT_EQ(mode(), " - CRC32 MODE") << name << ": " << text;
        }
    }
}

TEST_F(FormatsTest, LinesThatFitNoFormAreToldOnceAfterTheLoad)
{
    checker.Load(dir.Write("x.md5", "# made today\n\n" + lower(kMd5) + "  a\n;x\nnot a line\n"));
    EXPECT_EQ(checker.Items.Count(), 1);
    // The list has five lines. One becomes the row, and of the other four two are counted as
    // fitting no form.
    EXPECT_EQ(view.linesNotRead, std::vector<int> {2});
    checker.Load(dir.Write("y.md5", lower(kMd5) + "  a\n"));
    checker.Load(dir.Write("list.sfv", "nothing\n"));
    // The view keeps one entry for each time it is told, so an unchanged vector shows that neither
    // load added one: the first had no odd line, and the second is an SFV list.
    EXPECT_EQ(view.linesNotRead, std::vector<int> {2}) << "told only of lines that fit no form";
    checker.Load(dir.Write("z.sha256", "what\nelse\n"));
    EXPECT_EQ(checker.Items.Count(), 0);
    // A list without a single readable line is told of as well, with both its lines counted.
    EXPECT_EQ(view.linesNotRead, (std::vector<int> {2, 2}));
}

TEST_F(FormatsTest, ChecksumFileRowsAreCheckedByTheirOwnKindAndCached)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    for (const char* name : {"md5", "sha1", "sha224", "sha256", "sha384", "sha512", "b2", "b2-256"})
        dir.Write(name, "hello");
    // As long as "hello" and different in one letter, so only the digest can tell.
    dir.Write("bad", "hellO");
    // The SHA256 line of the good file is in lower case and the other digests in upper case, so
    // both spellings have to match.
    const std::string list = dir.Write("set.txt",
        "MD5 (md5) = " + kMd5 + "\nSHA1 (sha1) = " + kSha1 + "\nSHA224 (sha224) = " + kSha224
            + "\nSHA256 (sha256) = " + lower(kSha256) + "\nSHA384 (sha384) = " + kSha384
            + "\nSHA512 (sha512) = " + kSha512 + "\nBLAKE2b (b2) = " + kBlake2b
            + "\nBLAKE2b-256 (b2-256) = " + kBlake2b256 + "\nSHA256 (bad) = " + kSha256
            + "\nSHA1 (gone) = " + kSha1 + "\n");
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        // Otherwise the second round would find the records of the first, and its rows would read
        // "FAC OK" instead of "File OK". In the first round there is nothing to remove, which is
        // no error.
        std::filesystem::remove(TempDir::Native(dir.Path("set.FAC")));
        checker.SetJobs(jobs, std::chrono::nanoseconds(0));
        checker.Load(list);
        checker.Checkit();
        const auto shown = rows();
        ASSERT_EQ(shown.size(), 10u);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(shown[i].info, "File OK") << shown[i];
        EXPECT_EQ(shown[8].info, "Error in file");
        // The bad row keeps the digest actually computed: another value than the listed one, but
        // of the same length.
        EXPECT_NE(checker.Items[8].Actual, kSha256);
        EXPECT_EQ(checker.Items[8].Actual.size(), kSha256.size());
        EXPECT_EQ(shown[9].info, "File Not Found");
        EXPECT_EQ(view.totals, (std::array<int, 4> {8, 1, 1, 0}));
        // Records hold each row's own kind: the next load finds them good.
        checker.Load(list);
        // There is no Checkit after this load, so "FAC OK" comes from the records alone.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(rows()[i].info, "FAC OK") << rows()[i];
    }
}

TEST_F(FormatsTest, Par2RowsFollowTheMainPacketAndARunTellsWhatTheRecoverySlicesRepair)
{
    // No two slices alike: a slice's bytes found elsewhere stand in for it.
    std::string one(256, '1'), two(100, '2');
    const std::string three(64, '3');
    // The bytes rise from 0 to 255 here and fall from 255 below, so no slice of one file equals a
    // slice of the other.
    for (std::size_t i = 0; i < one.size(); ++i)
        one[i] = static_cast<char>(i);
    for (std::size_t i = 0; i < two.size(); ++i)
        two[i] = static_cast<char>(255 - i);
    Par2Builder set(64);
    // At 64 bytes a slice, "one" has 4 slices and "sub/two" has 2, the second with 36 bytes of
    // content and the rest padding. The false keeps "three" out of the recovery set, so its slice
    // never counts among those damaged or missing.
    set.AddFile("one", one).AddFile("sub/two", two).AddFile("three", three, false);
    // Exponents 0 and 1 give the two recovery slices that every verdict below counts.
    const std::string index = dir.Write("set.par2", set.Index({0, 1}));
    std::filesystem::create_directory(TempDir::Native(dir.Path("sub")));
    const auto write = [&](const std::string& o, const std::string& t, const std::string& th) {
        dir.Write("one", o);
        dir.Write("sub/two", t);
        dir.Write("three", th);
    };
    std::string oneDamaged = one;
    oneDamaged[70] = 'x'; // the second of four slices
    std::string twoDamaged = two;
    twoDamaged[99] = 'x'; // the last, padded slice
    // The lines expected follow from the slice size. A file cut to 150 bytes keeps two whole
    // slices, 128 bytes, and 22 bytes of the third, so 2 of 4 are intact. When both files are
    // damaged, "sub/two" comes before "one" although it was added after it.
    const struct {
        const char* what;
        std::string one, two, three;
        std::vector<std::string> lines;
    } cases[] = {
        {"intact", one, two, three,
            {"0 slices damaged or missing, 2 recovery slices available: repairable"}},
        {"a slice damaged", oneDamaged, two, three,
            {"one: 3 of 4 slices intact",
                "1 slice damaged or missing, 2 recovery slices available: repairable"}},
        {"the last, padded slice damaged", one, twoDamaged, three,
            {"sub/two: 1 of 2 slices intact",
                "1 slice damaged or missing, 2 recovery slices available: repairable"}},
        {"longer than listed: slices intact, file bad", one + "tail", two, three,
            {"one: 4 of 4 slices intact",
                "0 slices damaged or missing, 2 recovery slices available: repairable"}},
        {"cut short in its third slice", one.substr(0, 150), two, three,
            {"one: 2 of 4 slices intact",
                "2 slices damaged or missing, 2 recovery slices available: repairable"}},
        {"two files damaged, as many slices as can be repaired", oneDamaged, twoDamaged, three,
            {"sub/two: 1 of 2 slices intact", "one: 3 of 4 slices intact",
                "2 slices damaged or missing, 2 recovery slices available: repairable"}},
        {"a file outside the recovery set cannot be repaired", one, two, "x" + three,
            {"three: 0 of 1 slice intact",
                "0 slices damaged or missing, 2 recovery slices available: not repairable: 1 "
                "file outside the recovery set is damaged or missing"}},
    };
    for (const auto& c : cases) {
        // All three files are written for each case, so damage from the case before does not carry
        // over.
        write(c.one, c.two, c.three);
        checker.Load(index);
        // The load has to empty the verdict of the previous run; a new one comes only with
        // Checkit.
        EXPECT_TRUE(view.repairability.empty()) << c.what;
        EXPECT_EQ(mode(), " - MD5 MODE") << c.what;
        checker.Checkit();
        EXPECT_EQ(view.repairability, c.lines) << c.what;
        EXPECT_EQ(checker.Repairability, c.lines) << c.what;
        // A row is judged by the whole file, not by its slices: with "tail" appended, all four
        // slices of "one" are intact and the row is still an error.
        for (const auto& row : checker.Items.Rows())
            EXPECT_EQ(row.InfoText(),
                row.Caption == "one" && c.one != one             ? "Error in file"
                    : row.Caption == "sub/two" && c.two != two   ? "Error in file"
                    : row.Caption == "three" && c.three != three ? "Error in file"
                                                                 : "File OK")
                << c.what << ": " << row.Caption;
    }
    // Missing files lose all their slices; one recovery slice short.
    write(oneDamaged, two, three);
    std::filesystem::remove(TempDir::Native(dir.Path("sub/two")));
    checker.Load(index);
    checker.Checkit();
    // The missing file loses both its slices and the damaged one loses one: 3 against 2 recovery
    // slices, so 1 more is needed. The missing file gets no line of its own.
    EXPECT_EQ(view.repairability,
        (std::vector<std::string> {"one: 3 of 4 slices intact",
            "3 slices damaged or missing, 2 recovery slices available: not repairable: 1 more "
            "needed"}));
}

TEST_F(FormatsTest, Par2FilesOfAnotherLengthAreBadWithoutBeingRead)
{
    Par2Builder set(64);
    set.AddFile("one", "hello");
    const std::string index = dir.Write("set.par2", set.Index({0}));
    dir.Write("one", "hello!");
    for (const int jobs : {1, 2}) {
        checker.SetJobs(jobs, std::chrono::nanoseconds(0));
        // Set again in each round, so that both the run with one job and the run with two would
        // fail on a read.
        checker.failReadAfter = 0; // a read would show as a read error
        checker.Load(index);
        checker.Checkit();
        EXPECT_EQ(rows()[0].info, "Error in file") << jobs;
        // The two lengths stand where a digest would, since none was computed.
        EXPECT_EQ(checker.Items[0].Actual, "Error : Size 6, listed 5") << jobs;
        EXPECT_EQ(checker.Items[0].SizeText(), "6") << jobs;
    }
}

TEST_F(FormatsTest, Par2SetsReadInPartSaySo)
{
    Par2Builder set(64);
    set.AddFile("one", "hello").AddFile("two", "world");
    // The main packet names two files but only the first is described, so one row is shown and the
    // other file is reported as a count.
    checker.Load(dir.Write("set.par2", set.Main() + set.Description(0)));
    EXPECT_EQ(checker.Items.Count(), 1);
    EXPECT_EQ(view.endsEarly,
        std::vector<std::string> {
            dir.Path("set.par2") + ": 1 file of 2 in its set has no intact description"});
    // The reverse case: both descriptions are intact, but without the main packet nothing says
    // which files belong to the set, so there are no rows.
    checker.Load(dir.Write("set.par2", set.Description(0) + set.Description(1)));
    EXPECT_EQ(checker.Items.Count(), 0);
    EXPECT_EQ(view.endsEarly.back(),
        dir.Path("set.par2") + " holds no intact main packet: no file of its set is known");
}

TEST_F(FormatsTest, AStoppedRunTellsNothingOfRepairs)
{
    Par2Builder set(64);
    set.AddFile("one", "hello").AddFile("two", "world");
    dir.Write("one", "hello");
    dir.Write("two", "world");
    checker.Load(dir.Write("set.par2", set.Index()));
    // Stops the checker from inside the run, when the view is called for messages. Both files are
    // good, so a run left to finish would have had a verdict to tell.
    view.onMessages = [&] { checker.Stop(); };
    checker.Checkit();
    EXPECT_TRUE(checker.Repairability.empty());
    // The load accounts for one change; a verdict told by the run would have made it two.
    EXPECT_EQ(view.repairabilityChanges, 1) << "emptied by the load only";
}

TEST_F(FormatsTest, Par2SetsShareOneCacheWhicheverFileIsOpened)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    Par2Builder set(64);
    set.AddFile("one", "hello");
    dir.Write("one", "hello");
    dir.Write("Set.vol00+01.par2", set.Index({0}));
    checker.Load(dir.Write("Set.vol01+01.PAR2", set.Index({1})));
    // The volume part and the extension are both left off the cache's name, the extension in upper
    // case too, so every volume of the set leads to Set.FAC.
    EXPECT_EQ(checker.FacFile(), dir.Path("Set.FAC"));
    checker.Checkit();
    checker.Load(dir.Path("Set.vol00+01.par2"));
    EXPECT_EQ(checker.FacFile(), dir.Path("Set.FAC"));
    // The file was checked through the other volume, and this load finds the result without a run.
    EXPECT_EQ(rows()[0].info, "FAC OK");
    // A file of another name has a cache of its own.
    checker.Load(dir.Write("other", set.Index()));
    // Its content makes it a PAR2 set, but the cache is named after the file, and "other" has no
    // volume part to leave off.
    EXPECT_EQ(checker.FacFile(), dir.Path("other.FAC"));
}
