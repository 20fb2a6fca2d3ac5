// The file layer on Windows: devices, attributes, long paths, the cache folder.
#include "core/platform/fileio.h"

#include "tempdir.h"
#include "userenv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

// The system's narrow ReplaceFile is a macro that would rename ours.
#undef ReplaceFile

namespace fs = std::filesystem;

namespace {

// A failed query returns INVALID_FILE_ATTRIBUTES, which has all bits set, so a flag test alone
// would pass for a missing file. The callers compare the file's content first.
DWORD attributesOf(const std::string& path)
{
    return GetFileAttributesW(TempDir::Native(path).c_str());
}

} // namespace

TEST(FileIoWin32, DevicesAreNoFiles)
{
    std::string bytes;
    fileio::FileInfo info;
    // Windows takes these names for devices whatever the current folder is: NUL opens and reads as
    // empty, and CON could wait for typing. The calls have to refuse them.
    for (const char* device : {"NUL", "CON"}) {
        SCOPED_TRACE(device);
        EXPECT_FALSE(fileio::ReadFile(device, bytes, info, false));
        EXPECT_FALSE(fileio::AppendFile(device, "x", info));
        EXPECT_FALSE(fileio::ReplaceFile(device, "x"));
        // Stat may succeed or fail on a device, as long as it does not report a regular file.
        if (fileio::Stat(device, info)) {
            EXPECT_FALSE(info.regular);
        }
    }
}

TEST(FileIoWin32, ReadOnlyFileIsLeftExactlyAsItIs)
{
    TempDir dir;
    const std::string file = dir.Write("set.FAC", "a\n");
    ASSERT_TRUE(SetFileAttributesW(TempDir::Native(file).c_str(), FILE_ATTRIBUTE_READONLY));
    // Tries whether the system enforces the attribute at all, since the refusals below rest on
    // that. GTEST_SKIP leaves the test at once, so the handle is closed and the attribute reset
    // before it.
    const HANDLE writable = CreateFileW(TempDir::Native(file).c_str(), GENERIC_WRITE,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (writable != INVALID_HANDLE_VALUE) {
        CloseHandle(writable);
        SetFileAttributesW(TempDir::Native(file).c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this system lets us write a read-only file (Wine run by root)";
    }
    fileio::FileInfo info;
    EXPECT_FALSE(fileio::ReplaceFile(file, "b\r\n"));
    EXPECT_FALSE(fileio::AppendFile(file, "b\r\n", info));
    EXPECT_EQ(TempDir::Read(file), "a\n");
    EXPECT_TRUE(attributesOf(file) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(
        std::distance(fs::directory_iterator(TempDir::Native(dir.Dir())), fs::directory_iterator()),
        1);
    // DeleteFile refuses a read-only file, so the attribute has to go before the folder can be
    // cleared away.
    SetFileAttributesW(TempDir::Native(file).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileIoWin32, ReplaceKeepsTheFilesAttributes)
{
    TempDir dir;
    const std::string file = dir.Write("set.FAC", "a\n");
    ASSERT_TRUE(SetFileAttributesW(
        TempDir::Native(file).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(fileio::ReplaceFile(file, "b\r\n"));
    EXPECT_EQ(TempDir::Read(file), "b\r\n");
    // A new file moved over the old one would bring its own attributes, so the hidden flag must
    // have been carried over. The archive flag would prove little, as a write sets it anyway.
    EXPECT_TRUE(attributesOf(file) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(FileIoWin32, PathsPastTheOldLengthLimitWork)
{
    TempDir dir;
    std::vector<std::string> folders;
    std::string folder = dir.Dir();
    // The path grows by 41 characters a round until it is well past MAX_PATH, which is 260: from a
    // length of 60 it takes six rounds to reach 306.
    while (folder.size() < 300) {
        folder += std::string(40, 'd') + "\\";
        folders.push_back(folder);
    }
    ASSERT_TRUE(fileio::MakeFolders(folder.substr(0, folder.size() - 1)));
    const std::string file = folder + "set.FAC";
    ASSERT_TRUE(fileio::ReplaceFile(file, "a\r\n"));
    fileio::FileInfo info;
    ASSERT_TRUE(fileio::AppendFile(file, "b\r\n", info));
    std::string bytes;
    ASSERT_TRUE(fileio::ReadFile(file, bytes, info, true));
    EXPECT_EQ(bytes, "a\r\nb\r\n");
    ASSERT_TRUE(fileio::Stat(file, info));
    EXPECT_EQ(info.size, 6);
    {
        // The block ends the lock before its file is deleted below. That DeleteFileW must succeed,
        // so the lock file has to outlive the lock.
        fileio::FileLock lock;
        EXPECT_TRUE(lock.Acquire(folder + "x.lock", std::chrono::seconds(1)));
    }
    const std::string canonical = fileio::CanonicalPath(file);
    EXPECT_TRUE(canonical.ends_with(std::string(40, 'd') + "\\set.FAC")) << canonical;
    // The standard library cannot take such paths down.
    const auto farPath = [](const std::string& path) {
        // The prefix lifts the length limit but also turns off path normalisation, so forward
        // slashes must become backslashes first.
        return std::wstring(L"\\\\?\\") + TempDir::Native(path).make_preferred().wstring();
    };
    EXPECT_TRUE(DeleteFileW(farPath(file).c_str()));
    EXPECT_TRUE(DeleteFileW(farPath(folder + "x.lock").c_str()));
    // RemoveDirectoryW takes only empty folders, and the list holds the outermost first, so it is
    // walked backwards.
    for (auto at = folders.rbegin(); at != folders.rend(); ++at)
        EXPECT_TRUE(RemoveDirectoryW(farPath(*at).c_str())) << *at;
}

TEST(FileIoWin32, CanonicalPathResolvesTheFolderAndKeepsTheName)
{
    TempDir dir;
    fs::create_directory(TempDir::Native(dir.Path("real")));
    const std::string canonical = fileio::CanonicalPath(dir.Path("real/../real/./set.FAC"));
    EXPECT_TRUE(canonical.ends_with("\\real\\set.FAC")) << canonical;
    EXPECT_EQ(fileio::CanonicalPath(dir.Path("real\\set.FAC")), canonical);
    EXPECT_EQ(fileio::CanonicalPath(dir.Path("none/set.FAC")), "");
    EXPECT_EQ(fileio::CanonicalPath("FAC"), fileio::CanonicalPath(".\\FAC"));
}

TEST(FileIoWin32, UserCacheFolderIsInTheLocalApplicationData)
{
    const std::string saved = GetEnv("LOCALAPPDATA");
    const struct {
        // An empty folder means there is none. C:relative names a drive but depends on that
        // drive's current folder, so it counts as relative. D:/data keeps its slash and gets a
        // backslash only at the join.
        const char *local, *folder;
    } cases[] = {
        {"C:\\Users\\u\\AppData\\Local", "C:\\Users\\u\\AppData\\Local\\quorvin"},
        {"D:/data", "D:/data\\quorvin"},
        {"\\\\server\\share\\u", "\\\\server\\share\\u\\quorvin"},
        {"relative", ""},
        {"C:relative", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        c.local ? SetEnv("LOCALAPPDATA", c.local) : UnsetEnv("LOCALAPPDATA");
        // EXPECT_EQ goes on after a failure, so a wrong result does not keep the variable, which
        // belongs to the whole process, from being put back below.
        EXPECT_EQ(fileio::UserCacheFolder(), c.folder) << (c.local ? c.local : "(unset)");
    }
    SetEnv("LOCALAPPDATA", saved);
}
