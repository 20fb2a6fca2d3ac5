// What the cache vouches for: a listed file counts as verified only while
// this program's record of it still matches.
#include "core/checker.h"
#include "core/openerror.h"
#include "core/platform/fileio.h"
#include "core/textlines.h"
#include "core/verifiedrecords.h"

#include "parbuilder.h"
#include "recordingview.h"
#include "tempdir.h"
#include "userenv.h"
#include "writetime.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Fails the open of every file while asked to.
class UnopenableChecker final : public Checker {
public:
    using Checker::Checker;
    bool failOpen = false;

protected:
    std::unique_ptr<InputFile> OpenFile(const std::string& path, const std::string& shown) override
    {
        if (failOpen)
            throw EFOpenError(shown);
        return Checker::OpenFile(path, shown);
    }
};

// Gives each test two temporary folders: dir for the checked files with their lists and cache,
// home for the records, to which the cache variable points while the test runs.
class RecordsTest : public ::testing::Test {
public: // the cases of a table change the files through the fixture
    RecordsTest()
    {
        checker.SetYieldInterval({});
        // The environment belongs to the whole process, so the old value is kept for the
        // destructor to put back.
        saved_ = GetEnv(CacheHomeVariable);
        SetEnv(CacheHomeVariable, home.Dir());
    }
    ~RecordsTest() override { SetEnv(CacheHomeVariable, saved_); }

    // The order of these members matters: checker is constructed with view and file is computed
    // from dir, so each must come after what it uses.
    TempDir dir, home;
    RecordingView view;
    UnopenableChecker checker {view};
    const std::string file = dir.Path("a.bin");

    // Writes a list naming a.bin and returns its path for Load. CBF43926 is the CRC-32 of
    // "123456789", so a list with CBF43927 contradicts the file that verifyOnce writes.
    std::string list(const std::string& crc = "CBF43926")
    {
        return dir.Write("set.sfv", "a.bin " + crc + "\r\n");
    }
    // Loads and runs; true when the file was read.
    bool run()
    {
        // Cleared first, since reports left from an earlier run would look like a read in this
        // one.
        view.progress.clear();
        checker.Checkit();
        return !view.progress.empty();
    }
    std::string cache() const { return TempDir::Read(dir.Path("set.FAC")); }
    std::string recordPath() const
    {
        // The name is derived from the full path of the cache file, so set.FAC and other.FAC have
        // separate record files.
        return home.Path(
            "quorvin/" + VerifiedRecords::FileNameFor(fileio::CanonicalPath(dir.Path("set.FAC"))));
    }
    std::vector<std::string> records() const
    {
        return textlines::SplitLines(TempDir::Read(recordPath()));
    }
    static std::int64_t modified(const std::string& path)
    {
        // Asks fileio rather than WriteTime, because the expected record text is compared with the
        // number in fileio's own units.
        fileio::FileInfo info;
        fileio::Stat(path, info);
        return info.modified;
    }
    // Verifies "123456789" once, so it is listed with its record.
    void verifyOnce()
    {
        // A failed ASSERT in here leaves only this helper; the calling test goes on.
        dir.Write("a.bin", "123456789");
        checker.Load(list());
        ASSERT_TRUE(run());
        ASSERT_EQ(checker.Items[0].InfoText(), "File OK");
        ASSERT_EQ(cache(), "a.bin\r\n");
        // One record is a line of tab-separated fields: name in capitals, size, time, CRC and MD5.
        // The last is empty here because an SFV list gives only a CRC to verify.
        ASSERT_EQ(records(),
            std::vector<std::string> {
                "A.BIN\t9\t" + std::to_string(modified(file)) + "\tCBF43926\t"});
    }

private:
    std::string saved_;
};

void shiftTime(const std::string& path, std::chrono::seconds by)
{
    SetWriteTime(path, WriteTime(path) + by.count() * WriteTimeTicksPerSecond);
}

} // namespace

