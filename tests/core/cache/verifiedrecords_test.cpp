// What the cache vouches for: a listed file counts as verified only while
// this program's record of it still matches.
#include "core/cache/verifiedrecords.h"
#include "core/platform/fileio.h"
#include "core/platform/openerror.h"
#include "core/run/checker.h"
#include "core/text/textlines.h"

#include "crctext.h"
#include "failingfile.h"
#include "parbuilder.h"
#include "recordingview.h"
#include "recordsvouch.h"
#include "tempdir.h"
#include "userenv.h"
#include "writetime.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Calls a hook once its first block was read, or once a read first got
// nothing, at the end of the file.
class HookedFile final : public InputFile {
public:
    HookedFile(const std::string& path, std::function<void()> hook, bool atEnd)
        : InputFile(path, path)
        , hook_(std::move(hook))
        , atEnd_(atEnd)
    {
    }
    std::int64_t Read(std::uint8_t* buffer, std::int64_t count) override
    {
        const std::int64_t got = InputFile::Read(buffer, count);
        if (hook_ && (!atEnd_ || got == 0))
            std::exchange(hook_, nullptr)();
        return got;
    }

private:
    std::function<void()> hook_;
    bool atEnd_;
};

// Fails the open of every file while asked to, or changes the file while it
// is being read.
class UnopenableChecker final : public Checker {
public:
    using Checker::Checker;
    bool failOpen = false;
    std::function<void()> afterFirstRead, atFirstEnd;

protected:
    std::unique_ptr<InputFile> OpenFile(const std::string& path) override
    {
        if (failOpen)
            return nullptr;
        if (afterFirstRead)
            return OpenedAs<HookedFile>(path, afterFirstRead, false);
        if (atFirstEnd)
            return OpenedAs<HookedFile>(path, atFirstEnd, true);
        return Checker::OpenFile(path);
    }
};

// Counts the times the lock is asked for.
class CountingLocks final : public CacheFiles {
public:
    int locks = 0;

    bool Lock(
        fileio::FileLock& lock, const std::string& path, std::chrono::milliseconds wait) override
    {
        ++locks;
        return CacheFiles::Lock(lock, path, wait);
    }
};

class RecordsTest : public ::testing::Test {
public: // the cases of a table change the files through the fixture
    RecordsTest()
    {
        checker.SetYieldInterval({});
        checker.SetJobs(1, std::chrono::nanoseconds(0));
        saved_ = GetEnv(CacheHomeVariable);
        SetEnv(CacheHomeVariable, home.Dir());
    }
    ~RecordsTest() override { SetEnv(CacheHomeVariable, saved_); }

    TempDir dir, home;
    RecordingView view;
    UnopenableChecker checker {view};
    const std::string file = dir.Path("a.bin");

