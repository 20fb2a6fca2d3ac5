// PAR 1.0 sets made by the real parchive tool, damaged, weighed and repaired
// here, then verified by parchive and by par2.
#include "core/repair/setrepair.h"
#include "core/run/checker.h"

#include "foldersnapshot.h"
#include "randombytes.h"
#include "recordingview.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Fixture shared by these cases. The files map holds the true contents: make() writes them out and
// has parchive build the set, a case then damages the folder, check() runs the checker over it,
// and expectAllGood() compares the folder with the map again.
class Par1RepairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from this function only. The test body is then not run, but a derived
        // SetUp that calls this one carries on and has to ask IsSkipped() itself.
        if (!HasTool("parchive"))
            GTEST_SKIP() << "parchive is not installed";
    }

public: // for the cases' lambdas
    TempDir dir;
    // Must end in a slash, since every helper makes a path by joining folder and a name directly.
    // It is initialized from dir, so dir has to stay declared above it.
    std::string folder = dir.Dir();
    std::map<std::string, std::string> files {{"a.bin", RandomBytes(5000, 1)},
        {"b.bin", RandomBytes(12345, 2)}, {"c.bin", RandomBytes(300, 3)}};
    RecordingView view;
    Checker checker {view, FacCache::Unkept()};

    // parchive names the volumes it makes after the index's base name.
    void make(int volumes, const std::string& in = {})
    {
        // Names go to parchive in the map's sorted order. The text of in follows them unquoted, so
        // that it can carry options as well as names.
        std::string names;
        for (const auto& [name, content] : files) {
            write(name, content);
            names += " " + ShellQuoted(name);
        }
        const auto made = RunShell("cd " + ShellQuoted(folder) + " && parchive a -n "
            + std::to_string(volumes) + " set.par" + names + in + " 2>&1");
        // A failed ASSERT leaves make() only; the calling test goes on with the set unmade.
        ASSERT_EQ(made.status, 0) << made.output;
    }
    std::string read(const std::string& name) { return TempDir::Read(folder + name); }
    void write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before a tool or the checker reads them. An existing file is replaced whole.
        std::ofstream(TempDir::Native(folder + name), std::ios::binary) << bytes;
    }
    void change(const std::string& name, const std::function<void(std::string&)>& how)
    {
        // The file is edited in memory and written back, so how may grow or shrink it as well as
        // flip bits.
        std::string bytes = read(name);
        how(bytes);
        write(name, bytes);
    }
    void remove(const std::string& name) { fs::remove(TempDir::Native(folder + name)); }
    std::map<std::string, std::string> snapshot()
    {
        return FolderSnapshot(TempDir::Native(folder));
    }
    // A whole run over the list: the set's repair, null when nothing is lost.
    SetRepair* check(const std::string& list = "set.par")
    {
        checker.Load(folder + list);
        checker.Checkit();
        return checker.ListRepair();
    }
    std::string verdict(const std::string& list = "set.par")
    {
        SetRepair* r = check(list);
        // The run must report exactly one line, and it must be the repair's own verdict.
        EXPECT_EQ(checker.Repairability, std::vector<std::string>(1, r ? r->Verdict() : ""));
        return r ? r->Verdict() : "no repair";
    }
    void expectAllGood(bool par2Too = true)
    {
        // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing thousands of
        // binary bytes.
        for (const auto& [name, content] : files)
            EXPECT_TRUE(read(name) == content) << name << " differs after the repair";
        const auto checked = RunShell("cd " + ShellQuoted(folder) + " && parchive c set.par 2>&1");
        EXPECT_NE(checked.output.find("All files found"), std::string::npos) << checked.output;
        if (par2Too) {
            const auto verified
                = RunShell("cd " + ShellQuoted(folder) + " && par2 verify set.par 2>&1");
            EXPECT_EQ(verified.status, 0) << verified.output;
        }
        // A new run over the repaired folder has to find nothing lost, so the result does not rest
        // on what the repair said of itself.
        EXPECT_EQ(check(), nullptr);
        EXPECT_EQ(checker.Items.Counted(OK), checker.Items.Count());
        EXPECT_TRUE(checker.Repairability.empty());
    }
};

