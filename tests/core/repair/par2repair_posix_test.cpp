// PAR2 sets made by the real par2 tool, damaged, checked and repaired here,
// then verified by par2 and by a check.
#include "core/repair/par2repair.h"
#include "core/run/checker.h"

#include "randombytes.h"
#include "recordingview.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// Each case writes the files, lets par2 make a set over them with make(), damages them, and calls
// check() to load the set and get the repair the checker holds. The case then runs that repair and
// compares the folder with a snapshot. The order matters: a snapshot taken before the damage says
// what a repair must restore, one taken after it says what a refused or failed repair must leave.
class Par2RepairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without the tool
        // reports a skip and not a failure.
        if (!HasTool("par2"))
            GTEST_SKIP() << "par2 is not installed";
        checker.SetYieldInterval(std::chrono::hours(1));
    }

public: // for the cases' lambdas
    TempDir dir;
    // Stands before the checker because members are constructed in the order declared and the
    // checker is given the view.
    RecordingView view;
    Checker checker {view, FacCache::Unkept()};
    // a.bin and b.bin hold no slice twice; c.bin is shorter than a slice.
    std::map<std::string, std::string> files {{"a.bin", RandomBytes(40000, 1)},
        {"b.bin", RandomBytes(20000, 2)}, {"c.bin", "small"}, {"sub/d.bin", RandomBytes(9000, 4)}};

    // With the default 4096-byte slices a.bin has 10 slices, b.bin 5, c.bin 1 and sub/d.bin 3,
    // against 6 recovery slices. The verdicts expected below count on these numbers, so a change
    // to a size or an option changes them too.
    void make(const std::string& options = "-s4096 -c6")
    {
        fs::create_directories(TempDir::Native(dir.Path("sub")));
        std::string names;
        for (const auto& [name, content] : files) {
            dir.Write(name, content);
            names += " " + ShellQuoted(name);
        }
        // The command runs inside the folder so that the set lists relative names, sub/d.bin among
        // them. The 2>&1 brings par2's error text into the output shown when the assertion fails.
        const auto made = RunShell("cd " + ShellQuoted(dir.Dir()) + " && par2 create -q -q "
            + options + " set.par2" + names + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
    }
    std::string read(const std::string& name) { return TempDir::Read(dir.Path(name)); }
    // Reads the whole file, lets the function edit the bytes in memory and writes them back, so an
    // edit may also change the length.
    void change(const std::string& name, const std::function<void(std::string&)>& how)
    {
        std::string bytes = read(name);
        how(bytes);
        dir.Write(name, bytes);
    }
    // Every name in the folder and below, with its bytes.
    std::map<std::string, std::string> snapshot()
    {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(TempDir::Native(dir.Dir()))) {
            const std::string name
                = fs::relative(entry.path(), TempDir::Native(dir.Dir())).string();
            // Folders get an entry of their own, so a comparison also notices a folder that was
            // not put back or one left behind.
            all[name] = entry.is_regular_file() ? TempDir::Read(entry.path().string()) : "<folder>";
        }
        return all;
    }
    // Loads the set afresh and searches the files as they are now. The result can be null, so
    // callers assert it before use; it stays reachable through checker.Repair().
    Par2Repair* check()
    {
        checker.SetJobs(1);
        checker.Load(dir.Path("set.par2"));
        checker.Checkit();
        return checker.Repair();
    }
    // Looks at the result in three ways: the bytes against the originals, par2's own verify by its
    // exit status, and a new check here that must find each row OK and nothing left to repair.
    void expectAllGood()
    {
        for (const auto& [name, content] : files)
            EXPECT_TRUE(read(name) == content) << name << " differs after the repair";
        const auto verified
            = RunShell("cd " + ShellQuoted(dir.Dir()) + " && par2 verify set.par2 2>&1");
        EXPECT_EQ(verified.status, 0) << verified.output;
        ASSERT_TRUE(check());
        EXPECT_EQ(checker.Items.Counted(OK), checker.Items.Count());
        EXPECT_FALSE(checker.Repair()->NeedsRepair());
    }
};