    std::string list(const std::string& crc = "CBF43926")
    {
        return dir.Write("set.sfv", "a.bin " + crc + "\r\n");
    }
    // Loads and runs; true when the file was read.
    bool run()
    {
        view.progress.clear();
        checker.Checkit();
        return !view.progress.empty();
    }
    std::string cache() const { return TempDir::Read(dir.Path("set.FAC")); }
    std::string recordPath(const std::string& cache = "set.FAC") const
    {
        return home.Path(
            "quorvin/" + VerifiedRecords::FileNameFor(fileio::CanonicalPath(dir.Path(cache))));
    }
    // The record lines, without the file's first line.
    std::vector<std::string> records() const
    {
        auto lines = textlines::SplitLines(TempDir::Read(recordPath()));
        if (!lines.empty() && lines.front().starts_with("quorvin records 2\t"))
            lines.erase(lines.begin());
        return lines;
    }
    // The record of a.bin as it is now, with the checksums given.
    std::string recordOfFile(const std::string& sums) const
    {
        fileio::FileInfo info;
        fileio::Stat(file, info);
        return "a.bin\t" + std::to_string(info.size) + "\t" + std::to_string(info.modified) + "\t"
            + std::to_string(info.ChangeStamp()) + "\t" + std::to_string(info.inode) + "\t" + sums;
    }
    // Verifies "123456789" once, so it is listed with its record.
    void verifyOnce()
    {
        dir.Write("a.bin", "123456789");
        checker.Load(list());
        ASSERT_TRUE(run());
        ASSERT_EQ(checker.Items[0].InfoText(), "File OK");
        ASSERT_EQ(cache(), "a.bin\r\n");
        ASSERT_EQ(records(), std::vector<std::string> {recordOfFile("0:CBF43926")});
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
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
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
            [](RecordsTest& t) { shiftTime(t.file, std::chrono::seconds(-5)); }, "CBF43926", true,
            "File OK", true},
        {"same size, new time, other bytes: read, then bad",
            [](RecordsTest& t) {
                const auto time = WriteTime(t.file);
                t.dir.Write("a.bin", "123456780");
                SetWriteTime(t.file, time - 5 * WriteTimeTicksPerSecond);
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
        {"other bytes, size and write time put back: the change time tells",
            [](RecordsTest& t) {
                const auto time = WriteTime(t.file);
                t.dir.Write("a.bin", "xxxxxxxxx");
                SetWriteTime(t.file, time);
            },
            "CBF43926", true, "Error in file", false},
        {"another file of the same size and times moved in its place",
            [](RecordsTest& t) {
                const std::string other = t.dir.Write("other.bin", "xxxxxxxxx");
                SetWriteTime(other, WriteTime(t.file));
                fs::rename(TempDir::Native(other), TempDir::Native(t.file));
            },
            "CBF43926", true, "Error in file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir.Path("set.FAC"));
        fs::remove(recordPath());
        verifyOnce();
        c.change(*this);
        checker.Load(list(c.crcInList));
        EXPECT_EQ(checker.Items[0].InfoText(), c.read ? "Unchecked" : "FAC OK");
        EXPECT_EQ(run(), c.read);
        EXPECT_EQ(checker.Items[0].InfoText(), c.info);
        EXPECT_EQ(cache(), c.listed ? "a.bin\r\n" : "");
        if (c.listed) {
            // A fresh record of the file as it is now, in place of the old one.
            EXPECT_EQ(records().back(), recordOfFile("0:CBF43926"));
            checker.Load(list(c.crcInList));
            EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
            EXPECT_FALSE(run());
        } else {
            EXPECT_TRUE(records().empty());
            checker.Load(list(c.crcInList));
            EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
        }
    }
}

TEST_F(RecordsTest, StaleFileThatCannotBeReadLeavesTheCache)
{
    verifyOnce();
    shiftTime(file, std::chrono::seconds(5));
    checker.Load(list());
    checker.failOpen = true;
    run();
    EXPECT_EQ(checker.Items[0].State, Unchecked); // until its next refresh
    checker.UpdateItem(0);
    EXPECT_EQ(checker.Items[0].InfoText(), "Error in file");
    EXPECT_EQ(cache(), "");
    EXPECT_TRUE(records().empty());
}

TEST_F(RecordsTest, CachedNameWithoutARecordThatVouchesIsReadAtItsTurn)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    // Whoever wrote the line: only our own record of the very file vouches.
    const auto damage = [](RecordsTest& t) {
        const auto time = WriteTime(t.file);
        t.dir.Write("a.bin", "12345678X");
        SetWriteTime(t.file, time);
    };
    const struct {
        const char* what;
        std::function<void(RecordsTest&)> arrange;
        bool good; // the file there holds what the list says
    } cases[] = {
        {"a cache that came with a damaged download",
            [](RecordsTest& t) {
                t.dir.Write("a.bin", "12345678X");
                t.dir.Write("set.FAC", "A.BIN\r\n");
            },
            false},
        {"a cache that came with a good download",
            [](RecordsTest& t) {
                t.dir.Write("a.bin", "123456789");
                t.dir.Write("set.FAC", "a.bin\r\n");
            },
            true},
        {"records folder cleared, then the file damaged",
            [&](RecordsTest& t) {
                t.verifyOnce();
                fs::remove_all(t.home.Path("quorvin"));
                damage(t);
            },
            false},
        {"records folder cleared, the file as it was",
            [](RecordsTest& t) {
                t.verifyOnce();
                fs::remove_all(t.home.Path("quorvin"));
            },
            true},
        {"line restored from a backup after the file was found bad",
            [&](RecordsTest& t) {
                t.verifyOnce();
                const std::string backup = t.cache();
                damage(t);
                t.checker.Load(t.list());
                t.run();
                ASSERT_EQ(t.cache(), "");
                t.dir.Write("set.FAC", backup);
            },
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir.Path("set.FAC"));
        fs::remove_all(home.Path("quorvin"));
        c.arrange(*this);
        checker.Load(list());
        EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
        EXPECT_TRUE(run());
        EXPECT_EQ(checker.Items[0].InfoText(), c.good ? "File OK" : "Error in file");
        // Read good, it gets a record and stays; read bad, it leaves.
        EXPECT_EQ(cache(), c.good ? "a.bin\r\n" : "");
        checker.Load(list());
        EXPECT_EQ(checker.Items[0].InfoText(), c.good ? "FAC OK" : "Unchecked");
    }
}

TEST_F(RecordsTest, RecordsThatCannotBeReadVouchForNothingAndUnkeptOnesListNothing)
{
    const struct {
        const char* what;
        std::function<void(RecordsTest&)> spoil;
        const char* changedFile; // the Info of a.bin, changed after it was verified
        const char* cacheAfter; // once b.bin was verified too
        bool told; // the front end heard that the cache is not kept
    } cases[] = {
        {"damaged lines",
            [](RecordsTest& t) {
                std::ofstream(t.recordPath(), std::ios::binary)
                    << "quorvin records 2\t" << t.dir.Path("set.FAC") << "\r\n"
                    << "a.bin\t9\r\na.bin\tnine\t1\t1\t1\t0:CBF43926\r\n"
                       "a.bin\t9\t1\t1\t1\t0:cbf43926\r\na.bin\t9\t1\t1\t1\t\r\n";
            },
            "Error in file", "b.bin\r\n", false},
        {"records of the older format, which name no file",
            [](RecordsTest& t) {
                std::ofstream(t.recordPath(), std::ios::binary) << "A.BIN\t9\t1\tCBF43926\t\r\n";
            },
            "Error in file", "b.bin\r\n", false},
        {"record file is a folder",
            [](RecordsTest& t) {
                fs::remove(t.recordPath());
                fs::create_directory(t.recordPath());
            },
            "Error in file", "", false},
        // No records can be found: nothing is trusted, and nothing is written.
        {"no cache folder", [](RecordsTest&) { UnsetEnv(CacheHomeVariable), UnsetEnv("HOME"); },
            "Error in file", "a.bin\r\n", true},
        {"cache folder cannot be made",
            [](RecordsTest& t) { SetEnv(CacheHomeVariable, t.dir.Write("blocker", "")); },
            "Error in file", "a.bin\r\n", true},
    };
    const std::string savedHome = GetEnv("HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir.Path("set.FAC"));
        fs::remove_all(recordPath());
        SetEnv(CacheHomeVariable, home.Dir());
        verifyOnce();
        c.spoil(*this);
        view.cacheNotWritten.clear();
        dir.Write("a.bin", "changed: only the record could tell");
        checker.Load(list());
        run();
        checker.UpdateItem(0);
        EXPECT_EQ(checker.Items[0].InfoText(), c.changedFile);
        // A name whose record cannot be written is not listed either.
        dir.Write("b.bin", "123456789");
        checker.Load(dir.Write("set.sfv", "b.bin CBF43926\r\n"));
        EXPECT_TRUE(run());
        EXPECT_EQ(checker.Items[0].InfoText(), "File OK");
        EXPECT_EQ(cache(), c.cacheAfter);
        EXPECT_EQ(!view.cacheNotWritten.empty(), c.told);
        SetEnv("HOME", savedHome);
    }
}

TEST_F(RecordsTest, MarkUncheckedDropsTheRecordWithTheLine)
{
    verifyOnce();
    checker.MarkUnchecked(0);
    EXPECT_EQ(cache(), "");
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(run());
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(RecordsTest, SfvAndParOfOneSetKeepBothChecksumsOfOneFile)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    verifyOnce();
    TMD5Digest digest = ParBuilder::Md5Of("123456789");
    const std::string par = dir.Write("set.par", ParBuilder(1).Entry(u"a.bin", digest).Bytes());
    // The record holds no MD5: the file is read, and the same file keeps
    // its CRC in the record.
    checker.Load(par);
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
    EXPECT_TRUE(run());
    EXPECT_EQ(checker.Items[0].InfoText(), "File OK");
    EXPECT_EQ(records().back(), recordOfFile("0:CBF43926,1:25F9E794323B453885F5181F1B624D0B"));
    checker.Load(par);
    EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
    checker.Load(list());
    EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");

    digest[0] ^= 1;
    checker.Load(dir.Write("other.par", ParBuilder(1).Entry(u"a.bin", digest).Bytes()));
    EXPECT_EQ(checker.FacFile(), dir.Path("other.FAC"));
    dir.Write("other.FAC", "a.bin\r\n");
    fs::copy_file(recordPath(),
        home.Path("quorvin/"
            + VerifiedRecords::FileNameFor(fileio::CanonicalPath(dir.Path("other.FAC")))));
    checker.Load(dir.Path("other.par"));
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked"); // expects another digest than verified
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
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
    run();
    checker.UpdateItem(0);
    EXPECT_EQ(checker.Items[0].InfoText(), "Error in file");
    EXPECT_EQ(cache(), "");
#endif
}

TEST_F(RecordsTest, MovedSetKeepsItsRecordsWhileACopyIsReadAgain)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    fs::create_directory(dir.Path("one"));
    dir.Write("one/a.bin", "123456789");
    checker.Load(dir.Write("one/set.sfv", "a.bin CBF43926\r\n"));
    ASSERT_TRUE(run());
    fs::rename(dir.Path("one"), dir.Path("two"));
    const std::string moved = dir.Path("two/a.bin");

