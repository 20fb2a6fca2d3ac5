/*
 * Checks a cache of names, stored as text with one name to a CRLF-ended line, against real files
 * in a temporary folder. Many cases write the bytes by hand, act through InFac, AddToFac or
 * RemoveFromFac, and then compare the file byte for byte, so that answers and disk are held to
 * each other. SetPath comes before the other calls on a cache. The fault cases override the file
 * operations, put something other than a regular file at the path, or act as another user in a
 * child process; a change that cannot be written is dropped and the disk stays as it was.
 */
#include "core/faccache.h"

#include "tempdir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(FacCache, PathReplacesTheTextAfterTheLastDot)
{
    // The last dot counts wherever it stands: in "/dl.new/set" it is the folder's, so "new/set" is
    // replaced and "/dl.FAC" results. Without a dot the whole text gives way to "FAC".
    const struct {
        const char* list;
        const char* cache;
    } cases[] = {
        {"/dl/set.sfv", "/dl/set.FAC"},
        {"/dl/set.SFV", "/dl/set.FAC"},
        {"/dl/set.part1.sfv", "/dl/set.part1.FAC"},
        {"/dl/set.PAR", "/dl/set.FAC"},
        {"/dl/set.P01", "/dl/set.FAC"},
        {"/dl/set.", "/dl/set.FAC"},
        {"/dl.new/set", "/dl.FAC"},
        {"set", "FAC"},
        {"", "FAC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FacCache::PathFor(c.list), c.cache) << c.list;
}

class FacCacheTest : public ::testing::Test {
protected:
    // Declared before path, which is built from it: members are initialised in the order of
    // declaration.
    TempDir dir;
    std::string path = dir.Path("set.FAC");
    FacCache cache;
    void SetUp() override { cache.SetPath(path); }
    std::string bytes() const { return TempDir::Read(path); }
};

TEST_F(FacCacheTest, NoFileMeansNothingListedAndAddCreatesIt)
{
    EXPECT_FALSE(cache.InFac("a"));
    // Removing from a cache that does not exist must not create it, as the next check shows.
    cache.RemoveFromFac("a");
    EXPECT_FALSE(std::filesystem::exists(path));
    cache.AddToFac("a.bin");
    cache.AddToFac("b\\c.bin");
    EXPECT_EQ(bytes(), "a.bin\r\nb\\c.bin\r\n");
    EXPECT_TRUE(cache.InFac("b\\c.bin"));
}

TEST_F(FacCacheTest, NamesMatchWithOnlyAToZFolded)
{
    dir.Write("set.FAC", "Movie.R00\r\n\xC3\xA9t\xC3\xA9.bin\r\n");
    EXPECT_TRUE(cache.InFac("movie.r00"));
    EXPECT_TRUE(cache.InFac("MOVIE.R00"));
    EXPECT_FALSE(cache.InFac("\xC3\x89T\xC3\x89.BIN")); // accented letters are not folded
    // A name already listed in another case adds no second line, and the first spelling stays.
    cache.AddToFac("MOVIE.r00");
    EXPECT_EQ(bytes(), "Movie.R00\r\n\xC3\xA9t\xC3\xA9.bin\r\n");
}

TEST_F(FacCacheTest, WholeLineIsComparedSoTrailingBlankDoesNotMatch)
{
    dir.Write("set.FAC", "a.bin \r\n");
    EXPECT_FALSE(cache.InFac("a.bin"));
    EXPECT_TRUE(cache.InFac("a.bin "));
}

TEST_F(FacCacheTest, RemoveDeletesEveryMatchAndKeepsTheOrder)
{
    dir.Write("set.FAC", "x\r\nA\r\ny\r\na\r\nz\r\n");
    cache.RemoveFromFac("a");
    EXPECT_EQ(bytes(), "x\r\ny\r\nz\r\n");
}

TEST_F(FacCacheTest, OtherLineEndsAreReadAndRewrittenWithCrLf)
{
    // Three line ends in one file: LF, a lone CR, and none after the last name, which still
    // counts. Adding "d" then brings the older lines into CRLF form too.
    dir.Write("set.FAC", "a\nb\rc");
    EXPECT_TRUE(cache.InFac("b"));
    EXPECT_TRUE(cache.InFac("c"));
    cache.AddToFac("d");
    EXPECT_EQ(bytes(), "a\r\nb\r\nc\r\nd\r\n");
}

TEST_F(FacCacheTest, RemovingTheLastNameLeavesAnEmptyFile)
{
    cache.AddToFac("only");
    cache.RemoveFromFac("ONLY");
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(bytes(), "");
    EXPECT_FALSE(cache.InFac("only"));
}

TEST_F(FacCacheTest, EditsByAnotherProgramAreSeen)
{
    cache.AddToFac("a");
    EXPECT_TRUE(cache.InFac("a"));
    // The same object has already answered for the old content, so a list it still holds must not
    // be used once the file has changed.
    dir.Write("set.FAC", "b\r\n"); // a new file: another identity
    EXPECT_FALSE(cache.InFac("a"));
    EXPECT_TRUE(cache.InFac("b"));
    cache.AddToFac("c");
    EXPECT_EQ(bytes(), "b\r\nc\r\n");
}

TEST_F(FacCacheTest, NamesThatCannotBeReadBackAreNeverWritten)
{
    cache.AddToFac("ok");
    // A CR or LF inside a name would come back as two names, and a NUL would end the reading. The
    // last string needs its length of 3, or it would be just "a".
    for (const std::string& name :
        {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)})
        cache.AddToFac(name);
    EXPECT_EQ(bytes(), "ok\r\n");
}

TEST_F(FacCacheTest, ReadingStopsAtNul)
{
    // The 10 bytes include the NUL after "b". That name counts although no line end precedes the
    // NUL; "c" lies behind it and is not seen.
    dir.Write("set.FAC", std::string("a\r\nb\0\r\nc\r\n", 10));
    EXPECT_TRUE(cache.InFac("b"));
    EXPECT_FALSE(cache.InFac("c"));
}

TEST(FacCacheFaults, CacheBelowARegularFileIsNeitherReadNorWritten)
{
    TempDir dir;
    // With a regular file where a folder is needed, the path can be neither opened nor created.
    const std::string blocker = dir.Write("file", "x");
    FacCache cache;
    cache.SetPath(blocker + "/set.FAC");
    cache.AddToFac("a");
    EXPECT_FALSE(cache.InFac("a"));
    EXPECT_EQ(TempDir::Read(blocker), "x");
}

// Fails the file operations a test names.
class FaultyCache final : public FacCache {
public:
    // All off at first, so a FaultyCache acts like the real one until a test sets a flag.
    bool failRead = false, failAppend = false, failReplace = false;

protected:
    bool ReadFile(const std::string& path, std::string& bytes, fileio::FileInfo& info) override
    {
        // The flag is tested first, so on a forced failure the real operation does not run and the
        // disk is not touched.
        return !failRead && FacCache::ReadFile(path, bytes, info);
    }
    bool AppendFile(
        const std::string& path, const std::string& bytes, fileio::FileInfo& info) override
    {
        return !failAppend && FacCache::AppendFile(path, bytes, info);
    }
    bool ReplaceFile(const std::string& path, const std::string& bytes) override
    {
        return !failReplace && FacCache::ReplaceFile(path, bytes);
    }
};

TEST(FacCacheFaults, UnreadableCacheIsLeftAloneAndCountsAsEmpty)
{
    TempDir dir;
    const std::string path = dir.Write("set.FAC", "a\r\nb\r\n");
    FaultyCache cache;
    cache.SetPath(path);
    cache.failRead = true;
    EXPECT_FALSE(cache.InFac("a"));
    // An unreadable cache counts as empty for questions, but must not be treated so for changes:
    // writing out a list without "a" and "b" would lose them.
    cache.AddToFac("c");
    cache.RemoveFromFac("a");
    EXPECT_EQ(TempDir::Read(path), "a\r\nb\r\n");
    // The failure is not remembered: the same object reads the file again and finds its names.
    cache.failRead = false;
    EXPECT_TRUE(cache.InFac("a"));
}

TEST(FacCacheFaults, FailedWritesLoseTheChangeButNotTheCache)
{
    TempDir dir;
    const std::string path = dir.Write("set.FAC", "a\r\nb\r\n");
    FaultyCache cache;
    cache.SetPath(path);
    // Both ways of writing fail, so the result does not hang on which one a change takes.
    cache.failAppend = cache.failReplace = true;
    cache.AddToFac("c");
    // After a failed write the answers follow the disk, not the change that was asked for.
    EXPECT_FALSE(cache.InFac("c"));
    cache.RemoveFromFac("a");
    EXPECT_TRUE(cache.InFac("a"));
    EXPECT_EQ(TempDir::Read(path), "a\r\nb\r\n");
}

TEST(FacCacheFaults, FailedRenameLeavesNoTemporaryFile)
{
    TempDir dir;
    // A folder stands at the cache's own name, and a file cannot be renamed over a folder.
    std::filesystem::create_directory(dir.Path("set.FAC"));
    FacCache cache;
    cache.SetPath(dir.Path("set.FAC"));
    cache.AddToFac("a");
    EXPECT_FALSE(cache.InFac("a"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("set.FAC")));
    // One entry, the folder itself, so no temporary file stayed beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Dir()),
                  std::filesystem::directory_iterator()),
        1);
}

