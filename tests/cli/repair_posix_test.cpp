// quorvin-check --repair on sets made by the real par2 tool: the files
// made whole, or every file as it was.
#include "cliprocess.h"
#include "randombytes.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The first name a repair makes in the folder is its rebuilt file's
// temporary one: from then on it is surely under way and not yet done,
// however fast this machine is. Watched from before the repair starts.
class FirstNameMade {
public:
    // Non-blocking, so a read can't hang when there is no event, and closed on exec, so that the
    // processes started later do not inherit it.
    explicit FirstNameMade(const std::string& folder)
        : watch_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        // Without a watch the descriptor becomes -1, and Wait then returns false at once instead
        // of waiting for events that can't come.
        if (watch_ >= 0 && inotify_add_watch(watch_, folder.c_str(), IN_CREATE) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
    ~FirstNameMade()
    {
        if (watch_ >= 0)
            ::close(watch_);
    }
    // The object owns its descriptor; a copy would close the same number a second time.
    FirstNameMade(const FirstNameMade&) = delete;
    FirstNameMade& operator=(const FirstNameMade&) = delete;
    // False when the process ended first.
    bool Wait(CliProcess& process)
    {
        // Wait also returns false after these 60 seconds, so a repair that hangs before it makes a
        // name fails the test instead of blocking it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // A negative WaitFor is taken as "still running". It is asked again between polls of 10
        // ms, so the end of the process is noticed soon even if no event comes.
        while (watch_ >= 0 && std::chrono::steady_clock::now() < deadline
            && process.WaitFor(std::chrono::milliseconds(0)) < 0) {
            pollfd ready {watch_, POLLIN, 0};
            if (::poll(&ready, 1, 10) <= 0)
                continue;
            // The buffer is read as inotify_event structures and needs their alignment. One read
            // may bring several events.
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch_, events, sizeof events);
            // A failed read gives -1, and the loop is then not entered.
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // The name is padded with NULs up to len, and building a string from it stops at
                // the first. The cache set.FAC does not count, as it is no sign that the repair
                // has begun.
                if (event->len > 0 && std::string(event->name) != "set.FAC")
                    return true;
                // Events differ in length: the header is 16 bytes, so a name field of 16 puts the
                // next event 32 bytes on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int watch_;
};

class RepairCommandTest : public ::testing::Test {
protected:
    // A skip here keeps the test body from running at all.
    void SetUp() override
    {
        if (!HasTool("par2"))
            GTEST_SKIP() << "par2 is not installed";
    }

    // The files of a set in folder, and the set the command makes of them
    // there, their names after it.
    void makeWith(const std::string& folder, const std::map<std::string, std::string>& files,
        const std::string& command)
    {
        std::string names;
        for (const auto& [name, content] : files) {
            // Folder and name are joined as they are, so folder must end in a slash. The stream is
            // a temporary and closes at the end of the statement, so the bytes are written before
            // the command reads them.
            std::ofstream(TempDir::Native(folder + name), std::ios::binary) << content;
            names += " " + ShellQuoted(name);
        }
        const auto made
            = RunShell("cd " + ShellQuoted(folder) + " && " + command + names + " 2>&1");
        // ASSERT_EQ returns from this method, not from the test, and needs it to return void.
        ASSERT_EQ(made.status, 0) << made.output;
    }
    void make(const std::string& folder, const std::map<std::string, std::string>& files,
        const std::string& options)
    {
        // With "-s4096 -c4" and the fixture's files this runs "par2 create -q -q -s4096 -c4
        // set.par2" followed by a.bin and b.bin, in the map's order.
        makeWith(folder, files, "par2 create -q -q " + options + " set.par2");
    }
    // A PAR 1.0 set with that many volumes.
    void makePar1(
        const std::string& folder, const std::map<std::string, std::string>& files, int volumes)
    {
        makeWith(folder, files, "parchive a -n " + std::to_string(volumes) + " set.par");
    }
    // Maps each name to its whole content, so comparing two snapshots shows changed bytes, lost
    // files and leftover temporary ones alike. Times and permissions are not compared.
    static std::map<std::string, std::string> snapshot(const std::string& folder)
    {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::directory_iterator(TempDir::Native(folder)))
            all[entry.path().filename().string()] = TempDir::Read(entry.path().string());
        return all;
    }
    // Changes the lowest bit of one byte and keeps the length; a second call at the same place
    // undoes it. The index must lie inside the file. The content is read in full before the stream
    // opens, since opening empties the file.
    static void flip(const std::string& path, std::size_t at)
    {
        std::string bytes = TempDir::Read(path);
        bytes[at] ^= 1;
        std::ofstream(TempDir::Native(path), std::ios::binary) << bytes;
    }

    TempDir dir;
    // In slices of 4096 bytes these are 10 and 5 slices, the last of each a short one. The fixed
    // seeds make the same bytes in every run.
    const std::map<std::string, std::string> files {
        {"a.bin", RandomBytes(40000, 1)}, {"b.bin", RandomBytes(20000, 2)}};
};

TEST_F(RepairCommandTest, RepairsPrintsTheRowsAgainAndPar2AgreesAllIsCorrect)
{
    make(dir.Dir(), files, "-s4096 -c4");
    flip(dir.Path("a.bin"), 5);
    fs::remove(TempDir::Native(dir.Path("b.bin")));
    // Kept to compare with the backup a.bin.1 after the repair.
    const std::string damaged = TempDir::Read(dir.Path("a.bin"));
    // b.bin's 5 slices and a.bin's first: 6 lost, 4 recovery slices.
    const CliResult refused = RunCli({"--repair", "set.par2"}, dir.Dir());
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("not repairable: 2 more needed"), std::string::npos) << refused.out;
    EXPECT_FALSE(fs::exists(TempDir::Native(dir.Path("b.bin"))));