    // Moved: the very same file, found by the list's records.
    checker.Load(dir.Path("two/set.sfv"));
    EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
    EXPECT_FALSE(run());

    // A copy is another file, even with the same bytes and times.
    fs::copy(dir.Path("two"), dir.Path("three"), fs::copy_options::recursive);
    SetWriteTime(dir.Path("three/a.bin"), WriteTime(moved));
    checker.Load(dir.Path("three/set.sfv"));
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
    EXPECT_TRUE(run());
    EXPECT_EQ(checker.Items[0].InfoText(), "File OK");

    // A byte changed in the moved set, its write time put back.
    const auto time = WriteTime(moved);
    dir.Write("two/a.bin", "123456780");
    SetWriteTime(moved, time);
    checker.Load(dir.Path("two/set.sfv"));
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
    EXPECT_TRUE(run());
    EXPECT_EQ(checker.Items[0].InfoText(), "Error in file");
}

TEST_F(RecordsTest, FileChangedShortlyBeforeItsReadIsNeitherCachedNorRecorded)
{
    // On a file system that keeps whole seconds, a change right after the
    // read could leave the very times a record would hold; other programs
    // trust every line of the cache.
    dir.Write("a.bin", "123456789");
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        checker.SetJobs(jobs, HashAhead::SettleTime);
        checker.Load(list());
        ASSERT_TRUE(run());
        EXPECT_EQ(checker.Items[0].InfoText(), "File OK");
        EXPECT_FALSE(fs::exists(dir.Path("set.FAC")));
        EXPECT_TRUE(records().empty());
        // Nor does the row's verdict hold for the next run.
        EXPECT_TRUE(run());
        checker.Load(list());
        EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
    }
}

