// The file layer's promises that hold on every system.
#include "core/platform/fileio.h"

#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(FileIo, StatTellsFilesFromFoldersAndNothing)
{
    TempDir dir;
    const std::string file = dir.Write("f", "abc");
    fs::create_directory(TempDir::Native(dir.Path("sub")));
    fileio::FileInfo info, again;
    ASSERT_TRUE(fileio::Stat(file, info));
    EXPECT_TRUE(info.regular);
    EXPECT_FALSE(info.directory);
    EXPECT_EQ(info.size, 3);
    // Two looks at an untouched file must compare equal, or a FileInfo could not tell whether the
    // file changed between them.
    ASSERT_TRUE(fileio::Stat(file, again));
    EXPECT_EQ(info, again);
    ASSERT_TRUE(fileio::Stat(dir.Path("sub"), info));
    EXPECT_TRUE(info.directory);
    EXPECT_FALSE(info.regular);
    EXPECT_FALSE(fileio::Stat(dir.Path("none"), info));
    EXPECT_FALSE(fileio::Stat("", info));
    // The string holds a NUL after the path of a file that exists. Handed on as a C string it
    // would end there and find that file, so the whole string has to be judged and refused.
    EXPECT_FALSE(fileio::Stat(file + std::string(1, '\0') + "tail", info));
}

TEST(FileIo, StatSeesWhatAWriteChanges)
{
    TempDir dir;
    const std::string file = dir.Write("f", "abc");
    fileio::FileInfo before, after;
    ASSERT_TRUE(fileio::Stat(file, before));
    fs::last_write_time(TempDir::Native(file),
        fs::last_write_time(TempDir::Native(file)) + std::chrono::seconds(5));
    ASSERT_TRUE(fileio::Stat(file, after));
    // Set through the standard library, which keeps whole seconds on Windows.
    EXPECT_GT(after.modified - before.modified, 4'000'000'000);
    // The times are in nanoseconds. A file written at 10.7 s is moved to 15.7 s, which is stored
    // as 15 where fractions are dropped: the difference is 4.3 s, hence more than 4 and at most 5.
    EXPECT_LE(after.modified - before.modified, 5'000'000'000);
    EXPECT_EQ(after.inode, before.inode);
    dir.Write("other", "abc");
    ASSERT_TRUE(fileio::Stat(dir.Path("other"), after));
    // The inode stands for identity: a new time stamp leaves it alone, and a second file with
    // equal bytes does not share it.
    EXPECT_NE(after.inode, before.inode);
}

TEST(FileIo, WholeFilesAreReadUpToANulWhenAsked)
{
    TempDir dir;
    fs::create_directory(TempDir::Native(dir.Path("sub")));
    // Filled beforehand, so that the empty string expected after the failed reads proves that a
    // failure clears the buffer and leaves no old bytes to be taken for the file's.
    std::string bytes = "left over";
    fileio::FileInfo info;
    for (const char* name : {"sub", "none"})
        EXPECT_FALSE(fileio::ReadFile(dir.Path(name), bytes, info, false)) << name;
    EXPECT_EQ(bytes, "");
    const std::string text("ab\0cd", 5);
    dir.Write("f", text);
    ASSERT_TRUE(fileio::ReadFile(dir.Path("f"), bytes, info, false));
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(info.size, 5);
    fileio::FileInfo now;
    fileio::Stat(dir.Path("f"), now);
    // What the read reports must match a separate Stat, so that a caller can compare the two later
    // to see whether its copy is still current.
    EXPECT_EQ(info, now);
    ASSERT_TRUE(fileio::ReadFile(dir.Path("f"), bytes, info, true));
    // Reading up to a NUL keeps the NUL itself: of the five bytes, three come back.
    EXPECT_EQ(bytes, std::string("ab\0", 3));
}

TEST(FileIo, AppendGoesOnlyToAnExistingFile)
{
    TempDir dir;
    fileio::FileInfo info;
    EXPECT_FALSE(fileio::AppendFile(dir.Path("none"), "x", info));
    EXPECT_FALSE(fs::exists(TempDir::Native(dir.Path("none"))));
    fs::create_directory(TempDir::Native(dir.Path("sub")));
    EXPECT_FALSE(fileio::AppendFile(dir.Path("sub"), "x", info));
    const std::string file = dir.Write("f", "a");
    ASSERT_TRUE(fileio::AppendFile(file, "bc", info));
    EXPECT_EQ(TempDir::Read(file), "abc");
    fileio::FileInfo now;
    fileio::Stat(file, now);
    // The info has to describe the file after the append, with a size of 3 and not the 1 it had
    // before.
    EXPECT_EQ(info, now);
}

TEST(FileIo, ReplaceWritesTheNewBytesAndLeavesNothingElse)
{
    TempDir dir;
    // The old text has 14 bytes and the new one 3, so an overwrite that did not cut the file would
    // leave a visible tail.
    const std::string file = dir.Write("f", "old and longer");
    ASSERT_TRUE(fileio::ReplaceFile(file, "new"));
    EXPECT_EQ(TempDir::Read(file), "new");
    ASSERT_TRUE(fileio::ReplaceFile(dir.Path("created"), "x"));
    EXPECT_EQ(TempDir::Read(dir.Path("created")), "x");
    fs::create_directory(TempDir::Native(dir.Path("sub")));
    EXPECT_FALSE(fileio::ReplaceFile(dir.Path("sub"), "x"));
    EXPECT_TRUE(fs::is_directory(TempDir::Native(dir.Path("sub"))));
    EXPECT_FALSE(fileio::ReplaceFile(dir.Path("none/f"), "x"));
    // The three entries are f, created and sub. A temporary file left by a successful or a refused
    // replacement would make it four.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(TempDir::Native(dir.Dir())), fs::directory_iterator()),
        3);
}

TEST(FileIo, NewFileIsWrittenOnlyWhereNothingIs)
{
    TempDir dir;
    ASSERT_TRUE(fileio::CreateNewFile(dir.Path("new"), "bytes"));
    EXPECT_EQ(TempDir::Read(dir.Path("new")), "bytes");
    const std::string old = dir.Write("old", "kept");
    EXPECT_FALSE(fileio::CreateNewFile(old, "lost"));
    EXPECT_EQ(TempDir::Read(old), "kept");
    fs::create_directory(TempDir::Native(dir.Path("sub")));
    EXPECT_FALSE(fileio::CreateNewFile(dir.Path("sub"), "x"));
    EXPECT_TRUE(fs::is_directory(TempDir::Native(dir.Path("sub"))));
    EXPECT_FALSE(fileio::CreateNewFile(dir.Path("none/f"), "x"));
    // No temporary file stays behind.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(TempDir::Native(dir.Dir())), fs::directory_iterator()),
        3);
}

