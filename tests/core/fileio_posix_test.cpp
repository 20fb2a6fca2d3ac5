// The file layer on POSIX: FIFOs, devices, links, permissions.
#include "core/platform/fileio.h"

#include "tempdir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The permission bits with set-id and sticky, without the file type: a regular file with mode 0640
// gives 0640.
mode_t modeOf(const std::string& path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(FileIoPosix, StatTellsRegularFilesFromEverythingElse)
{
    TempDir dir;
    const std::string file = dir.Write("f", "abc");
    fs::create_directory(dir.Path("sub"));
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fileio::FileInfo info;
    ASSERT_TRUE(fileio::Stat(file, info));
    EXPECT_TRUE(info.regular);
    EXPECT_EQ(info.size, 3);
    struct stat st { };
    ::stat(file.c_str(), &st);
    // Nanoseconds since the epoch in one number. The seconds are widened to 64 bits before the
    // multiplication, which would overflow 32 bits.
    EXPECT_EQ(info.modified, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    EXPECT_EQ(info.inode, st.st_ino);
    ASSERT_TRUE(fileio::Stat(dir.Path("sub"), info));
    EXPECT_TRUE(info.directory);
    EXPECT_FALSE(info.regular);
    ASSERT_TRUE(fileio::Stat(dir.Path("fifo"), info));
    // A FIFO is found, so Stat succeeds, but it is neither of the two kinds.
    EXPECT_FALSE(info.regular || info.directory);
    EXPECT_FALSE(fileio::Stat(dir.Path("none"), info));
    EXPECT_FALSE(fileio::Stat("", info));
    // Cut at the NUL, the path would name the existing file, so it has to be refused as a whole.
    EXPECT_FALSE(fileio::Stat(file + std::string(1, '\0') + "tail", info));
}

TEST(FileIoPosix, OnlyRegularFilesAreRead)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.Path("zero"));
    fs::create_directory(dir.Path("sub"));
    std::string bytes;
    fileio::FileInfo info;
    // The FIFO has no writer and /dev/zero has no end, so a reader that did not check the type
    // first could hang here.
    for (const char* name : {"fifo", "zero", "sub", "none"})
        EXPECT_FALSE(fileio::ReadFile(dir.Path(name), bytes, info, false)) << name;
    // The length is given because the text has a NUL inside; without it only "ab" would be kept.
    const std::string text("ab\0cd", 5);
    dir.Write("f", text);
    ASSERT_TRUE(fileio::ReadFile(dir.Path("f"), bytes, info, false));
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(info.size, 5);
    // With true as the last argument reading ends at the first NUL, which is itself kept: 3 of the
    // 5 bytes.
    ASSERT_TRUE(fileio::ReadFile(dir.Path("f"), bytes, info, true));
    EXPECT_EQ(bytes, std::string("ab\0", 3));
}

TEST(FileIoPosix, AppendNeverGoesToAFifo)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fileio::FileInfo info;
    EXPECT_FALSE(fileio::AppendFile(dir.Path("fifo"), "x", info)); // no reader: would block
    EXPECT_TRUE(fs::is_fifo(dir.Path("fifo")));
}

TEST(FileIoPosix, ReplaceKeepsPermissionsAndLeavesWhatItMayNotWrite)
{
    TempDir dir;
    const std::string file = dir.Write("f", "old");
    ::chmod(file.c_str(), 0640);
    // The mode is that of the old file; a file newly made under the common umask 022 would have
    // 0644 instead.
    ASSERT_TRUE(fileio::ReplaceFile(file, "new"));
    EXPECT_EQ(TempDir::Read(file), "new");
    EXPECT_EQ(modeOf(file), 0640u);
    // Replacing a file that does not exist creates it.
    ASSERT_TRUE(fileio::ReplaceFile(dir.Path("created"), "x"));
    EXPECT_EQ(TempDir::Read(dir.Path("created")), "x");

    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(fileio::ReplaceFile(dir.Path("fifo"), "x"));
    EXPECT_TRUE(fs::is_fifo(dir.Path("fifo")));
    // A rename would put a plain file in place of the link, so refusing must leave the link itself
    // standing.
    fs::create_symlink("/dev/null", dir.Path("null"));
    EXPECT_FALSE(fileio::ReplaceFile(dir.Path("null"), "x"));
    EXPECT_TRUE(fs::is_symlink(dir.Path("null")));
    // Nothing is left behind by the refusals.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 4);
}

TEST(FileIoPosix, CanonicalPathResolvesTheFolderAndKeepsTheName)
{
    TempDir dir;
    fs::create_directory(dir.Path("real"));
    fs::create_directory_symlink(dir.Path("real"), dir.Path("link"));
    // The temporary folder may itself lie behind a link, so the expected paths start from its
    // resolved form.
    const std::string real = fs::canonical(dir.Path("real")).string();
    // No set.FAC exists here: only the folder has to be there, and the name is added as given.
    EXPECT_EQ(fileio::CanonicalPath(dir.Path("link/set.FAC")), real + "/set.FAC");
    EXPECT_EQ(fileio::CanonicalPath(dir.Path("real/../real/x")), real + "/x");
    EXPECT_EQ(fileio::CanonicalPath("FAC"), fs::current_path().string() + "/FAC");
    // A missing folder cannot be resolved, and the result is empty rather than a guess.
    EXPECT_EQ(fileio::CanonicalPath(dir.Path("none/set.FAC")), "");
}