TEST_F(RecordsTest, FileChangedWhileItIsReadIsReadAgainWhateverTheJobs)
{
    // Changed in the part already read, its write time put back: the bytes
    // read first are good, the file is not.
    const std::string bytes(100000, 'q');
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        dir.Write("a.bin", bytes);
        checker.SetJobs(jobs, std::chrono::nanoseconds(0));
        checker.Load(list(CrcText(bytes)));
        checker.afterFirstRead = [&] {
            checker.afterFirstRead = nullptr; // once
            const auto time = WriteTime(file);
            std::fstream(TempDir::Native(file), std::ios::in | std::ios::out | std::ios::binary)
                .put('x');
            SetWriteTime(file, time);
        };
        ASSERT_TRUE(run());
        EXPECT_EQ(checker.Items[0].InfoText(), "Error in file");
        EXPECT_EQ(checker.Items[0].Actual, CrcText("x" + bytes.substr(1)));
    }
}

TEST_F(RecordsTest, FileThatGrowsAtTheEndOfItsReadIsReadAgainNotCalledUnreadable)
{
    // Whole blocks: the read after the last one gets nothing, and the file
    // grows before it is looked at.
    const std::string bytes(Checker::BlockSize, 'g');
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        dir.Write("a.bin", bytes);
        checker.SetJobs(jobs, std::chrono::nanoseconds(0));
        checker.Load(list(CrcText(bytes + "more")));
        checker.atFirstEnd = [&] {
            checker.atFirstEnd = nullptr; // once
            std::ofstream(TempDir::Native(file), std::ios::app | std::ios::binary) << "more";
        };
        ASSERT_TRUE(run());
        EXPECT_EQ(checker.Items[0].InfoText(), "File OK");
    }
}

