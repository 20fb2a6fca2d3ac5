#include "core/platform/fileio.h"

#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(FileIo, StatTellsRegularFilesFromEverythingElse)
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
    EXPECT_EQ(info.modified, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    EXPECT_EQ(info.inode, st.st_ino);
    ASSERT_TRUE(fileio::Stat(dir.Path("sub"), info));
    EXPECT_TRUE(info.directory);
    EXPECT_FALSE(info.regular);
    ASSERT_TRUE(fileio::Stat(dir.Path("fifo"), info));
    EXPECT_FALSE(info.regular || info.directory);
    EXPECT_FALSE(fileio::Stat(dir.Path("none"), info));
    EXPECT_FALSE(fileio::Stat("", info));
    EXPECT_FALSE(fileio::Stat(file + std::string(1, '\0') + "tail", info));
}

TEST(FileIo, OnlyRegularFilesAreRead)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.Path("zero"));
    fs::create_directory(dir.Path("sub"));
    std::string bytes;
    fileio::FileInfo info;
    for (const char* name : {"fifo", "zero", "sub", "none"})
        EXPECT_FALSE(fileio::ReadFile(dir.Path(name), bytes, info, false)) << name;
    const std::string text("ab\0cd", 5);
    dir.Write("f", text);
    ASSERT_TRUE(fileio::ReadFile(dir.Path("f"), bytes, info, false));
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(info.size, 5);
    ASSERT_TRUE(fileio::ReadFile(dir.Path("f"), bytes, info, true));
    EXPECT_EQ(bytes, std::string("ab\0", 3));
}

TEST(FileIo, AppendGoesOnlyToAnExistingRegularFile)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fileio::FileInfo info;
    EXPECT_FALSE(fileio::AppendFile(dir.Path("fifo"), "x", info)); // no reader: would block
    EXPECT_FALSE(fileio::AppendFile(dir.Path("none"), "x", info));
    EXPECT_FALSE(fs::exists(dir.Path("none")));
    const std::string file = dir.Write("f", "a");
    ASSERT_TRUE(fileio::AppendFile(file, "bc", info));
    EXPECT_EQ(TempDir::Read(file), "abc");
    fileio::FileInfo now;
    fileio::Stat(file, now);
    EXPECT_EQ(info, now);
}

TEST(FileIo, ReplaceKeepsPermissionsAndLeavesWhatItMayNotWrite)
{
    TempDir dir;
    const std::string file = dir.Write("f", "old");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(fileio::ReplaceFile(file, "new"));
    EXPECT_EQ(TempDir::Read(file), "new");
    EXPECT_EQ(modeOf(file), 0640u);
    ASSERT_TRUE(fileio::ReplaceFile(dir.Path("created"), "x"));
    EXPECT_EQ(TempDir::Read(dir.Path("created")), "x");

    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(fileio::ReplaceFile(dir.Path("fifo"), "x"));
    EXPECT_TRUE(fs::is_fifo(dir.Path("fifo")));
    fs::create_symlink("/dev/null", dir.Path("null"));
    EXPECT_FALSE(fileio::ReplaceFile(dir.Path("null"), "x"));
    EXPECT_TRUE(fs::is_symlink(dir.Path("null")));
    // Nothing is left behind by the refusals.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 4);
}

TEST(FileIo, CanonicalPathResolvesTheFolderAndKeepsTheName)
{
    TempDir dir;
    fs::create_directory(dir.Path("real"));
    fs::create_directory_symlink(dir.Path("real"), dir.Path("link"));
    const std::string real = fs::canonical(dir.Path("real")).string();
    EXPECT_EQ(fileio::CanonicalPath(dir.Path("link/set.FAC")), real + "/set.FAC");
    EXPECT_EQ(fileio::CanonicalPath(dir.Path("real/../real/x")), real + "/x");
    EXPECT_EQ(fileio::CanonicalPath("FAC"), fs::current_path().string() + "/FAC");
    EXPECT_EQ(fileio::CanonicalPath(dir.Path("none/set.FAC")), "");
}

TEST(FileIo, UserCacheFolderFollowsTheEnvironment)
{
    const std::string xdg = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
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
        c.xdg ? ::setenv("XDG_CACHE_HOME", c.xdg, 1) : ::unsetenv("XDG_CACHE_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(fileio::UserCacheFolder(), c.folder) << (c.xdg ? c.xdg : "(unset)");
    }
    ::setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
}

TEST(FileIo, FoldersAreMadeForThisUserOnly)
{
    TempDir dir;
    const std::string deep = dir.Path("a/b/c");
    ASSERT_TRUE(fileio::MakeFolders(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(modeOf(dir.Path("a")), 0700u);
    EXPECT_TRUE(fileio::MakeFolders(deep));
    EXPECT_FALSE(fileio::MakeFolders(dir.Write("file", "") + "/sub"));
}

TEST(FileIo, LockIsHeldUntilReleased)
{
    TempDir dir;
    fileio::FileLock first;
    ASSERT_TRUE(first.Acquire(dir.Path("x.lock")));
    EXPECT_TRUE(first.Held());
    first.Release();
    EXPECT_FALSE(first.Held());
    fileio::FileLock second;
    EXPECT_TRUE(second.Acquire(dir.Path("x.lock")));
    fileio::FileLock onFolder;
    EXPECT_FALSE(onFolder.Acquire(dir.Dir()));
}