TEST(FacCacheFaults, CacheThatIsNoRegularFileIsUnreadableAndNeverWritten)
{
    TempDir dir;
    // Each kind goes wrong in its own way: opening a FIFO without a writer can block, /dev/zero
    // never ends, and /dev/null reads as an empty cache that a rewrite could replace.
    ASSERT_EQ(::mkfifo(dir.Path("fifo.FAC").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.Path("zero.FAC"));
    fs::create_symlink("/dev/null", dir.Path("null.FAC"));
    ::alarm(60); // a cache that blocks ends the test instead of hanging it
    for (const char* name : {"fifo.FAC", "zero.FAC", "null.FAC"}) {
        SCOPED_TRACE(name);
        FacCache cache;
        cache.SetPath(dir.Path(name));
        EXPECT_FALSE(cache.InFac("a"));
        cache.AddToFac("a");
        cache.AddVerified("b", 1, 1, 0, "00000000");
        cache.RemoveFromFac("a");
        EXPECT_FALSE(cache.InFac("a"));
        EXPECT_FALSE(cache.InFac("b"));
    }
    ::alarm(0);
    EXPECT_TRUE(fs::is_fifo(dir.Path("fifo.FAC")));
    EXPECT_EQ(fs::read_symlink(dir.Path("zero.FAC")), "/dev/zero");
    EXPECT_EQ(fs::read_symlink(dir.Path("null.FAC")), "/dev/null");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 3);
}