TEST(FileIo, FoldersAreMadeWithTheirParents)
{
    TempDir dir;
    const std::string deep = dir.Path("a/b/c");
    ASSERT_TRUE(fileio::MakeFolders(deep));
    EXPECT_TRUE(fs::is_directory(TempDir::Native(deep)));
    EXPECT_TRUE(fileio::MakeFolders(deep));
    // Write returns the path of the file it makes, and the next check needs that file too: it
    // blocks both a folder below it and a folder of its own name.
    EXPECT_FALSE(fileio::MakeFolders(dir.Write("file", "") + "/sub"));
    EXPECT_FALSE(fileio::MakeFolders(dir.Path("file")));
}

TEST(FileIo, LockIsHeldUntilReleased)
{
    TempDir dir;
    const std::string path = dir.Path("x.lock");
    const std::chrono::milliseconds wait(50);
    fileio::FileLock first;
    ASSERT_TRUE(first.Acquire(path, wait));
    EXPECT_TRUE(first.Held());
    fileio::FileLock second;
    EXPECT_FALSE(second.Acquire(path, wait)); // gives up after its wait
    // RemoveUnused must leave the file while the lock is held, even though the holder is in the
    // same process.
    EXPECT_FALSE(fileio::FileLock::RemoveUnused(path));
    EXPECT_TRUE(fs::exists(TempDir::Native(path)));
    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(second.Acquire(path, wait));
    second.Release();
    EXPECT_TRUE(fileio::FileLock::RemoveUnused(path));
    EXPECT_FALSE(fs::exists(TempDir::Native(path)));
    fileio::FileLock onFolder;
    EXPECT_FALSE(onFolder.Acquire(dir.Dir(), wait));
}

TEST(FileIo, NamesBeyondAsciiWorkForEveryCall)
{
    TempDir dir;
    // The literal is split because the hex escape would otherwise take the following e as another
    // digit.
    const std::string name = "Gr\xc3\xb6\xc3\x9f"
                             "e \xe6\x97\xa5\xd0\x96";
    const std::string file = dir.Path(name + ".FAC");
    ASSERT_TRUE(fileio::ReplaceFile(file, "a\r\n"));
    fileio::FileInfo info;
    ASSERT_TRUE(fileio::AppendFile(file, "b\r\n", info));
    std::string bytes;
    ASSERT_TRUE(fileio::ReadFile(file, bytes, info, true));
    EXPECT_EQ(bytes, "a\r\nb\r\n");
    // Reading through the test's own helper shows that the bytes are under the true name on disk,
    // and that the calls above did not merely agree with one another.
    EXPECT_EQ(TempDir::Read(file), bytes);
    ASSERT_TRUE(fileio::MakeFolders(dir.Path(name + "/" + name)));
    fileio::FileLock lock;
    EXPECT_TRUE(lock.Acquire(dir.Path(name + "/" + name + "/x.lock"), std::chrono::seconds(1)));
    const std::string canonical = fileio::CanonicalPath(file);
    EXPECT_TRUE(
        canonical.ends_with("/" + name + ".FAC") || canonical.ends_with("\\" + name + ".FAC"))
        << canonical;
    EXPECT_TRUE(fs::equivalent(TempDir::Native(canonical), TempDir::Native(file)));
}
