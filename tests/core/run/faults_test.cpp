// Hostile lists, files that change under a run, and a cache under faults.
#include "core/platform/openerror.h"
#include "core/run/checker.h"

#include "recordingview.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string crcOf(const std::string& bytes, RecordingView& view, const TempDir& dir)
{
    dir.Write("probe.bin", bytes);
    Checker probe(view);
    probe.Load(dir.Write("probe.sfv", "probe.bin 00000000\r\n"));
    probe.Checkit();
    fs::remove(dir.Path("probe.FAC"));
    return probe.Items[0].Actual;
}

// Deletes the file right before it is opened: it vanished after its refresh.
class VanishingChecker final : public Checker {
public:
    using Checker::Checker;

protected:
    std::unique_ptr<InputFile> OpenFile(const std::string& path) override
    {
        fs::remove(path);
        return Checker::OpenFile(path);
    }
};

class FaultTest : public ::testing::Test {
protected:
    FaultTest() { checker.SetYieldInterval({}); }

    TempDir dir;
    RecordingView view;
    Checker checker {view};
    const CheckRow& row(int i) const { return checker.Items[i]; }
};

} // namespace

TEST_F(FaultTest, FileCutShortOrGrowingWhileReadIsNeverGood)
{
    const std::string whole(100000, 'q');
    const std::string expected = crcOf(whole, view, dir);
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        const char* size;
        std::string crcOfFile;
    } cases[] = {
        {"cut short behind the read position",
            [](const std::string& p) { fs::resize_file(p, 40000); }, "40000",
            crcOf(std::string(40000, 'q'), view, dir)},
        {"cut short before the read position",
            [](const std::string& p) { fs::resize_file(p, 1000); }, "1000", ""},
        {"grown", [](const std::string& p) { std::ofstream(p, std::ios::app) << "tail"; }, "100004",
            crcOf(whole + "tail", view, dir)},
    };
    // Also where no cache records what the read saw, which leaves the run
    // no other reason to look at the file after its read.
    Checker unrecorded(view, FacCache::Unkept());
    unrecorded.SetYieldInterval({});
    for (Checker* run : {&checker, &unrecorded})
        for (const auto& c : cases) {
            const std::string path = dir.Write("f.bin", whole);
            run->Load(dir.Write("set.sfv", "f.bin " + expected + "\r\n"));
            bool changed = false;
            view.onMessages = [&] {
                if (!changed && !view.progress.empty() && view.progress.back()[2] == 32768) {
                    c.change(path);
                    changed = true;
                }
            };
            run->Checkit();
            view.onMessages = nullptr;
            const CheckRow& row = run->Items[0];
            const char* cache = run == &checker ? " (cache kept)" : " (no cache)";
            EXPECT_EQ(row.State, NotOK) << c.what << cache;
            EXPECT_EQ(row.SizeText(), c.size) << c.what << cache;
            if (!c.crcOfFile.empty()) {
                EXPECT_EQ(row.Actual, c.crcOfFile) << c.what << cache;
            }
        }
}

TEST_F(FaultTest, NamesThatAreNoRegularFileNeitherBlockNorPass)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and links to devices are POSIX things";
#else
    fs::create_directory(dir.Path("folder"));
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.Path("nowhere"), dir.Path("dangling"));
    checker.Load(dir.Write("set.sfv", "folder 00000000\r\nfifo 00000000\r\ndangling 00000000\r\n"));
    checker.Checkit();
    EXPECT_EQ(row(0).State, Missing);
    EXPECT_EQ(row(1).Actual, "Error : Cannot open file " + dir.Path("fifo"));
    EXPECT_EQ(row(2).State, Missing);
    checker.UpdateItem(1);
    EXPECT_EQ(row(1).State, NotOK);
#endif
}

TEST_F(FaultTest, FileVanishingBetweenRefreshAndOpenShowsTheOpenError)
{
    dir.Write("a.bin", "x");
    VanishingChecker vanishing(view);
    // After a row without a file the run looks at the next one before it
    // opens it (a file found by its open cannot vanish before it).
    vanishing.Load(dir.Write("set.sfv", "gone.bin 00000000\r\na.bin 00000000\r\n"));
    vanishing.Checkit();
    EXPECT_EQ(vanishing.Items[1].Actual, "Error : Cannot open file " + dir.Path("a.bin"));
    vanishing.UpdateItem(1);
    EXPECT_EQ(vanishing.Items[1].State, Missing);
}

TEST_F(FaultTest, UnwritableCacheLeavesTheRowsRight)
{
    dir.Write("a.txt", "123456789");
    fs::create_directory(dir.Path("set.FAC")); // no cache file can take its place
    const std::string list = dir.Write("set.sfv", "a.txt CBF43926\r\n");
    checker.Load(list);
    checker.Checkit();
    EXPECT_EQ(row(0).State, OK);
    EXPECT_EQ(row(0).InfoText(), "File OK");
    checker.Load(list);
    EXPECT_EQ(row(0).State, Unchecked); // nothing was remembered
    EXPECT_TRUE(fs::is_empty(dir.Path("set.FAC")));
}

