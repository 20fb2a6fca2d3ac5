// The run with workers that read ahead: rows and cache as from the run that
// reads each file at its turn, whatever happens to the files meanwhile.
#include "core/run/checker.h"
#include "core/run/silentview.h"

#include "failingfile.h"
#include "par2builder.h"
#include "parbuilder.h"
#include "socketfile.h"
#include "tempdir.h"
#include "writetime.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A file whose closing a test can wait for.
class WatchedFile final : public InputFile {
public:
    WatchedFile(const std::string& path, std::function<void()> closed)
        : InputFile(path, path)
        , closed_(std::move(closed))
    {
    }
    ~WatchedFile() override { closed_(); }

private:
    std::function<void()> closed_;
};

// Counts the opens per file name and the closes, fails the reads of names
// that ask for it; called from the workers as well as from the run.
class CountingChecker final : public Checker {
public:
    using Checker::Checker;

    std::map<std::string, int> opens; // by file name
    std::map<std::string, int> closes;
    std::map<std::string, int> failReadsAfter;
    std::mutex mutex;

    int OpensOf(const std::string& name)
    {
        const std::lock_guard lock(mutex);
        return opens[name];
    }
    int ClosesOf(const std::string& name)
    {
        const std::lock_guard lock(mutex);
        return closes[name];
    }

protected:
    std::unique_ptr<InputFile> OpenFile(const std::string& path) override
    {
        const std::string name = fs::path(path).filename().string();
        int failAfter = -1;
        {
            const std::lock_guard lock(mutex);
            ++opens[name];
            if (const auto found = failReadsAfter.find(name); found != failReadsAfter.end())
                failAfter = found->second;
        }
        if (failAfter >= 0)
            return OpenedAs<FailingFile>(path, failAfter);
        return OpenedAs<WatchedFile>(path, [this, name] {
            const std::lock_guard lock(mutex);
            ++closes[name];
        });
    }
};

// Lets a test act when the run comes to a row, or stop the run.
class HookView final : public SilentView {
public:
    std::function<void(int)> onRowStarted;
    std::function<void(int)> onRowFinished;
    std::function<bool()> onMessages;
    std::vector<int> finished;

    void RowStarted(int index, const CheckRow&) override
    {
        if (onRowStarted)
            onRowStarted(index);
    }
    void RowFinished(int index, const CheckRow&) override
    {
        finished.push_back(index);
        if (onRowFinished)
            onRowFinished(index);
    }
    bool ProcessMessages() override { return onMessages && onMessages(); }
};

std::string pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + seed) >> 3);
    return bytes;
}

// Waits until the condition holds; a worker that never comes lets the test
// fail instead of hang.
void waitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct Outcome {
    std::vector<CheckRow> rows;
    std::string cache;
};

bool sameRows(const std::vector<CheckRow>& a, const std::vector<CheckRow>& b, std::string& why)
{
    if (a.size() != b.size()) {
        why = "row counts differ";
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fieldsOf = [](const CheckRow& r) {
            return std::vector<std::string> {r.Caption, r.Expected, r.Actual,
                std::string(r.InfoText()), r.SizeText(), std::to_string(r.State),
                std::to_string(r.Indent),
                // what the cache's record of the file will hold
                std::to_string(r.ReadVouches), std::to_string(r.ReadFingerprint)};
        };
        if (fieldsOf(a[i]) != fieldsOf(b[i])) {
            why = "row " + std::to_string(i) + " (" + a[i].Caption
                + "): " + std::string(a[i].InfoText()) + " " + a[i].Actual + " vs "
                + std::string(b[i].InfoText()) + " " + b[i].Actual;
            return false;
        }
    }
    return true;
}

class HashAheadTest : public ::testing::Test {
protected:
    TempDir dir;