TEST_F(RecordsTest, RecordVouchesForItsOwnNameNotForOneOfAnotherCase)
{
#ifdef _WIN32
    GTEST_SKIP() << "two names that differ only in case are one file on Windows";
#else
    verifyOnce();
    const std::string other = dir.Write("A.bin", "12345678X");
    SetWriteTime(other, WriteTime(file));
    // The cache lists "a.bin", which matches "A.bin" ignoring case.
    checker.Load(dir.Write("set.sfv", "A.bin CBF43926\r\n"));
    EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
    EXPECT_TRUE(run());
    EXPECT_EQ(checker.Items[0].InfoText(), "Error in file");
#endif
}

TEST_F(RecordsTest, LockHeldElsewhereIsWaitedForOnceThenNothingIsTrustedOrWritten)
{
    verifyOnce();
    std::string lines = "a.bin CBF43926\r\n";
    for (int i = 0; i < 20; ++i) {
        dir.Write("f" + std::to_string(i) + ".bin", "123456789");
        lines += "f" + std::to_string(i) + ".bin CBF43926\r\n";
    }
    const std::string listPath = dir.Write("set.sfv", lines);
    const std::string before = TempDir::Read(recordPath());
    fileio::FileLock stuck; // as if held by a stopped process
    const std::string lockPath = recordPath().substr(0, recordPath().size() - 3) + "lock";
    ASSERT_TRUE(stuck.Acquire(lockPath, std::chrono::seconds(1)));

    auto counting = std::make_unique<CountingLocks>();
    const CountingLocks& files = *counting;
    auto otherCache = std::make_unique<FacCache>(std::move(counting));
    otherCache->SetLockWait(std::chrono::milliseconds(50));
    RecordingView otherView;
    Checker other(otherView, std::move(otherCache));
    other.SetYieldInterval({});
    other.SetJobs(1, std::chrono::nanoseconds(0));
    other.Load(listPath);
    EXPECT_EQ(other.Items[0].InfoText(), "Unchecked");
    other.Checkit();
    for (int i = 0; i < other.Items.Count(); ++i)
        EXPECT_EQ(other.Items[i].InfoText(), "File OK") << i;
    EXPECT_EQ(files.locks, 1);
    EXPECT_EQ(this->cache(), "a.bin\r\n");
    EXPECT_EQ(TempDir::Read(recordPath()), before);
    ASSERT_EQ(otherView.cacheNotWritten.size(), 1u);
    EXPECT_NE(otherView.cacheNotWritten[0].find("set.FAC is left as it is"), std::string::npos);
}