// Writes the temporary file of a rewrite but never puts it in place, as a
// crash right before the rename would.
class CrashBeforeRename final : public CacheFiles {
public:
    bool ReplaceFile(const std::string& path, const std::string& bytes) override
    {
        std::ofstream(path + ".tmp-crashed", std::ios::binary) << bytes;
        return false;
    }
};

TEST(CacheFaults, CrashBeforeTheRenameLeavesTheOldCache)
{
    TempDir dir;
    const std::string path = dir.Write("set.FAC", "a\nb\n"); // not our form: a rewrite
    FacCache cache(std::make_unique<CrashBeforeRename>());
    cache.SetPath(path);
    cache.AddToFac("c");
    cache.RemoveFromFac("a");
    EXPECT_EQ(TempDir::Read(path), "a\nb\n");
    EXPECT_TRUE(cache.InFac("a"));
    EXPECT_FALSE(cache.InFac("c"));
}

TEST(CacheFaults, HugeCacheWithLongLinesAndNulLoads)
{
    TempDir dir;
    std::string bytes;
    bytes.reserve(50u << 20);
    for (int i = 0; bytes.size() < (40u << 20); ++i)
        bytes += "name" + std::to_string(i)
            + std::string(static_cast<std::size_t>(i % 7) * 100000, 'x') + "\r\n";
    bytes += "last before nul\r\n";
    bytes += std::string("\0hidden\r\n", 9);
    bytes.resize(50u << 20, 'y');
    FacCache cache;
    cache.SetPath(dir.Write("set.FAC", bytes));
    EXPECT_TRUE(cache.InFac("NAME0"));
    EXPECT_TRUE(cache.InFac("last before nul"));
    EXPECT_FALSE(cache.InFac("hidden"));
}

TEST_F(FaultTest, LongLinesAndEscapingNamesAreReadWhereTheyPoint)
{
    // "C:" is a folder's name on POSIX; on Windows a drive, which a name
    // joined behind a folder cannot reach.
#ifdef _WIN32
    const bool driveFolder = false;
#else
    const bool driveFolder = true;
#endif
    fs::create_directory(dir.Path("sub"));
    dir.Write("outside.txt", "123456789");
    if (driveFolder) {
        fs::create_directory(dir.Path("sub/C:"));
        dir.Write("sub/C:/drive.txt", "123456789");
    }
    dir.Write("sub/abs.txt", "123456789");
    const std::string longName(10u << 20, 'n');
    checker.Load(dir.Write("sub/set.sfv",
        "..\\outside.txt CBF43926\r\n"
        "C:\\drive.txt CBF43926\r\n"
        "/abs.txt CBF43926\r\n"
            + longName + " CBF43926\r\n"));
    ASSERT_EQ(checker.Items.Count(), 4);
    checker.SetJobs(1, std::chrono::nanoseconds(0)); // files written a moment ago are cached
    checker.Checkit();
    EXPECT_EQ(row(0).State, OK);
    EXPECT_EQ(row(1).State, driveFolder ? OK : Missing);
    EXPECT_EQ(row(2).State, OK); // joined to the list's folder, not the root
    EXPECT_EQ(row(3).Caption.size(), longName.size());
    EXPECT_EQ(row(3).State, Missing);
    // Nothing but the cache was written.
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Dir()))
        if (entry.is_regular_file())
            written.push_back(fs::relative(entry.path(), dir.Dir()).generic_string());
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected {"outside.txt", "sub/abs.txt", "sub/set.FAC", "sub/set.sfv"};
    if (driveFolder)
        expected.insert(expected.begin() + 1, "sub/C:/drive.txt");
    EXPECT_EQ(written, expected);
    EXPECT_EQ(TempDir::Read(dir.Path("sub/set.FAC")),
        driveFolder ? "..\\outside.txt\r\nC:\\drive.txt\r\n/abs.txt\r\n"
                    : "..\\outside.txt\r\n/abs.txt\r\n");
}

TEST_F(FaultTest, CacheThatIsNoRegularFileLeavesTheRowsRight)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and links to devices are POSIX things";
#else
    dir.Write("a.txt", "123456789");
    const std::string list = dir.Write("set.sfv", "a.txt CBF43926\r\n");
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        fs::remove(dir.Path("set.FAC"));
        if (fifo)
            ASSERT_EQ(::mkfifo(dir.Path("set.FAC").c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", dir.Path("set.FAC"));
        ::alarm(60); // a run that blocks on the cache ends the test instead of hanging it
        checker.Load(list);
        EXPECT_EQ(row(0).State, Unchecked);
        checker.Checkit();
        ::alarm(0);
        EXPECT_EQ(row(0).InfoText(), "File OK");
        checker.Load(list);
        EXPECT_EQ(row(0).State, Unchecked); // nothing was remembered
        EXPECT_EQ(fs::is_fifo(dir.Path("set.FAC")), fifo);
    }
#endif
}