TEST_F(RecordsTest, ListedFileIsTrustedOnlyWhileItsRecordMatches)
{
    // Each case changes the file or the list after a good verification, then states what the next
    // load and run must make of it.
    const struct {
        const char* what;
        std::function<void(RecordsTest&)> change;
        const char* crcInList;
        bool read; // by the next run
        const char* info; // after that run
        bool listed; // in the cache and in the records afterwards
    } cases[] = {
        {"unchanged: not read", [](RecordsTest&) {}, "CBF43926", false, "FAC OK", true},
        {"same size, new time, same bytes: read, then good",
            [](RecordsTest& t) { shiftTime(t.file, std::chrono::seconds(5)); }, "CBF43926", true,
            "File OK", true},
        {"same size, new time, other bytes: read, then bad",
            [](RecordsTest& t) {
                // Writing the file sets a new time by itself, but perhaps one within the same
                // clock tick. Setting it five seconds past the old one makes the difference
                // certain.
                const auto time = WriteTime(t.file);
                t.dir.Write("a.bin", "123456780");
                SetWriteTime(t.file, time + 5 * WriteTimeTicksPerSecond);
            },
            "CBF43926", true, "Error in file", false},
        {"new size", [](RecordsTest& t) { t.dir.Write("a.bin", "1234567890"); }, "CBF43926", true,
            "Error in file", false},
        {"cut to nothing", [](RecordsTest& t) { fs::resize_file(t.file, 0); }, "CBF43926", true,
            "Error in file", false},
        {"other checksum in the list", [](RecordsTest&) {}, "CBF43927", true, "Error in file",
            false},
        {"touched, bytes the same: read, then good",
            [](RecordsTest& t) { t.dir.Write("a.bin", "123456789"); }, "CBF43926", true, "File OK",
            true},
        {"other bytes, size and time kept: still trusted",
            [](RecordsTest& t) {
                // Puts the old time back after writing nine other bytes. Size and time then both
                // match the record, so the file is not opened and the change goes unnoticed: this
                // is the limit of what a record can tell.
                const auto time = WriteTime(t.file);
                t.dir.Write("a.bin", "xxxxxxxxx");
                SetWriteTime(t.file, time);
            },
            "CBF43926", false, "FAC OK", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cache and record must go before verifyOnce: with a matching record left from the case
        // before, the file would not be read and the helper's checks would fail. Removing a file
        // that is not there is no error.
        fs::remove(dir.Path("set.FAC"));
        fs::remove(recordPath());
        verifyOnce();
        c.change(*this);
        checker.Load(list(c.crcInList));
        // The record is compared during Load, so a trusted file shows its state before anything
        // runs, and a doubtful one waits as unchecked.
        EXPECT_EQ(checker.Items[0].InfoText(), c.read ? "Unchecked" : "FAC OK");
        EXPECT_EQ(run(), c.read);
        EXPECT_EQ(checker.Items[0].InfoText(), c.info);
        EXPECT_EQ(cache(), c.listed ? "a.bin\r\n" : "");
        if (c.listed) {
            // A fresh record of the file as it is now, in place of the old one.
            std::vector<std::string> fresh = records();
            EXPECT_EQ(fresh.back(),
                "A.BIN\t" + std::to_string(fs::file_size(file)) + "\t"
                    + std::to_string(modified(file)) + "\tCBF43926\t");
            // Loading once more shows that the new record is enough by itself: the file is not
            // read a second time.
            checker.Load(list(c.crcInList));
            EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
            EXPECT_FALSE(run());
        } else {
            EXPECT_TRUE(records().empty());
            // With its line and record gone, the bad file starts again as unchecked instead of
            // keeping a verdict.
            checker.Load(list(c.crcInList));
            EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
        }
    }
}

TEST_F(RecordsTest, StaleFileThatCannotBeReadLeavesTheCache)
{
    verifyOnce();
    // The moved time makes the record stale, which forces the checker to open the file.
    shiftTime(file, std::chrono::seconds(5));
    checker.Load(list());
    // Switched on only now, since verifyOnce needs a working open to create the line and record
    // under test.
    checker.failOpen = true;
    run();
    EXPECT_EQ(checker.Items[0].State, Unchecked); // until its next refresh
    checker.UpdateItem(0);
    EXPECT_EQ(checker.Items[0].InfoText(), "Error in file");
    EXPECT_EQ(cache(), "");
    EXPECT_TRUE(records().empty());
}

TEST_F(RecordsTest, NamesListedByAnotherProgramFollowTheOldRule)
{
    // These bytes do not match the checksum in the list, so "FAC OK" below can come only from the
    // name in the cache. With no record beside it the name alone is enough, and it matches in
    // either case of letters.
    dir.Write("a.bin", "changed after another program listed it");
    dir.Write("set.FAC", "A.BIN\r\n");
    checker.Load(list());
    EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
    EXPECT_FALSE(run());
    EXPECT_FALSE(fs::exists(recordPath()));
}

TEST_F(RecordsTest, DamagedOrUnavailableRecordsFollowTheOldRule)
{
    const struct {
        const char* what;
        std::function<void(RecordsTest&)> spoil;
    } cases[] = {
        {"damaged lines",
            [](RecordsTest& t) {
                // Opening the stream empties the good record file. Each line then breaks the
                // format in one way: missing fields, a size that is no number, a checksum in small
                // letters, one of seven digits, and an MD5 that is too short. A line taken as
                // valid would hold size 9, which the changed file no longer has, and the item
                // would show as unchecked.
                std::ofstream(t.recordPath(), std::ios::binary)
                    << "A.BIN\t9\r\nA.BIN\tnine\t1\tCBF43926\t\r\nA.BIN\t9\t1\tcbf43926\t\r\n"
                       "A.BIN\t9\t1\tCBF4392\t\r\nA.BIN\t9\t1\t\tABC\r\n";
            }},
        {"record file is a folder",
            [](RecordsTest& t) {
                // A folder under the same name cannot be opened as a record file.
                fs::remove(t.recordPath());
                fs::create_directory(t.recordPath());
            }},
        {"no cache folder", [](RecordsTest&) { UnsetEnv(CacheHomeVariable), UnsetEnv("HOME"); }},
        {"cache folder cannot be made",
            [](RecordsTest& t) { SetEnv(CacheHomeVariable, t.dir.Write("blocker", "")); }},
    };
    // One case unsets HOME, so its value is kept here and put back at the end of each round.
    const std::string savedHome = GetEnv("HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir.Path("set.FAC"));
        // Takes away either a record file or the folder that a case left in its place.
        fs::remove_all(recordPath());
        // Undoes what the previous case did to the variable; verifyOnce expects its record under
        // home.
        SetEnv(CacheHomeVariable, home.Dir());
        verifyOnce();
        c.spoil(*this);
        dir.Write("a.bin", "changed: only the record could tell");
        checker.Load(list());
        EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
        EXPECT_FALSE(run());
        // A file verified now is still listed, records or not.
        dir.Write("b.bin", "123456789");
        // The list keeps its name and so its cache file: b.bin is added after the line of a.bin,
        // which stays.
        checker.Load(dir.Write("set.sfv", "b.bin CBF43926\r\n"));
        EXPECT_TRUE(run());
        EXPECT_EQ(checker.Items[0].InfoText(), "File OK");
        EXPECT_EQ(cache(), "a.bin\r\nb.bin\r\n");
        SetEnv("HOME", savedHome);
    }
}

TEST_F(RecordsTest, MarkUncheckedDropsTheRecordWithTheLine)
{
    verifyOnce();
    // MarkUnchecked works on the selected item, here the only one.
    checker.Items.Selected = 0;
    checker.MarkUnchecked();
    EXPECT_EQ(cache(), "");
    EXPECT_TRUE(records().empty());
    // With line and record both gone the file has to be read again, which writes one new record.
    EXPECT_TRUE(run());
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(RecordsTest, SfvAndParOfOneSetKeepBothChecksumsOfOneFile)
{
    verifyOnce();
    const std::string time = std::to_string(modified(file));
    TMD5Digest digest = ParBuilder::Md5Of("123456789");
    // Has the same base name as set.sfv, so both lists share set.FAC and its record file.
    const std::string par = dir.Write("set.par", ParBuilder(1).Entry(u"a.bin", digest).Bytes());
    checker.Load(par);
    EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK"); // no MD5 recorded: size and time decide

    // Another program took the name out of the cache; verified by MD5 now,
    // the same file keeps its CRC in the record.
    dir.Write("set.FAC", "");
    checker.Load(par);
    EXPECT_TRUE(run());
    EXPECT_EQ(checker.Items[0].InfoText(), "File OK");
    EXPECT_EQ(
        records().back(), "A.BIN\t9\t" + time + "\tCBF43926\t25F9E794323B453885F5181F1B624D0B");

    // One flipped bit, 25 becoming 24 in the first byte, gives a list that disagrees with the
    // recorded MD5.
    digest[0] ^= 1;
    checker.Load(dir.Write("other.par", ParBuilder(1).Entry(u"a.bin", digest).Bytes()));
    EXPECT_EQ(checker.FacFile(), dir.Path("other.FAC"));
    dir.Write("other.FAC", "a.bin\r\n");
    // The copied record has the right name, size and time, so only its MD5 can make the item
    // unchecked.
    fs::copy_file(recordPath(),
        home.Path("quorvin/"
            + VerifiedRecords::FileNameFor(fileio::CanonicalPath(dir.Path("other.FAC")))));
    checker.Load(dir.Path("other.par"));
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked"); // expects another digest than verified
    // The same holds for the CRC: the shared record still has CBF43926, which refuses this list
    // and satisfies the next one.
    checker.Load(list("CBF43927"));
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
    checker.Load(list());
    EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
}

TEST_F(RecordsTest, FileOfAFolderOrFifoIsNeverVouchedFor)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are a POSIX thing";
#else
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    dir.Write("set.FAC", "a.bin\r\n");
    checker.Load(list());
    // A regular file listed without a record would be "FAC OK"; a FIFO under that name is not
    // accepted.
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
    run();
    checker.UpdateItem(0);
    EXPECT_EQ(checker.Items[0].InfoText(), "Error in file");
    EXPECT_EQ(cache(), "");
#endif
}