TEST_F(Par2RepairTest, DamageTheRecoverySlicesCoverIsRepairedAndTheDamagedFileKept)
{
    // The flips at 10 and 9000 fall in slices 0 and 2 of a.bin, hence 2 lost. An insertion at 5000
    // spoils slice 1 alone, as the later slices are still whole 8 bytes further on.
    const struct {
        const char* what;
        std::function<void(Par2RepairTest&)> damage;
        const char* verdict;
        std::vector<std::string> kept; // damaged files kept as NAME.1
    } cases[] = {
        {"bytes flipped in two slices",
            [](auto& t) { t.change("a.bin", [](std::string& b) { b[10] ^= 1, b[9000] ^= 1; }); },
            "2 slices damaged or missing, 6 recovery slices available: repairable", {"a.bin"}},
        {"a file missing, and its folder",
            [](auto& t) { fs::remove_all(TempDir::Native(t.dir.Path("sub"))); },
            "3 slices damaged or missing, 6 recovery slices available: repairable", {}},
        {"bytes inserted: the slices after them found moved",
            [](auto& t) { t.change("a.bin", [](std::string& b) { b.insert(5000, "inserted"); }); },
            "1 slice damaged or missing, 6 recovery slices available: repairable", {"a.bin"}},
        {"bytes removed",
            [](auto& t) { t.change("b.bin", [](std::string& b) { b.erase(100, 3); }); },
            "1 slice damaged or missing, 6 recovery slices available: repairable", {"b.bin"}},
        {"bytes inserted before a short last slice and appended after it: found after the "
         "slice before it",
            [](auto& t) {
                // The last slice of a.bin holds 40000 - 9 * 4096 = 3136 bytes. The insertion moves
                // it from 36864 to 36872, right where slice 8 now ends, and the appended bytes
                // follow it, so it no longer ends the file.
                t.change(
                    "a.bin", [](std::string& b) { b.insert(5000, "inserted"), b += "appended"; });
            },
            "1 slice damaged or missing, 6 recovery slices available: repairable", {"a.bin"}},
        {"bytes appended to a short last slice: cut back",
            [](auto& t) { t.change("c.bin", [](std::string& b) { b += "appended"; }); },
            "0 slices damaged or missing, 6 recovery slices available: repairable", {"c.bin"}},
        {"a file cut short and another damaged",
            [](auto& t) {
                // 30000 bytes hold slices 0 to 6 whole, up to 28672, so slices 7, 8 and 9 are
                // lost. With the first slice of sub/d.bin that makes 4.
                t.change("a.bin", [](std::string& b) { b.resize(30000); });
                t.change("sub/d.bin", [](std::string& b) { b[0] ^= 1; });
            },
            "4 slices damaged or missing, 6 recovery slices available: repairable",
            {"a.bin", "sub/d.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an empty folder: a NAME.1 kept by the case before would push the
        // next copy to another name and upset the comparison.
        fs::remove_all(TempDir::Native(dir.Dir()));
        fs::create_directories(TempDir::Native(dir.Dir()));
        make();
        // Taken before the damage, so it holds the original bytes and the sub folder. The damaged
        // bytes are added below under NAME.1, read before the repair moves them.
        auto expected = snapshot();
        c.damage(*this);
        for (const auto& name : c.kept)
            expected[name + ".1"] = read(name);
        Par2Repair* repair = check();
        ASSERT_TRUE(repair);
        // The verdict on the whole set is the last line; lines about single files may come before
        // it.
        ASSERT_EQ(checker.Repairability.back(), c.verdict);
        EXPECT_TRUE(repair->Repairable());
        ASSERT_EQ(repair->Repair({}, {}), Par2Repair::Outcome::Repaired) << repair->Error();
        EXPECT_EQ(repair->Kept().size(), c.kept.size());
        // The damaged files kept beside the rebuilt ones, nothing else left.
        EXPECT_EQ(snapshot(), expected);
        expectAllGood();
    }
}

TEST_F(Par2RepairTest, NoBackupKeepsNoCopyAndATakenBackupNameMovesOn)
{
    make();
    change("a.bin", [](std::string& b) { b[0] ^= 1; });
    // Takes the first backup name, so the copy of the damaged a.bin has to go to a.bin.2 and this
    // file must stay as it is.
    dir.Write("a.bin.1", "someone's file");
    const std::string damaged = read("a.bin");
    ASSERT_TRUE(check());
    ASSERT_EQ(checker.Repair()->Repair({}, {}), Par2Repair::Outcome::Repaired);
    EXPECT_EQ(read("a.bin.1"), "someone's file");
    EXPECT_TRUE(read("a.bin.2") == damaged);

    change("b.bin", [](std::string& b) { b[0] ^= 1; });
    const auto before = snapshot();
    ASSERT_TRUE(check());
    Par2Repair::Options options;
    options.Backup = false;
    ASSERT_EQ(checker.Repair()->Repair(options, {}), Par2Repair::Outcome::Repaired);
    auto after = snapshot();
    // An equal count shows that no backup name was added; the contents cannot be compared as a
    // whole, since b.bin is meant to change.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after["b.bin"] == files["b.bin"]);
}

TEST_F(Par2RepairTest, SmallMemoryTakesPassesAndThreadsGiveTheSameFiles)
{
    files["a.bin"] = RandomBytes(300000, 7);
    make("-s65536 -c8");
    const std::string original = read("a.bin");
    // 4096 bytes are a sixteenth of one 65536-byte slice, while 256 << 20 bytes are far more than
    // the whole set. Both must give the same file, with one job and with three.
    for (const std::uint64_t memory : {std::uint64_t(4096), std::uint64_t(256) << 20})
        for (const int jobs : {1, 3}) {
            SCOPED_TRACE(std::to_string(memory) + " bytes, " + std::to_string(jobs) + " jobs");
            // The offsets lie in slices 1, 3 and 4 of the 5 in a.bin, hence the 3 lost. Each turn
            // can damage the file anew because the one before ended with the original bytes.
            change("a.bin", [](std::string& b) { b[70000] ^= 1, b[200000] ^= 1, b[299999] ^= 1; });
            ASSERT_TRUE(check());
            ASSERT_EQ(checker.Repair()->Lost(), 3u);
            Par2Repair::Options options;
            options.Memory = memory;
            options.Jobs = jobs;
            options.Backup = false;
            ASSERT_EQ(checker.Repair()->Repair(options, {}), Par2Repair::Outcome::Repaired)
                << checker.Repair()->Error();
            EXPECT_TRUE(read("a.bin") == original);
        }
}

TEST_F(Par2RepairTest, ThreadsShareEveryByteOfASliceWhoseSizeTheyDoNotDivide)
{
    // 30468 bytes in 7 shares, each a multiple of 64, together the whole
    // slice: the last bytes of each lost one are the last share's.
    files["a.bin"] = RandomBytes(100000, 11);
    make("-s30468 -c4");
    const std::string original = read("a.bin");
    // These are the last bytes of slices 0, 1 and 2: 30468 - 1, 2 * 30468 - 1 and 3 * 30468 - 1. A
    // share that stopped short of the slice's end would leave them wrong.
    change("a.bin", [](std::string& b) { b[30467] ^= 1, b[60935] ^= 1, b[91403] ^= 1; });
    ASSERT_TRUE(check());
    ASSERT_EQ(checker.Repair()->Lost(), 3u);
    Par2Repair::Options options;
    options.Jobs = 7;
    ASSERT_EQ(checker.Repair()->Repair(options, {}), Par2Repair::Outcome::Repaired)
        << checker.Repair()->Error();
    EXPECT_TRUE(read("a.bin") == original);
}

TEST_F(Par2RepairTest, WhatCannotBeRepairedIsToldAndLeftAlone)
{
    const struct {
        const char* what;
        std::function<void(Par2RepairTest&)> damage;
        const char* verdict;
    } cases[] = {
        {"more slices lost than recovery slices",
            [](auto& t) { fs::remove(TempDir::Native(t.dir.Path("a.bin"))); },
            "10 slices damaged or missing, 6 recovery slices available: not repairable: 4 more "
            "needed"},
        {"a damaged file that is a link",
            [](auto& t) {
                // Dropping the first byte spoils slice 0 and leaves the other four whole one byte
                // earlier. One lost slice is well within the 6 available, so the refusal comes
                // from the link and not from a shortage.
                t.dir.Write("elsewhere.bin", t.read("b.bin").substr(1));
                fs::remove(TempDir::Native(t.dir.Path("b.bin")));
                fs::create_symlink("elsewhere.bin", TempDir::Native(t.dir.Path("b.bin")));
            },
            "1 slice damaged or missing, 6 recovery slices available: not repairable: b.bin "
            "cannot be written safely"},
        {"a missing file's folder is a link out of the list's folder",
            [](auto& t) {
                fs::remove_all(TempDir::Native(t.dir.Path("sub")));
                fs::create_symlink("/tmp", TempDir::Native(t.dir.Path("sub")));
            },
            "3 slices damaged or missing, 6 recovery slices available: not repairable: "
            "sub/d.bin cannot be written safely"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(TempDir::Native(dir.Dir()));
        fs::create_directories(TempDir::Native(dir.Dir()));
        make();
        c.damage(*this);
        // Taken after the damage: a refused repair must leave the damaged state exactly as it
        // found it, even when Repair is called regardless.
        const auto before = snapshot();
        Par2Repair* repair = check();
        ASSERT_TRUE(repair);
        EXPECT_EQ(checker.Repairability.back(), c.verdict);
        EXPECT_FALSE(repair->Repairable());
        EXPECT_EQ(repair->Repair({}, {}), Par2Repair::Outcome::NotRepairable);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Par2RepairTest, AStopOrAFailureLeavesEveryFileAsItWasAndNoTemporaryFile)
{
    make();
    change("a.bin", [](std::string& b) { b[10] ^= 1; });
    // With the folder gone too, a repair that stops halfway must not leave a newly made sub
    // behind, or the snapshots differ.
    fs::remove_all(TempDir::Native(dir.Path("sub")));
    const auto before = snapshot();
    using Call = std::function<bool(Par2RepairTest&, const std::string& what, std::uint64_t total)>;
    const struct {
        const char* what;
        Par2Repair::Outcome outcome;
        // Called at each progress report; false asks the repair to stop. The cases tell the
        // moments apart by the name and the total: an empty name with a total is the computing, an
        // empty name with total 0 comes after the rebuilding.
        Call goOn;
    } cases[] = {
        {"stopped at once", Par2Repair::Outcome::Stopped,
            [](auto&, const std::string&, std::uint64_t) { return false; }},
        {"stopped while the lost slices are computed", Par2Repair::Outcome::Stopped,
            [](auto&, const std::string& what, std::uint64_t total) {
                return !what.empty() || total == 0;
            }},
        {"stopped once every file is rebuilt and checked, before the renames",
            Par2Repair::Outcome::Stopped,
            [](auto&, const std::string&, std::uint64_t total) { return total != 0; }},
        {"a file read for the lost slices changed meanwhile", Par2Repair::Outcome::Failed,
            [](auto& t, const std::string& what, std::uint64_t) {
                // The comparison with the original bytes makes the flip happen once. A second
                // report for a.bin would otherwise flip the bit back and hide the change.
                if (what == "a.bin" && t.read("b.bin") == t.files["b.bin"])
                    t.change("b.bin", [](std::string& b) { b[5] ^= 1; });
                return true;
            }},
    };
    // The damage is not set up again between cases; each one relies on the case before having left
    // the files as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Par2Repair* repair = check();
        ASSERT_TRUE(repair && repair->Repairable());
        const auto outcome
            = repair->Repair({}, [&](const std::string& what, std::uint64_t, std::uint64_t total) {
                  return c.goOn(*this, what, total);
              });
        EXPECT_EQ(outcome, c.outcome) << repair->Error();
        if (outcome == Par2Repair::Outcome::Failed) {
            EXPECT_NE(repair->Error().find("does not match"), std::string::npos) << repair->Error();
            // The same flip again restores b.bin, which the case itself changed, so the snapshot
            // compares only what the repair did.
            change("b.bin", [](std::string& b) { b[5] ^= 1; });
        }
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Par2RepairTest, AnIntactSliceChangedAfterTheSearchFailsTheRepairInOnePassOrInMany)
{
    make();
    for (const std::uint64_t memory : {std::uint64_t(256) << 20, std::uint64_t(4096)}) {
        SCOPED_TRACE(std::to_string(memory) + " bytes");
        // Clears both flips of the turn before, so that slice 0 is again the single one lost when
        // the check runs.
        dir.Write("a.bin", files["a.bin"]);
        change("a.bin", [](std::string& b) { b[10] ^= 1; });
        Par2Repair* repair = check();
        ASSERT_TRUE(repair && repair->Repairable());
        // A slice the search found intact, copied into the file rebuilt.
        change("a.bin", [](std::string& b) { b[30000] ^= 1; });
        // Includes the late flip at 30000, in slice 7. The failed repair must leave that byte too,
        // and not put a.bin back to what the check saw.
        const auto before = snapshot();
        Par2Repair::Options options;
        options.Memory = memory;
        options.Jobs = 2;
        EXPECT_EQ(repair->Repair(options, {}), Par2Repair::Outcome::Failed);
        EXPECT_NE(repair->Error().find("a.bin rebuilt does not match"), std::string::npos)
            << repair->Error();
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Par2RepairTest, AFullDiskLeavesEveryFileAsItWas)
{
    files["a.bin"] = RandomBytes(200000, 9);
    make("-s8192 -c30");
    // All 25 slices of a.bin are lost, within the 30 recovery slices, so the repair is possible
    // and fails only at writing.
    fs::remove(TempDir::Native(dir.Path("a.bin")));
    const auto before = snapshot();
    Par2Repair* repair = check();
    ASSERT_TRUE(repair && repair->Repairable()) << checker.Repairability.back();
    // Files may not grow past 100 KB: the write of the rebuilt file fails
    // as on a full disk.
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error that the repair can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowers the soft limit alone; the hard one stays, so the old value can be set again without
    // privileges.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto outcome = repair->Repair({}, {});
    // The limit holds for the whole process, so it is lifted right after the repair and before the
    // expectations, which may write output of their own.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(outcome, Par2Repair::Outcome::Failed);
    EXPECT_NE(repair->Error().find("Cannot write file"), std::string::npos) << repair->Error();
    EXPECT_EQ(snapshot(), before);
}

} // namespace