TEST(FacCacheFaults, ByteOrderMarksInTheCacheAreNames)
{
    TempDir dir;
    const std::string path = dir.Path("set.FAC");
    // Both literals are split after the mark, because the "a" and "b" that follow are hex digits
    // and would join the escape.
    const std::string utf16 = "\xFF\xFE"
                              "a.bin";
    const std::string utf8 = "\xEF\xBB\xBF"
                             "b.bin";
    {
        // This cache is gone before the next one starts, so the second has to learn the names from
        // the disk.
        FacCache cache;
        cache.SetPath(path);
        cache.AddToFac(utf16);
        cache.AddToFac(utf8);
        cache.AddToFac("c.bin");
    }
    FacCache again;
    again.SetPath(path);
    EXPECT_TRUE(again.InFac(utf16));
    EXPECT_TRUE(again.InFac(utf8));
    EXPECT_FALSE(again.InFac("a.bin"));
    // Removing a name shortens the file, and the marks before the other names must come through
    // that unchanged.
    again.RemoveFromFac("c.bin");
    EXPECT_EQ(TempDir::Read(path), utf16 + "\r\n" + utf8 + "\r\n");
}

namespace {

// Runs a cache's changes in a child process as the user "nobody", and tells
// whether the child got through.
bool asNobody(const std::function<void()>& work)
{
    // The child is a copy of the whole test process. It leaves by _exit so that it neither runs
    // further tests nor destroys its copy of TempDir.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as failed, as does one with a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Content, owner and mode in one value, so a single comparison shows whether a file was changed or
// swapped for another.
struct Owned {
    std::string bytes;
    uid_t owner;
    mode_t mode;
    bool operator==(const Owned&) const = default;
};

Owned ownedOf(const std::string& path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    // The mask keeps the permission, set-id and sticky bits and drops the file type.
    return {TempDir::Read(path), st.st_uid, static_cast<mode_t>(st.st_mode & 07777)};
}

} // namespace

TEST(FacCacheFaults, CacheWeMayNotWriteIsLeftExactlyAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as another user";
    TempDir dir;
    ::chmod(dir.Dir().c_str(), 0777); // the folder lets anyone rename over the cache
    // Neither file may be written by user 65534: the first is its own but 0444, the second is
    // root's and 0644 gives others reading only. Renaming needs rights on the folder alone, so a
    // replacement would get through if the file's own rights were not looked at.
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"read-only for its owner", 65534, 0444},
        {"another user's", 0, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("set.FAC", "a\nb\n"); // not our form: a rewrite
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
        ::chmod(path.c_str(), c.mode);
        // Taken after chown and chmod, so it holds the state the child meets.
        const Owned before = ownedOf(path);
        ASSERT_TRUE(asNobody([&] {
            ::setenv("XDG_CACHE_HOME", (dir.Dir() + "cache").c_str(), 1);
            FacCache cache;
            cache.SetPath(path);
            cache.AddToFac("c");
            cache.AddVerified("d", 1, 1, 0, "00000000");
            cache.RemoveFromFac("a");
            // Failed expectations in the child would not reach the parent's results, so it reports
            // through its exit code.
            if (!cache.InFac("a") || cache.InFac("c"))
                ::_exit(1);
        }));
        EXPECT_EQ(ownedOf(path), before);
    }
}

TEST(FacCacheFaults, RewriteKeepsPermissionsAndOwner)
{
    TempDir dir;
    // Bare LF line ends force a full rewrite when "c" is added, where a plain append would keep
    // mode and owner by itself.
    const std::string path = dir.Write("set.FAC", "a\nb\n");
    ::chmod(path.c_str(), 0604);
    // Only root can give the file away; for others the owner stays the user running the test, and
    // the mode is still checked.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    const uid_t owner = ownedOf(path).owner;
    FacCache cache;
    cache.SetPath(path);
    cache.AddToFac("c");
    EXPECT_EQ(ownedOf(path), (Owned {"a\r\nb\r\nc\r\n", owner, 0604}));
}