TEST(FileIoPosix, UserCacheFolderFollowsTheEnvironment)
{
    // Copied into strings, because the setenv and unsetenv calls below may invalidate what getenv
    // points to.
    const std::string xdg = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // A relative XDG_CACHE_HOME is passed over in favour of .cache below HOME. With neither
    // variable usable the answer is empty, meaning no folder.
    const struct {
        const char *xdg, *home, *folder;
    } cases[] = {
        {"/x/cache", "/h", "/x/cache/quorvin"},
        {"relative", "/h", "/h/.cache/quorvin"},
        {nullptr, "/h", "/h/.cache/quorvin"},
        {"", "", ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // A null pointer in the table means the variable is unset, which differs from set but
        // empty.
        c.xdg ? ::setenv("XDG_CACHE_HOME", c.xdg, 1) : ::unsetenv("XDG_CACHE_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(fileio::UserCacheFolder(), c.folder) << (c.xdg ? c.xdg : "(unset)");
    }
    ::setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
}

TEST(FileIoPosix, FoldersAreMadeForThisUserOnly)
{
    TempDir dir;
    const std::string deep = dir.Path("a/b/c");
    ASSERT_TRUE(fileio::MakeFolders(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    // The outermost of the three new folders is checked, since those made on the way need the
    // narrow mode as much as the last one.
    EXPECT_EQ(modeOf(dir.Path("a")), 0700u);
    // Folders that are already there count as success, so the call can be repeated.
    EXPECT_TRUE(fileio::MakeFolders(deep));
    EXPECT_FALSE(fileio::MakeFolders(dir.Write("file", "") + "/sub"));
}

TEST(FileIoPosix, AppendThatFillsTheDiskLeavesNoTornLine)
{
    TempDir dir;
    const std::string small = dir.Path("small");
    fs::create_directory(small);
    // Mounting needs rights that an ordinary user lacks, so the test is skipped without them.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Written after the mount; a file made before it would be hidden beneath the new file system.
    const std::string path = dir.Write("small/set.FAC", "a\r\n");
    // Filled up, but for what is left of the cache's own block.
    {
        std::ofstream filler(dir.Path("small/filler"), std::ios::binary);
        const std::string block(4096, 'x');
        // At most 32 blocks of 4096 bytes, 128 KiB or twice what the file system holds; the
        // stream's failure ends the loop earlier.
        for (int i = 0; i < 32 && filler; ++i)
            filler << block << std::flush;
    }
    fileio::FileInfo info;
    // The first bytes may still fit into the block that holds "a" and its line end, but 20002
    // cannot. What was written before the disk ran full has to be taken back, or half a name would
    // stay as the last line.
    EXPECT_FALSE(fileio::AppendFile(path, std::string(20000, 'b') + "\r\n", info));
    EXPECT_EQ(TempDir::Read(path), "a\r\n");
    ::umount(small.c_str());
}

TEST(FileIoPosix, RewriteClearsTheLeftoversOfKilledRewritesOnly)
{
    TempDir dir;
    // Gives the number of a process that has ended: the child exits at once and is waited for, so
    // it does not linger as a zombie that still counts as existing.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = "set.FAC.tmp" + std::to_string(child) + "-3";
    // Carries this process's own number, so its writer is running and the file may be in use.
    const std::string alive = "set.FAC.tmp" + std::to_string(::getpid()) + "-99";
    // Only the first name may go. The third has no process number after "tmp", and the fourth
    // belongs to another cache although its process has ended.
    for (const auto& name : {dead, alive, std::string("set.FAC.tmpx-1"),
             "other.FAC.tmp" + std::to_string(child) + "-0"})
        dir.Write(name, "left over");
    ASSERT_TRUE(fileio::ReplaceFile(dir.Path("set.FAC"), "a\r\n"));
    EXPECT_FALSE(fs::exists(dir.Path(dead)));
    EXPECT_TRUE(fs::exists(dir.Path(alive)));
    EXPECT_TRUE(fs::exists(dir.Path("set.FAC.tmpx-1")));
    EXPECT_TRUE(fs::exists(dir.Path("other.FAC.tmp" + std::to_string(child) + "-0")));
}

TEST(FileIoPosix, NoWriteFollowsALinkAtTheName)
{
    // What the owner of a folder may plant: a link to a file of the user's,
    // and one to where nothing is yet.
    TempDir dir;
    fs::create_directory(dir.Path("real"));
    const std::string target = dir.Write("real/victim", "a\n");
    fs::create_symlink("real/victim", dir.Path("set.FAC"));
    // An open that creates files would follow this link and make real/new, outside the name that
    // was asked for.
    fs::create_symlink(dir.Path("real/new"), dir.Path("dangling.FAC"));
    for (const char* name : {"set.FAC", "dangling.FAC"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.Path(name);
        EXPECT_TRUE(fileio::IsLink(path));
        fileio::FileInfo info;
        EXPECT_FALSE(fileio::AppendFile(path, "b\r\n", info));
        EXPECT_FALSE(fileio::ReplaceFile(path, "c\r\n"));
        // Creating has to fail for the dangling link too, although nothing exists at its target.
        EXPECT_FALSE(fileio::CreateNewFile(path, "d\r\n"));
        EXPECT_TRUE(fs::is_symlink(path));
    }
    EXPECT_EQ(TempDir::Read(target), "a\n");
    EXPECT_FALSE(fs::exists(dir.Path("real/new")));
    // The folder and the two links: the refused writes left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 3);
    // A link among the folders is the path the user gave: written.
    fs::create_directory_symlink("real", dir.Path("linked"));
    // Only the last part of a path is tested for being a link, not the folders before it.
    EXPECT_FALSE(fileio::IsLink(dir.Path("linked/set.FAC")));
    ASSERT_TRUE(fileio::ReplaceFile(dir.Path("linked/set.FAC"), "e\r\n"));
    EXPECT_EQ(TempDir::Read(dir.Path("real/set.FAC")), "e\r\n");
}