TEST_F(RecordsTest, StartReadsAgainARowShownGoodWhoseFileChangedSince)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    verifyOnce();
    const auto time = WriteTime(file);
    dir.Write("a.bin", "12345678X");
    SetWriteTime(file, time);
    // Another run, as the command line's, finds it bad meanwhile.
    RecordingView otherView;
    Checker other(otherView);
    other.SetJobs(1, std::chrono::nanoseconds(0));
    other.Load(list());
    other.Checkit();
    ASSERT_EQ(other.Items[0].InfoText(), "Error in file");
    ASSERT_EQ(cache(), "");

    // Start without a load: the row's earlier verdict was of another file.
    EXPECT_TRUE(run());
    EXPECT_EQ(checker.Items[0].InfoText(), "Error in file");
    EXPECT_EQ(cache(), "");

    // Put right: read once more, then vouched for by its new record.
    dir.Write("a.bin", "123456789");
    EXPECT_TRUE(run());
    EXPECT_EQ(checker.Items[0].InfoText(), "File OK");
    EXPECT_EQ(cache(), "a.bin\r\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
}

TEST_F(RecordsTest, RecordKeepsAChecksumPerKindAndLength)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    // BLAKE2b of 256 and of 512 bits are two checksums of one kind.
    const std::string b256 = "16e0bf1f85594a11e75030981c0b670370b3ad83a43f49ae58a2fd6f6513cde9";
    const std::string b512 = "f5ab8bafa6f2f72b431188ac38ae2de7bb618fb3d38b6cbf639defcdd5e10a86"
                             "b22fccff571da37e42b23b80b657ee4d936478f582280a87d6dbb1da73f5c47d";
    dir.Write("a.bin", "123456789");
    const std::string sums = dir.Write(
        "set.b2", "BLAKE2b-256 (a.bin) = " + b256 + "\nBLAKE2b (a.bin) = " + b512 + "\n");
    checker.Load(sums);
    ASSERT_EQ(checker.Items.Count(), 2);
    EXPECT_TRUE(run());
    EXPECT_EQ(checker.Items[0].InfoText(), "File OK");
    EXPECT_EQ(checker.Items[1].InfoText(), "File OK");
    std::string upper256 = b256, upper512 = b512;
    for (std::string* hex : {&upper256, &upper512})
        for (char& c : *hex)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(records().back(), recordOfFile("7:" + upper256 + ",7:" + upper512));
    checker.Load(sums);
    EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
    EXPECT_EQ(checker.Items[1].InfoText(), "FAC OK");
    EXPECT_FALSE(run());
}

TEST_F(RecordsTest, NameFoundUnderAnotherSpellingIsVouchedForOnlyByItsOwnRecord)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows finds these spellings itself";
#else
    // The lookup finds the file as Windows would; the cache matches names by
    // "a" to "z" alone, and no line vouches without a record of the file found.
    const struct {
        const char* what;
        const char* onDisk;
        const char* listed;
    } cases[] = {
        {"case beyond A to Z", "\xC3\xA9.bin", "\xC3\x89.bin"},
        {"a trailing dot", "e.bin", "e.bin."},
        {"a trailing blank", "e.bin", "e.bin "},
        {"Windows-1252", "\xC3\xA9.bin", "\xE9.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir.Dir()))
            fs::remove(entry.path());
        fs::remove_all(home.Path("quorvin"));
        const std::string onDisk = dir.Write(c.onDisk, "12345678X");
        const std::string listPath = dir.Write("set.sfv", std::string(c.listed) + " CBF43926\r\n");
        dir.Write("set.FAC", std::string(c.listed) + "\r\n" + c.onDisk + "\r\n");
        checker.Load(listPath);
        EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
        EXPECT_TRUE(run());
        EXPECT_EQ(checker.Items[0].InfoText(), "Error in file");

        dir.Write(c.onDisk, "123456789");
        checker.Load(listPath);
        EXPECT_TRUE(run());
        EXPECT_EQ(checker.Items[0].InfoText(), "File OK");
        checker.Load(listPath);
        EXPECT_EQ(checker.Items[0].InfoText(), "FAC OK");
        // Another file put in its place under the spelling on disk.
        const auto time = WriteTime(onDisk);
        fs::remove(onDisk);
        dir.Write(c.onDisk, "12345678X");
        SetWriteTime(onDisk, time);
        checker.Load(listPath);
        EXPECT_EQ(checker.Items[0].InfoText(), "Unchecked");
    }
#endif
}