    // One run over the list with the given jobs, from a fresh cache.
    Outcome run(const std::string& list, int jobs,
        std::chrono::nanoseconds settle = std::chrono::nanoseconds(0),
        const std::map<std::string, int>& failReads = {}, bool runFollowsLoad = false)
    {
        fs::remove(dir.Path("set.FAC"));
        HookView view;
        CountingChecker checker(view);
        checker.SetYieldInterval({});
        checker.SetJobs(jobs, settle);
        checker.SetRunFollowsLoad(runFollowsLoad);
        checker.failReadsAfter = failReads;
        checker.Load(dir.Path(list));
        checker.Checkit();
        return {checker.Items.Rows(), TempDir::Read(dir.Path("set.FAC"))};
    }

    // Holes read back as zeros: far more than a test would ever read. The
    // standard library's Windows side sizes files below 2 GiB only.
    void makeHuge(const std::string& name)
    {
#ifdef _WIN32
        const std::uintmax_t huge = std::uintmax_t(1) << 30;
#else
        const std::uintmax_t huge = std::uintmax_t(1) << 40;
#endif
        fs::resize_file(dir.Write(name, ""), huge);
    }
};

} // namespace

TEST_F(HashAheadTest, WorkersGiveTheRowsAndCacheOfTheOneFileRun)
{
    // More files than the workers keep ready, so the ring of results turns
    // more than once.
    constexpr int files = 300;
    std::string sfv, bad;
    for (int i = 0; i < files; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        dir.Write(name, pattern(static_cast<std::size_t>(i % 150 * 997), static_cast<unsigned>(i)));
        sfv += name + " 00000000\r\n";
    }
    // The expected CRCs come from a first run that reads each file itself.
    dir.Write("set.sfv", sfv);
    const Outcome probe = run("set.sfv", 1);
    sfv.clear();
    for (int i = 0; i < files; ++i) {
        const CheckRow& row = probe.rows[static_cast<std::size_t>(i)];
        sfv += row.Caption + " " + (i % 7 == 3 ? "00000000" : row.Actual) + "\r\n";
    }
    dir.Write("empty.bin", "");
    dir.Write("big.bin", pattern(3 << 20, 5));
    const UnopenableFile sock(dir.Path("sock"));
    sfv += "empty.bin 00000000\r\nbig.bin 12345678\r\ngone.bin 00000000\r\nsock 00000000\r\n"
           "f1.bin "
        + probe.rows[1].Actual + "\r\nf3.bin 00000000\r\nfails.bin 00000000\r\n";
    dir.Write("fails.bin", pattern(100000, 9));
    dir.Write("set.sfv", sfv);
    dir.Write("set.par",
        ParBuilder(4)
            .Entry(u"f2.bin", ParBuilder::Md5Of(pattern(2 * 997, 2)))
            .Entry(u"f3.bin", ParBuilder::Md5Of("not it"))
            .Entry(u"gone.bin", ParBuilder::Md5Of(""))
            .Entry(u"empty.bin", ParBuilder::Md5Of(""))
            .Bytes());
    const std::map<std::string, int> failReads {{"fails.bin", 1}};

    for (const char* list : {"set.sfv", "set.par"}) {
        const Outcome one = run(list, 1, {}, failReads);
        for (int jobs : {2, 3, 8})
            // Also with workers that start while the list is loaded.
            for (const bool follows : {false, true}) {
                const Outcome many = run(list, jobs, {}, failReads, follows);
                std::string why;
                EXPECT_TRUE(sameRows(one.rows, many.rows, why))
                    << list << " -j " << jobs << (follows ? " from the load: " : ": ") << why;
                EXPECT_EQ(one.cache, many.cache) << list << " -j " << jobs << " " << follows;
            }
    }
    const Outcome one = run("set.sfv", 1, {}, failReads);
    EXPECT_EQ(one.rows[files + 6].Actual.substr(0, 25), "Error : Cannot read file ");
}