TEST_F(Par1RepairTest, DamageTheVolumesCoverIsRepairedAndTheDamagedFileKept)
{
    const struct {
        const char* what;
        std::function<void(Par1RepairTest&)> damage;
        const char* verdict;
        // Names of damaged files that are still present and so must survive as name.1. A missing
        // file leaves nothing to keep.
        std::vector<std::string> kept;
    } cases[] = {
        {"bytes flipped",
            [](auto& t) { t.change("b.bin", [](std::string& b) { b[10] ^= 1, b[12344] ^= 4; }); },
            "1 file damaged or missing, 3 volumes available: repairable", {"b.bin"}},
        {"the largest file cut short and another missing",
            [](auto& t) {
                t.change("b.bin", [](std::string& b) { b.resize(7000); });
                t.remove("c.bin");
            },
            "2 files damaged or missing, 3 volumes available: repairable", {"b.bin"}},
        {"every file lost, a volume deleted and one damaged: the other volume's turn",
            [](auto& t) {
                t.remove("a.bin");
                t.remove("c.bin");
                // The original bytes are all still there, yet the added tail makes the file count
                // as lost. With volume 2 deleted and volume 1 damaged only volume 3 is left, so
                // three lost files less one volume gives the 2 more needed.
                t.change("b.bin", [](std::string& b) { b += "appended"; });
                t.remove("set.p02");
                t.change("set.p01", [](std::string& b) { b[200] ^= 1; });
            },
            "3 files damaged or missing, 1 volume available: not repairable: 2 more volumes "
            "needed",
            {}},
        {"two files lost, volumes 1 and 3 left",
            [](auto& t) {
                t.remove("a.bin");
                t.change("c.bin", [](std::string& b) { b[0] ^= 1; });
                // Leaves volume numbers with a gap, so the repair has to work from each volume's
                // own number and not from its place among those found.
                t.remove("set.p02");
            },
            "2 files damaged or missing, 2 volumes available: repairable", {"c.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, since damage and backups of the case before would
        // otherwise show up in the snapshots.
        fs::remove_all(TempDir::Native(folder));
        fs::create_directories(TempDir::Native(folder));
        make(3);
        c.damage(*this);
        const auto before = snapshot();
        SetRepair* r = check();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Verdict(), c.verdict);
        if (!r->Repairable()) {
            // Repair() may be called on a set that cannot be repaired: it has to refuse and leave
            // the folder untouched.
            EXPECT_EQ(r->Repair({}, {}), SetRepair::Outcome::NotRepairable);
            EXPECT_EQ(snapshot(), before);
            continue;
        }
        // The expected folder is built from the damaged one: first the .1 copies with the damaged
        // bytes, then the true contents over the original names. Comparing whole snapshots also
        // catches any stray file left behind.
        std::map<std::string, std::string> expected = before;
        for (const auto& name : c.kept)
            expected[name + ".1"] = before.at(name);
        ASSERT_EQ(r->Repair({}, {}), SetRepair::Outcome::Repaired) << r->Error();
        for (const auto& [name, content] : files)
            expected[name] = content;
        EXPECT_EQ(snapshot(), expected);
        for (const auto& name : c.kept)
            remove(name + ".1");
        expectAllGood();
    }
}

TEST_F(Par1RepairTest, ASingularChoiceOfVolumesIsPassedOverForTheNext)
{
    // Files 1 and 10 of ten against volumes 1 and 6: i^0 and i^5 give the
    // rows (1, 1) and (1, 10^5), and 10^5 = 1 in GF(2^8).
    files.clear();
    // One digit per name keeps the sorted order equal to the number order, so f0.bin is file 1 and
    // f9.bin is file 10, the pair the singular choice needs.
    for (int i = 0; i < 10; ++i)
        files["f" + std::to_string(i) + ".bin"] = RandomBytes(1000 + 37 * i, 10 + i);
    make(7);
    // Volumes 1, 6 and 7 remain. Volumes 1 and 6 give equal rows for the two lost files, but
    // volume 7 gives (1, 10^6) = (1, 10), which differs from (1, 1), so 1 and 7 together can solve
    // for both.
    for (const char* volume : {"set.p02", "set.p03", "set.p04", "set.p05"})
        remove(volume);
    remove("f0.bin");
    change("f9.bin", [](std::string& b) { b[999] ^= 1; });
    EXPECT_EQ(verdict(), "2 files damaged or missing, 3 volumes available: repairable");
    // Kept so that the same volume can be put back after the case without it.
    const std::string p07 = read("set.p07");
    remove("set.p07");
    const auto before = snapshot();
    SetRepair* r = check();
    ASSERT_TRUE(r);
    // By count two volumes would do for two files; the verdict has to see that these two cannot be
    // solved and ask for one more.
    EXPECT_EQ(r->Verdict(),
        "2 files damaged or missing, 2 volumes available: not repairable: 1 more volume needed");
    EXPECT_EQ(r->Repair({}, {}), SetRepair::Outcome::NotRepairable);
    EXPECT_EQ(snapshot(), before);

    write("set.p07", p07);
    SetRepair::Options options;
    // Without a backup no f9.bin.1 is left beside the repaired file.
    options.Backup = false;
    // The folder has to be checked again first, as the last run was made without volume 7.
    ASSERT_EQ(check()->Repair(options, {}), SetRepair::Outcome::Repaired)
        << checker.ListRepair()->Error();
    expectAllGood();
}

TEST_F(Par1RepairTest, VolumesPastTheNinetyNinthAreFoundByEitherName)
{
    files = {{"a.bin", "first"}, {"b.bin", "second"}};
    make(101);
    // Only volume 100 stays. Numbers below ten are padded to two digits, and those from 100 on
    // simply take three.
    for (int v = 1; v <= 101; ++v)
        if (v != 100)
            remove(std::string(v < 10 ? "set.p0" : "set.p") + std::to_string(v));
    remove("a.bin");
    for (const char* name : {"set.p100", "set.q00"}) {
        SCOPED_TRACE(name);
        // The first round uses the name as made; the second renames the same volume to q00, where
        // the letter moves on after p99. Each round needs a.bin missing again, hence the removal
        // at its end.
        if (std::string(name) != "set.p100")
            fs::rename(TempDir::Native(folder + "set.p100"), TempDir::Native(folder + name));
        ASSERT_EQ(verdict(), "1 file damaged or missing, 1 volume available: repairable");
        ASSERT_EQ(checker.ListRepair()->Repair({}, {}), SetRepair::Outcome::Repaired)
            << checker.ListRepair()->Error();
        EXPECT_EQ(read("a.bin"), "first");
        remove("a.bin");
    }
}

TEST_F(Par1RepairTest, FilesOutsideTheRecoverySetAndEmptyFiles)
{
    files["empty.bin"] = "";
    files["notes.txt"] = "only checked";
    // Files after +i are listed but not in the volumes.
    files.erase("notes.txt");
    // notes.txt has to be out of the map while make() runs, or it would be named among the
    // ordinary files too. It is therefore written by hand and passed behind +i.
    write("notes.txt", "only checked");
    make(2, " +i notes.txt");
    files["notes.txt"] = "only checked";
    remove("empty.bin");
    // An empty file needs no volume.
    remove("set.p01");
    // With both volumes gone, the index alone has to be enough to bring the empty file back.
    remove("set.p02");
    SetRepair* r = check();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Verdict(), "1 file damaged or missing, 0 volumes available: repairable");
    EXPECT_EQ(r->Plan(), "1 file from 0 volumes");
    ASSERT_EQ(r->Repair({}, {}), SetRepair::Outcome::Repaired) << r->Error();
    // Checked apart from the contents, because reading no bytes does not by itself prove that the
    // file exists.
    EXPECT_TRUE(fs::is_regular_file(TempDir::Native(folder + "empty.bin")));
    EXPECT_EQ(read("empty.bin"), "");

    // The recovery set is whole by now, so the count of lost files is 0 and the damaged outside
    // file alone makes the verdict not repairable.
    change("notes.txt", [](std::string& b) { b[0] ^= 1; });
    const auto before = snapshot();
    EXPECT_EQ(verdict(),
        "0 files damaged or missing, 0 volumes available: not repairable: 1 file outside the "
        "recovery set is damaged or missing");
    EXPECT_EQ(checker.ListRepair()->Repair({}, {}), SetRepair::Outcome::NotRepairable);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Par1RepairTest, AVolumeOpenedInsteadOfTheIndexSmallMemoryAndThreadsGiveTheSameFiles)
{
    // 24577 bytes, the largest file, are three shares of 8192 and one byte
    // more: the shares must be rounded up to hold it.
    const struct {
        std::size_t size;
        std::uint64_t memory;
        // 200 bytes of memory are far less than the 70000-byte file, so it cannot be held whole,
        // while 256 << 20 is 256 MiB and has room for everything. The results must not depend on
        // either figure or on the number of jobs.
        int jobs;
    } runs[] = {{70000, 200, 1}, {70000, 30000, 3}, {70000, 256 << 20, 1}, {70000, 256 << 20, 4},
        {24577, 256 << 20, 3}};
    for (const auto& [size, memory, jobs] : runs) {
        SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(memory)
            + " bytes of memory, " + std::to_string(jobs) + " jobs");
        files["a.bin"] = RandomBytes(size, 5);
        fs::remove_all(TempDir::Native(folder));
        fs::create_directories(TempDir::Native(folder));
        make(2);
        // The first and the last byte are damaged, so a rebuild that loses either end of the file
        // is noticed.
        change("a.bin", [](std::string& b) { b[0] ^= 1, b[b.size() - 1] ^= 1; });
        remove("c.bin");
        // Without the index, the list of files has to come from the volume that is opened.
        remove("set.par");
        SetRepair* r = check("set.p02");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Verdict(), "2 files damaged or missing, 2 volumes available: repairable");
        SetRepair::Options options;
        options.Memory = memory;
        options.Jobs = jobs;
        options.Backup = false;
        ASSERT_EQ(r->Repair(options, {}), SetRepair::Outcome::Repaired) << r->Error();
        EXPECT_TRUE(read("a.bin") == files["a.bin"]);
        EXPECT_TRUE(read("c.bin") == files["c.bin"]);
    }
}