    // 12000 bytes hold two whole slices (8192) and part of a third, so 3 of b.bin's 5 are lost.
    // With the one in a.bin that makes 4, just what the 4 recovery slices can restore.
    std::ofstream(TempDir::Native(dir.Path("b.bin")), std::ios::binary)
        << files.at("b.bin").substr(0, 12000);
    const CliResult result = RunCli({"--repair", "-j2", "set.par2"}, dir.Dir());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const auto shown = lines(result.out);
    const auto has = [&](const std::string& line) {
        return std::find(shown.begin(), shown.end(), line) != shown.end();
    };
    EXPECT_TRUE(has("4 slices damaged or missing, 4 recovery slices available: repairable"))
        << result.out;
    EXPECT_TRUE(has("Repaired a.bin") && has("Repaired b.bin")) << result.out;
    EXPECT_TRUE(has("Damaged file kept as a.bin.1")) << result.out;
    // The rows again after the first check's, all good.
    ASSERT_GE(std::count(shown.begin(), shown.end(), "Files OK: 2"), 1) << result.out;
    // rfind from position 0 can match only at the start of the line. The summary next to the end
    // is that of the check after the repair, hence 0 slices.
    EXPECT_EQ(shown[shown.size() - 2].rfind("0 slices damaged or missing", 0), 0u) << result.out;
    // Compared inside EXPECT_TRUE so that a failure prints the file's name and not thousands of
    // binary bytes.
    for (const auto& [name, content] : files)
        EXPECT_TRUE(TempDir::Read(dir.Path(name)) == content) << name;
    EXPECT_TRUE(TempDir::Read(dir.Path("a.bin.1")) == damaged);
    EXPECT_EQ(RunShell("cd " + ShellQuoted(dir.Dir()) + " && par2 verify -q set.par2").status, 0);
    EXPECT_EQ(RunCli({"set.par2"}, dir.Dir()).status, 0);

    // Without a copy of the damaged file.
    flip(dir.Path("b.bin"), 7);
    const auto before = snapshot(dir.Dir());
    EXPECT_EQ(
        RunCli({"--repair", "--no-backup", "--memory", "1", "set.par2"}, dir.Dir()).status, 0);
    auto after = snapshot(dir.Dir());
    // An equal number of names means that no b.bin.1 was added; a.bin.1 from the first repair is
    // in both snapshots.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after["b.bin"] == files.at("b.bin"));
}

TEST_F(RepairCommandTest, RepairOptionsAreUsageErrorsElsewhere)
{
    // The first element spells out its type so that the list's type can be deduced; the others
    // convert to it. The cases are a repair option without --repair, a memory of 0, and --repair
    // or --memory together with --create.
    for (const std::vector<std::string>& args : {std::vector<std::string> {"--no-backup", "x.par2"},
             {"--memory", "64", "x.par2"}, {"--repair", "--memory", "0", "x.par2"},
             {"--repair", "--create", "md5", "x"}, {"--create", "md5", "--memory", "64", "x"}}) {
        const CliResult result = RunCli(args, dir.Dir());
        EXPECT_EQ(result.status, 2) << args[0] << " " << args[1];
        // The files named do not exist, so the hint at --help is what tells a usage error from a
        // file that can't be opened.
        EXPECT_NE(result.err.find("Try 'quorvin-check --help'"), std::string::npos) << result.err;
    }
}