TEST_F(HashAheadTest, SettledFilesAreReadOnceFreshOnesAgainAtTheirTurn)
{
    std::string sfv;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        dir.Write(name, pattern(50000, static_cast<unsigned>(i)));
        sfv += name + " 00000000\r\n";
    }
    dir.Write("set.sfv", sfv);
    for (const bool settled : {true, false}) {
        HookView view;
        CountingChecker checker(view);
        // Files written a moment ago are settled only for a zero settle time.
        checker.SetJobs(2, settled ? std::chrono::nanoseconds(0) : HashAhead::SettleTime);
        checker.Load(dir.Path("set.sfv"));
        // The run waits at its first row until the workers have read every file.
        view.onRowStarted = [&](int index) {
            if (index == 0)
                waitFor([&] {
                    for (int i = 0; i < 20; ++i)
                        if (checker.ClosesOf("f" + std::to_string(i) + ".bin") == 0)
                            return false;
                    return true;
                });
        };
        checker.Checkit();
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(checker.OpensOf("f" + std::to_string(i) + ".bin"), settled ? 1 : 2)
                << "f" << i << (settled ? " settled" : " fresh");
    }
}

TEST_F(HashAheadTest, FileChangedAfterItsReadAheadGivesTheRowOfItsNewContents)
{
    const std::string before = pattern(200000, 1);
    const std::string after = pattern(200000, 2);
    struct Case {
        const char* what;
        std::chrono::nanoseconds settle;
        std::function<void(const std::string&)> change;
        int opens; // of b.bin with workers: theirs, and the run's own when it looks for a file
    };
    const std::vector<Case> cases {
        {"grown", std::chrono::nanoseconds(0),
            [](const std::string& path) { std::ofstream(path, std::ios::app) << "tail"; }, 2},
        {"cut short", std::chrono::nanoseconds(0),
            [](const std::string& path) { fs::resize_file(path, 1000); }, 2},
        {"replaced by a file of the same size", std::chrono::nanoseconds(0),
            [&](const std::string& path) {
                dir.Write("new.bin", after);
                fs::rename(dir.Path("new.bin"), path);
            },
            2},
        {"deleted", std::chrono::nanoseconds(0), [](const std::string& path) { fs::remove(path); },
            1},
        // Same file, same size, its time put back: only its freshness tells.
        {"rewritten in place with its time put back", HashAhead::SettleTime,
            [&](const std::string& path) {
                const std::int64_t time = WriteTime(path);
                std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << after;
                SetWriteTime(path, time);
            },
            2},
    };
    for (const auto& c : cases) {
        // The same change at the same point of a run that reads each file at
        // its turn tells what the row must show: after a.bin's row, before
        // b.bin's is looked at.
        CheckRow rows[2];
        for (const int jobs : {1, 2}) {
            dir.Write("a.bin", pattern(100000, 3));
            const std::string path = dir.Write("b.bin", before);
            dir.Write("set.sfv", "a.bin 00000000\r\nb.bin 00000000\r\n");
            HookView view;
            CountingChecker checker(view);
            checker.SetJobs(jobs, c.settle);
            checker.Load(dir.Path("set.sfv"));
            // With workers, one has read b.bin by the time the run comes to it.
            view.onRowFinished = [&](int index) {
                if (index != 0)
                    return;
                if (jobs > 1)
                    waitFor([&] { return checker.ClosesOf("b.bin") > 0; });
                c.change(path);
            };
            checker.Checkit();
            rows[jobs - 1] = checker.Items[1];
            // Each pass writes the files anew, so their times differ.
            rows[jobs - 1].ReadFingerprint = 0;
            if (jobs > 1) {
                EXPECT_EQ(checker.OpensOf("b.bin"), c.opens) << c.what;
            }
        }
        std::string why;
        EXPECT_TRUE(sameRows({rows[0]}, {rows[1]}, why)) << c.what << ": " << why;
    }
}