TEST_F(Par1RepairTest, AStopOrAFailureLeavesEveryFileAsItWasAndNoTemporaryFile)
{
    make(2);
    change("a.bin", [](std::string& b) { b[10] ^= 1; });
    remove("c.bin");
    const auto before = snapshot();
    using Call = std::function<bool(Par1RepairTest&, const std::string& what, std::uint64_t total)>;
    const struct {
        const char* what;
        SetRepair::Outcome outcome;
        // Called from the repair's progress callback; returning false asks the repair to stop.
        Call goOn;
    } cases[] = {
        {"stopped at once", SetRepair::Outcome::Stopped,
            [](auto&, const std::string&, std::uint64_t) { return false; }},
        {"stopped once every file is rebuilt and checked, before the renames",
            SetRepair::Outcome::Stopped,
            [](auto&, const std::string&, std::uint64_t total) { return total != 0; }},
        {"a file read for the lost files changed meanwhile", SetRepair::Outcome::Failed,
            [](auto& t, const std::string& what, std::uint64_t) {
                // The comparison makes the flip happen once. A second flip of the same bit would
                // restore b.bin, and the change would go unseen.
                if (what.empty() && t.read("b.bin") == t.files["b.bin"])
                    t.change("b.bin", [](std::string& b) { b[5] ^= 1; });
                return true;
            }},
    };
    // The cases share one folder that is not rebuilt between them, so each has to leave it exactly
    // as it found it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRepair* r = check();
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->Repairable()) << r->Verdict();
        // The default options keep backups, so the snapshot below also shows that no .1 file is
        // left by a repair that did not finish.
        const auto outcome
            = r->Repair({}, [&](const std::string& what, std::uint64_t, std::uint64_t total) {
                  return c.goOn(*this, what, total);
              });
        EXPECT_EQ(outcome, c.outcome) << r->Error();
        if (outcome == SetRepair::Outcome::Failed) {
            EXPECT_NE(r->Error().find("does not match"), std::string::npos) << r->Error();
            // Flipping the same bit again undoes the callback's change, leaving the repair's own
            // effects as the only possible difference from before.
            change("b.bin", [](std::string& b) { b[5] ^= 1; });
        }
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Par1RepairTest, OverRandomSetsAndDamageTheVerdictIsTheRepairsOutcome)
{
    std::mt19937 random(30);
    // Taking the remainder of a fixed-seed mt19937 gives the same trials with every standard
    // library, which the standard distributions do not promise. n must not be 0.
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    int repaired = 0, refused = 0;
    for (int trial = 0; trial < 24; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        fs::remove_all(TempDir::Native(folder));
        fs::create_directories(TempDir::Native(folder));
        files.clear();
        const unsigned count = 1 + below(8);
        // About a quarter of the files get 0 to 19 bytes, so empty and tiny files turn up among
        // the larger ones. At most eight files per trial keep the seeds 100 * trial + i distinct.
        for (unsigned i = 0; i < count; ++i)
            files["f" + std::to_string(i)] = RandomBytes(
                below(4) == 0 ? below(20) : below(6000), static_cast<unsigned>(100 * trial) + i);
        const unsigned volumes = 1 + below(5);
        make(static_cast<int>(volumes));
        for (const auto& [name, bytes] : files) {
            switch (below(6)) {
            case 0:
                remove(name);
                break;
            case 1:
                // An empty file has no byte to flip, and below(0) would divide by zero.
                if (!bytes.empty())
                    change(name,
                        [&](std::string& b) { b[below(static_cast<unsigned>(b.size()))] ^= 1; });
                break;
            case 2:
                // Halving leaves an empty file unchanged, so this case does not always do damage.
                change(name, [&](std::string& b) { b.resize(b.size() / 2); });
                break;
            case 3:
                change(name, [](std::string& b) { b += "appended"; });
                break;
            default:
                break;
            }
        }
        // At most five volumes are made, so the single digit after p0 is enough for each name.
        for (unsigned v = 1; v <= volumes; ++v) {
            const std::string name = "set.p0" + std::to_string(v);
            if (below(3) == 0)
                remove(name);
            else if (below(4) == 0)
                change(
                    name, [&](std::string& b) { b[below(static_cast<unsigned>(b.size()))] ^= 1; });
        }
        const auto before = snapshot();
        SetRepair* r = check();
        // Null is right only if every item was found OK, however many volumes were damaged or
        // removed.
        if (!r) {
            EXPECT_EQ(checker.Items.Counted(OK), checker.Items.Count());
            continue;
        }
        SetRepair::Options options;
        options.Backup = false;
        // The repair is tried whatever the verdict says, so a set wrongly called repairable and
        // one wrongly refused would both show.
        const auto outcome = r->Repair(options, {});
        if (r->Repairable()) {
            ++repaired;
            ASSERT_EQ(outcome, SetRepair::Outcome::Repaired) << r->Verdict() << ": " << r->Error();
            for (const auto& [name, bytes] : files)
                EXPECT_TRUE(read(name) == bytes) << name;
        } else {
            ++refused;
            EXPECT_EQ(outcome, SetRepair::Outcome::NotRepairable);
            EXPECT_EQ(snapshot(), before);
        }
    }
    // The seed gives both kinds of trial.
    EXPECT_GT(repaired, 0);
    EXPECT_GT(refused, 0);
}

