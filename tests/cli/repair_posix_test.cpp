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

class RepairCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("par2"))
            GTEST_SKIP() << "par2 is not installed";
    }

    // The files of a set in folder, and the set made of them.
    void make(const std::string& folder, const std::map<std::string, std::string>& files,
        const std::string& options)
    {
        std::string names;
        for (const auto& [name, content] : files) {
            std::ofstream(TempDir::Native(folder + name), std::ios::binary) << content;
            names += " " + ShellQuoted(name);
        }
        const auto made = RunShell("cd " + ShellQuoted(folder) + " && par2 create -q -q " + options
            + " set.par2" + names + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
    }
    static std::map<std::string, std::string> snapshot(const std::string& folder)
    {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::directory_iterator(TempDir::Native(folder)))
            all[entry.path().filename().string()] = TempDir::Read(entry.path().string());
        return all;
    }
    static void flip(const std::string& path, std::size_t at)
    {
        std::string bytes = TempDir::Read(path);
        bytes[at] ^= 1;
        std::ofstream(TempDir::Native(path), std::ios::binary) << bytes;
    }

    TempDir dir;
    const std::map<std::string, std::string> files {
        {"a.bin", RandomBytes(40000, 1)}, {"b.bin", RandomBytes(20000, 2)}};
};

TEST_F(RepairCommandTest, RepairsPrintsTheRowsAgainAndPar2AgreesAllIsCorrect)
{
    make(dir.Dir(), files, "-s4096 -c4");
    flip(dir.Path("a.bin"), 5);
    fs::remove(TempDir::Native(dir.Path("b.bin")));
    const std::string damaged = TempDir::Read(dir.Path("a.bin"));
    // b.bin's 5 slices and a.bin's first: 6 lost, 4 recovery slices.
    const CliResult refused = RunCli({"--repair", "set.par2"}, dir.Dir());
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("not repairable: 2 more needed"), std::string::npos) << refused.out;
    EXPECT_FALSE(fs::exists(TempDir::Native(dir.Path("b.bin"))));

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
    EXPECT_EQ(shown[shown.size() - 2].rfind("0 slices damaged or missing", 0), 0u) << result.out;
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
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after["b.bin"] == files.at("b.bin"));
}

TEST_F(RepairCommandTest, RepairOptionsAreUsageErrorsElsewhere)
{
    for (const std::vector<std::string>& args : {std::vector<std::string> {"--no-backup", "x.par2"},
             {"--memory", "64", "x.par2"}, {"--repair", "--memory", "0", "x.par2"},
             {"--repair", "--create", "md5", "x"}, {"--create", "md5", "--memory", "64", "x"}}) {
        const CliResult result = RunCli(args, dir.Dir());
        EXPECT_EQ(result.status, 2) << args[0] << " " << args[1];
        EXPECT_NE(result.err.find("Try 'quorvin-check --help'"), std::string::npos) << result.err;
    }
}

TEST_F(RepairCommandTest, CtrlCMidRepairLeavesEveryFileAsItWasAndNoTemporaryFile)
{
    // Long enough to be stopped in: many lost slices, little memory.
    make(dir.Dir(), {{"big.bin", RandomBytes(std::size_t(48) << 20, 3)}}, "-s131072 -r20");
    {
        std::string bytes = TempDir::Read(dir.Path("big.bin"));
        std::fill(bytes.begin() + (1 << 20), bytes.begin() + (1 << 20) + (70 << 17), '\0');
        std::ofstream(TempDir::Native(dir.Path("big.bin")), std::ios::binary) << bytes;
    }
    const auto before = snapshot(dir.Dir());
    // The first name the repair makes in the folder is its rebuilt file's
    // temporary one: from then on it is surely under way and not yet done,
    // however fast this machine is.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.Dir().c_str(), IN_CREATE), 0);
    CliProcess process(
        {"--repair", "-j1", "--memory", "1", "set.par2"}, dir.Dir(), {}, CliOutput::Caught, 100);
    bool created = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!created && std::chrono::steady_clock::now() < deadline
        && process.WaitFor(std::chrono::milliseconds(0)) < 0) {
        pollfd ready {watch, POLLIN, 0};
        if (::poll(&ready, 1, 10) <= 0)
            continue;
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            created = created || (event->len > 0 && std::string(event->name) != "set.FAC");
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    ASSERT_TRUE(created) << "the repair ended before it could be stopped: " << process.Out();
    ::kill(process.Pid(), SIGINT);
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
        mounted_ = RunShell("mount -t tmpfs -o " + options + " tmpfs " + ShellQuoted(path)
                       + " 2>/dev/null")
                       .status
            == 0;
    }
    ~SmallFolder()
    {
        if (mounted_)
            RunShell("umount " + ShellQuoted(path_));
    }
    bool Mounted() const { return mounted_; }
    bool ReadOnly() { return RunShell("mount -o remount,ro " + ShellQuoted(path_)).status == 0; }

private:
    std::string path_;
    bool mounted_ = false;
};

TEST_F(RepairCommandTest, AFullDiskOrAReadOnlyFolderLeavesEveryFileAsItWas)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only folder" : "disk full");
        const std::string folder = dir.Path(readOnly ? "ro/" : "full/");
        SmallFolder small(folder, "size=400k");
        if (!small.Mounted())
            GTEST_SKIP() << "cannot mount a small file system here (not root)";
        // The set and a.bin fill most of it; a second a.bin does not fit.
        make(folder, {{"a.bin", RandomBytes(160000, 5)}}, "-s4096 -r10");
        flip(folder + "a.bin", 100);
        if (readOnly)
            ASSERT_TRUE(small.ReadOnly());
        else
            std::ofstream(TempDir::Native(folder + "filler"), std::ios::binary) << std::string(
                static_cast<std::size_t>(fs::space(TempDir::Native(folder)).available - 60000),
                'f');
        const auto before = snapshot(folder);
        const CliResult result = RunCli({"--repair", "--no-cache", "set.par2"}, folder);
        EXPECT_EQ(result.status, 2) << result.out << result.err;
        EXPECT_NE(result.err.find("repair failed, every file left as it was"), std::string::npos)
            << result.err;
        EXPECT_TRUE(snapshot(folder) == before);
    }
}

} // namespace