TEST_F(HashAheadTest, StopEndsEveryWorkerAndLeavesTheCacheAsFarAsTheRunGot)
{
    dir.Write("a.bin", "123456789");
    makeHuge("huge1.bin");
    makeHuge("huge2.bin");
    dir.Write("b.bin", "123456789");
    dir.Write("set.sfv",
        "a.bin CBF43926\r\nhuge1.bin 00000000\r\nhuge2.bin 00000000\r\nb.bin CBF43926\r\n");
    HookView view;
    CountingChecker checker(view);
    checker.SetJobs(3, std::chrono::nanoseconds(0));
    checker.Load(dir.Path("set.sfv"));
    // Stop once row 0 is done and cached and the workers are well into both
    // huge files; the workers may get there before the run is past row 0.
    view.onMessages = [&] {
        return !view.finished.empty() && TempDir::Read(dir.Path("set.FAC")) == "a.bin\r\n"
            && checker.OpensOf("huge2.bin") > 0 && checker.OpensOf("b.bin") > 0;
    };
    checker.Checkit();

    EXPECT_TRUE(checker.Stopped());
    EXPECT_FALSE(checker.RunActive());
    // Every worker has let go of its file: the run waited for them.
    EXPECT_EQ(checker.ClosesOf("huge1.bin"), checker.OpensOf("huge1.bin"));
    EXPECT_EQ(checker.ClosesOf("huge2.bin"), 1);
    EXPECT_EQ(view.finished, std::vector<int> {0});
    EXPECT_EQ(checker.Items[1].Actual, "?");
    EXPECT_EQ(checker.Items[3].State, Unchecked);
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "a.bin\r\n");
}

TEST_F(HashAheadTest, WorkersALoadStartedStopAtTheNextLoad)
{
    makeHuge("huge.bin");
    dir.Write("a.bin", "123456789");
    dir.Write("first.sfv", "huge.bin 00000000\r\n");
    dir.Write("second.par", ParBuilder(1).Entry(u"a.bin", ParBuilder::Md5Of("123456789")).Bytes());
    HookView view;
    CountingChecker checker(view);
    checker.SetJobs(2, std::chrono::nanoseconds(0));
    checker.SetRunFollowsLoad(true);
    checker.Load(dir.Path("first.sfv"));
    // A worker reads before any run, and lets go of the file at the next load.
    waitFor([&] { return checker.OpensOf("huge.bin") > 0; });
    checker.Load(dir.Path("second.par"));
    EXPECT_EQ(checker.ClosesOf("huge.bin"), checker.OpensOf("huge.bin"));
    checker.Checkit();
    EXPECT_EQ(checker.Items[0].State, OK);
    EXPECT_EQ(checker.OpensOf("a.bin"), 1);
}

TEST_F(HashAheadTest, EveryKindOfListStartsItsWorkersAtTheLoadARunFollows)
{
    const std::string bytes = "123456789";
    dir.Write("a.bin", bytes);
    Par2Builder par2(64);
    par2.AddFile("a.bin", bytes);
    const struct {
        const char* list;
        std::string text;
    } cases[] = {
        {"set.sfv", "a.bin CBF43926\r\n"},
        {"set.md5", "25f9e794323b453885f5181f1b624d0b  a.bin\n"},
        {"set.par", ParBuilder(1).Entry(u"a.bin", ParBuilder::Md5Of(bytes)).Bytes()},
        {"set.par2", par2.Index()},
    };
    for (const auto& c : cases) {
        dir.Write(c.list, c.text);
        fs::remove(dir.Path("set.FAC")); // the lists share it
        HookView view;
        CountingChecker checker(view);
        checker.SetJobs(2, std::chrono::nanoseconds(0));
        checker.SetRunFollowsLoad(true);
        checker.Load(dir.Path(c.list));
        waitFor([&] { return checker.OpensOf("a.bin") > 0; });
        EXPECT_EQ(checker.OpensOf("a.bin"), 1) << c.list << ": read before the run";
        checker.Checkit();
        EXPECT_EQ(checker.Items[0].State, OK) << c.list;
        EXPECT_EQ(checker.OpensOf("a.bin"), 1) << c.list << ": the run took what was read";
    }
}