// A small file system of its own: full, or read-only.
class Par1MountedTest : public Par1RepairTest {
protected:
    void SetUp() override
    {
        Par1RepairTest::SetUp();
        // A skip in the base SetUp returns only from there; without this test the mount would
        // still be tried.
        if (IsSkipped())
            return;
        // All helpers build their paths from folder, so moving it here puts the whole set on the
        // mounted file system.
        folder = dir.Path("mounted/");
        fs::create_directories(TempDir::Native(folder));
        if (geteuid() != 0
            || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            GTEST_SKIP() << "no tmpfs could be mounted (needs root)";
        // Set only once the mount has worked, because TearDown also runs after a skip and must not
        // unmount what was never mounted.
        mounted_ = true;
    }
    void TearDown() override
    {
        // Done here and not in a destructor, so the mount is gone before dir, a member of the base
        // class, is destroyed.
        if (mounted_)
            ::umount(folder.c_str());
    }
    bool mounted_ = false;
};

TEST_F(Par1MountedTest, AFullDiskOrAReadOnlyFolderLeavesEveryFileAsItWas)
{
    // 100 KB in a.bin and its volume, of 256 KB: no room for a second a.bin.
    files = {{"a.bin", RandomBytes(100000, 6)}, {"b.bin", RandomBytes(20000, 7)}};
    // The two files and the volume take about 220000 of 262144 bytes. Some 42000 are left, too few
    // for the 100000 of a rebuilt a.bin beside the damaged one.
    make(1);
    change("a.bin", [](std::string& b) { b[50000] ^= 1; });
    const auto before = snapshot();
    SetRepair* r = check();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->Repairable()) << r->Verdict();
    EXPECT_EQ(r->Repair({}, {}), SetRepair::Outcome::Failed);
    EXPECT_NE(r->Error().find("Cannot write file"), std::string::npos) << r->Error();
    // The part written before the disk was full must be gone again, with the damaged a.bin still
    // in place.
    EXPECT_EQ(snapshot(), before);

    change("a.bin", [](std::string& b) { b[50000] ^= 1; });
    // The lost file is now the 20000-byte one, which would fit in the free space, so the next
    // failure comes from the read-only mount and not from a full disk.
    remove("b.bin");
    const auto missing = snapshot();
    // Remounting changes the flags of the mounted file system and keeps its files. The check still
    // works, since it only has to read.
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    SetRepair* again = check();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->Repairable()) << again->Verdict();
    EXPECT_EQ(again->Repair({}, {}), SetRepair::Outcome::Failed);
    EXPECT_NE(again->Error().find("Cannot create a file beside"), std::string::npos)
        << again->Error();
    EXPECT_EQ(snapshot(), missing);
}

} // namespace