TEST_F(RepairCommandTest, CtrlCMidRepairLeavesEveryFileAsItWasAndNoTemporaryFile)
{
    // Long enough to be stopped in: many lost slices, little memory.
    make(dir.Dir(), {{"big.bin", RandomBytes(std::size_t(48) << 20, 3)}}, "-s131072 -r20");
    {
        std::string bytes = TempDir::Read(dir.Path("big.bin"));
        // 1 MiB is the start of slice 8, and 70 << 17 is 70 slices of 131072 bytes, so exactly 70
        // of the 384 are zeroed. Recovery of 20 % gives some 76, enough for the repair to begin.
        std::fill(bytes.begin() + (1 << 20), bytes.begin() + (1 << 20) + (70 << 17), '\0');
        std::ofstream(TempDir::Native(dir.Path("big.bin")), std::ios::binary) << bytes;
    }
    const auto before = snapshot(dir.Dir());
    // Made after the snapshot and before the process, as a name created before the watch exists is
    // not reported.
    FirstNameMade made(dir.Dir());
    CliProcess process(
        {"--repair", "-j1", "--memory", "1", "set.par2"}, dir.Dir(), {}, CliOutput::Caught, 100);
    // Must hold before the signal is sent: a repair already over would have changed the files, and
    // there would be nothing to stop.
    ASSERT_TRUE(made.Wait(process))
        << "the repair ended before it could be stopped: " << process.Out();
    ::kill(process.Pid(), SIGINT);
    // 128 plus SIGINT's number 2.
    EXPECT_EQ(process.Wait(), 130) << process.Out();
    EXPECT_TRUE(snapshot(dir.Dir()) == before);
}

// A folder of its own file system, as small or as read-only as a test
// needs; only root may mount one.
class SmallFolder {
public:
    explicit SmallFolder(const std::string& path, const std::string& options)
        : path_(path)
    {
        fs::create_directories(TempDir::Native(path));
        // A failed mount is no error here: the caller asks Mounted() and decides.
        mounted_ = RunShell("mount -t tmpfs -o " + options + " tmpfs " + ShellQuoted(path)
                       + " 2>/dev/null")
                       .status
            == 0;
    }
    ~SmallFolder()
    {
        // Unmounts just what it mounted itself. As a local of the test it goes before the
        // fixture's dir, so the mount is gone when that folder is removed.
        if (mounted_)
            RunShell("umount " + ShellQuoted(path_));
    }
    bool Mounted() const { return mounted_; }
    // A remount, since the set must be written first. Permission bits would not do: the test runs
    // as root here, whom they do not stop.
    bool ReadOnly() { return RunShell("mount -o remount,ro " + ShellQuoted(path_)).status == 0; }

private:
    std::string path_;
    bool mounted_ = false;
};

TEST_F(RepairCommandTest, AFullDiskOrAReadOnlyFolderLeavesEveryFileAsItWas)
{
    // The fixture asks for par2 alone; without parchive the PAR 1.0 rounds are passed over and the
    // others still run.
    const bool par1 = HasTool("parchive");
    for (const bool readOnly : {false, true})
        for (const char* list : {"set.par2", "set.par"}) {
            SCOPED_TRACE(std::string(readOnly ? "read-only folder, " : "disk full, ") + list);
            if (!par1 && std::string(list) == "set.par")
                continue; // parchive is not installed
            const std::string folder
                = dir.Path(std::string(readOnly ? "ro-" : "full-") + list + "/");
            SmallFolder small(folder, "size=400k");
            if (!small.Mounted())
                GTEST_SKIP() << "cannot mount a small file system here (not root)";
            // The set and a.bin fill most of it; a second a.bin does not fit.
            const std::map<std::string, std::string> set {{"a.bin", RandomBytes(160000, 5)}};
            if (std::string(list) == "set.par2")
                make(folder, set, "-s4096 -r10");
            else
                makePar1(folder, set, 1);
            // Byte 100 lies in the first slice, so the damage is small enough to repair and a
            // failure can come only from writing.
            flip(folder + "a.bin", 100);
            // Read-only comes after the last write of the test's own. Otherwise a filler takes the
            // available space but for 60000 bytes, too little for the 160000 of a rebuilt a.bin.
            if (readOnly)
                ASSERT_TRUE(small.ReadOnly());
            else
                std::ofstream(TempDir::Native(folder + "filler"), std::ios::binary) << std::string(
                    static_cast<std::size_t>(fs::space(TempDir::Native(folder)).available - 60000),
                    'f');
            const auto before = snapshot(folder);
            // Without the cache, the repair's own files are what meets the full or read-only
            // folder.
            const CliResult result = RunCli({"--repair", "--no-cache", list}, folder);
            // A repair that fails gives 2, unlike a set that lacks recovery data, which gives 1.
            EXPECT_EQ(result.status, 2) << result.out << result.err;
            EXPECT_NE(
                result.err.find("repair failed, every file left as it was"), std::string::npos)
                << result.err;
            EXPECT_TRUE(snapshot(folder) == before);
        }
}

