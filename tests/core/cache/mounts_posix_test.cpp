// Records vouch only on file systems that keep change times themselves:
// sets on real mounts of each kind. Mounting needs root and the tools; a
// test that cannot mount skips itself and says why.
#include "core/platform/changetimes.h"
#include "core/run/checker.h"

#include "recordingview.h"
#include "tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool quietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A file system mounted on a folder until the end of the scope.
class Mount {
public:
    // Why it could not be mounted, empty once mounted.
    std::string why;

    Mount(const std::string& command, const std::string& on, bool fuse)
        : on_(on)
        , fuse_(fuse)
    {
        if (::geteuid() != 0)
            why = "mounting needs root";
        else if (!quietly(command))
            why = "could not mount: " + command;
    }
    ~Mount()
    {
        if (why.empty())
            quietly((fuse_ ? "fusermount3 -u " : "umount ") + on_);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

private:
    std::string on_;
    bool fuse_;
};

bool have(const char* tool)
{
    return quietly(std::string("command -v ") + tool);
}

} // namespace

struct MountCase {
    const char* what;
    const char* tool; // needed to make or mount it
    bool fromImage; // the set is put into a read-only image first
    const char* mount; // {image} and {at} stand for the paths
    bool fuse;
    bool keeps;
};

class MountedSets : public ::testing::TestWithParam<MountCase> { };

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_P(MountedSets, CachedNamesAreTrustedOnlyWhereTheChangeTimeIsTheSystemsOwn)
{
    const MountCase& c = GetParam();
    if (!have(c.tool) || (c.fuse && !fs::exists("/dev/fuse")))
        GTEST_SKIP() << c.what << ": no " << c.tool << (c.fuse ? " or no /dev/fuse" : "");
    TempDir dir;
    const std::string image = dir.Path("image"), at = dir.Path("at");
    fs::create_directory(at);
    std::string command = c.mount;
    if (c.fromImage) {
        // A good file, its list, and a cache line for it, as a run leaves them.
        fs::create_directory(dir.Path("set"));
        dir.Write("set/a.bin", "123456789");
        dir.Write("set/set.sfv", "a.bin CBF43926\r\n");
        dir.Write("set/set.FAC", "a.bin\r\n");
        command = "mksquashfs " + dir.Path("set") + " {image} -quiet -noappend && " + command;
    } else {
        command = "truncate -s 2M {image} && " + command;
    }
    for (const auto& [key, value] : {std::pair {"{image}", image}, std::pair {"{at}", at}})
        for (std::size_t p; (p = command.find(key)) != std::string::npos;)
            command.replace(p, std::string(key).size(), value);
    const Mount mount(command, at, c.fuse);
    if (!mount.why.empty())
        GTEST_SKIP() << c.what << ": " << mount.why;

    EXPECT_EQ(platform::KeepsChangeTimes(at), c.keeps);
    if (!c.fromImage) {
        write(at + "/a.bin", "123456789");
        write(at + "/set.sfv", "a.bin CBF43926\r\n");
    }
    RecordingView view;
    Checker checker(view);
    checker.SetYieldInterval({});
    checker.SetJobs(1, std::chrono::nanoseconds(0));
    // Twice: the first run makes the record (of a file that a line of the
    // image's cache already names), the second would use it.
    for (int run = 0; run < 2; ++run) {
        checker.Load(at + "/set.sfv");
        EXPECT_EQ(checker.Items[0].InfoText(), c.keeps && run == 1 ? "FAC OK" : "Unchecked");
        checker.Checkit();
    }
    EXPECT_EQ(checker.Items[0].InfoText(), c.keeps ? "FAC OK" : "File OK");
    EXPECT_EQ(TempDir::Read(at + "/set.FAC"), "a.bin\r\n");
}

const MountCase Kinds[] = {
    {"ext2 image on a loop device", "mke2fs", false,
        "mke2fs -q -t ext2 {image} && mount -o loop {image} {at}", false, true},
    {"tmpfs", "mount", false, "mount -t tmpfs none {at}", false, true},
    {"squashfs image on a loop device", "mksquashfs", true,
        "mount -t squashfs -o loop,ro {image} {at}", false, false},
    {"squashfs image through FUSE", "squashfuse", true, "squashfuse {image} {at}", true, false},
};
const char* const KindNames[] = {"Ext2", "Tmpfs", "Squashfs", "SquashfsFuse"};

INSTANTIATE_TEST_SUITE_P(Kinds, MountedSets, ::testing::ValuesIn(Kinds),
    [](const ::testing::TestParamInfo<MountCase>& info) {
        return std::string(KindNames[info.index]);
    });