class Par1RepairCommandTest : public RepairCommandTest {
protected:
    void SetUp() override
    {
        RepairCommandTest::SetUp();
        // A skip in the base's SetUp returns only from that method, so it has to be asked for
        // here.
        if (!IsSkipped() && !HasTool("parchive"))
            GTEST_SKIP() << "parchive is not installed";
    }
};

TEST_F(Par1RepairCommandTest, RepairsPrintsTheRowsAgainAndParchiveAndPar2Agree)
{
    makePar1(dir.Dir(), files, 2);
    fs::remove(TempDir::Native(dir.Path("a.bin")));
    // The last byte of the 20000. PAR 1.0 counts whole files, so this one bit costs as much as the
    // missing a.bin.
    flip(dir.Path("b.bin"), 19999);
    const std::string damaged = TempDir::Read(dir.Path("b.bin"));
    const std::string p01 = TempDir::Read(dir.Path("set.p01"));
    fs::remove(TempDir::Native(dir.Path("set.p01")));
    const auto before = snapshot(dir.Dir());
    const std::string short1 = "2 files damaged or missing, 1 volume available: not repairable: 1 "
                               "more volume needed";
    // A plain check and a repair must give the same verdict, and neither may touch the folder.
    for (const char* option : {"--no-cache", "--repair"}) {
        SCOPED_TRACE(option);
        const CliResult refused = RunCli({option, "set.par"}, dir.Dir());
        EXPECT_EQ(refused.status, 1) << refused.out;
        const auto shown = lines(refused.out);
        EXPECT_NE(std::find(shown.begin(), shown.end(), short1), shown.end()) << refused.out;
        EXPECT_EQ(snapshot(dir.Dir()), before);
    }

    // With the volume back, 2 lost files meet 2 volumes, the least that is enough.
    std::ofstream(TempDir::Native(dir.Path("set.p01")), std::ios::binary) << p01;
    const CliResult checked = RunCli({"set.par"}, dir.Dir());
    EXPECT_EQ(checked.status, 1);
    // The line ends on both sides make this match the whole line, not a part of a longer one.
    EXPECT_NE(checked.out.find("\n2 files damaged or missing, 2 volumes available: repairable\n"),
        std::string::npos)
        << checked.out;
    const CliResult result = RunCli({"--repair", "-j2", "set.par"}, dir.Dir());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const auto shown = lines(result.out);
    const auto has = [&](const std::string& line) {
        return std::find(shown.begin(), shown.end(), line) != shown.end();
    };
    EXPECT_TRUE(has("Repaired a.bin") && has("Repaired b.bin")) << result.out;
    // a.bin was missing, so b.bin is the one file with a damaged version to keep.
    EXPECT_TRUE(has("Damaged file kept as b.bin.1")) << result.out;
    ASSERT_GE(std::count(shown.begin(), shown.end(), "Files OK: 2"), 1) << result.out;
    for (const auto& [name, content] : files)
        EXPECT_TRUE(TempDir::Read(dir.Path(name)) == content) << name;
    EXPECT_TRUE(TempDir::Read(dir.Path("b.bin.1")) == damaged);
    fs::remove(TempDir::Native(dir.Path("b.bin.1")));
    const auto parchive = RunShell("cd " + ShellQuoted(dir.Dir()) + " && parchive c set.par 2>&1");
    // parchive is judged by what it prints, par2 below by its exit status.
    EXPECT_NE(parchive.output.find("All files found"), std::string::npos) << parchive.output;
    EXPECT_EQ(RunShell("cd " + ShellQuoted(dir.Dir()) + " && par2 verify -q set.par").status, 0);
    EXPECT_EQ(RunCli({"set.par"}, dir.Dir()).status, 0);
}

TEST_F(Par1RepairCommandTest, CtrlCMidRepairLeavesEveryFileAsItWasAndNoTemporaryFile)
{
    makePar1(dir.Dir(),
        {{"a.bin", RandomBytes(std::size_t(40) << 20, 3)},
            {"b.bin", RandomBytes(std::size_t(40) << 20, 4)}},
        1);
    // One file lost and one volume made: repairable, and the repair has 40 MiB to rebuild, which
    // leaves time to stop it.
    fs::remove(TempDir::Native(dir.Path("a.bin")));
    // Taken without a.bin, so the comparison at the end also demands that no part-built a.bin is
    // left.
    const auto before = snapshot(dir.Dir());
    FirstNameMade made(dir.Dir());
    CliProcess process({"--repair", "--no-cache", "-j1", "--memory", "1", "set.par"}, dir.Dir(), {},
        CliOutput::Caught, 100);
    ASSERT_TRUE(made.Wait(process))
        << "the repair ended before it could be stopped: " << process.Out();
    ::kill(process.Pid(), SIGINT);
    EXPECT_EQ(process.Wait(), 130) << process.Out();
    EXPECT_TRUE(snapshot(dir.Dir()) == before);
}

} // namespace
