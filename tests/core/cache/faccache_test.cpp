/*
 * Checks the list of names that a FacCache keeps in a .FAC file, and the records that let it vouch
 * for a file. The plain tests put bytes on disk, ask or change the cache, and compare the exact
 * bytes afterwards. The fault tests hand the cache a CacheFiles subclass that fails chosen
 * operations or runs code between two reads. Throughout, what the cache answers has to agree with
 * what is on disk, even after a failed write or a change made by someone else.
 */
#include "core/cache/faccache.h"
#include "core/platform/fileio.h"

#include "recordsvouch.h"
#include "tempdir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace fs = std::filesystem;

// Only the part after the last dot of the name itself is replaced: set.part1.sfv becomes
// set.part1.FAC, and a bare final dot counts as an empty extension. Both kinds of slash end the
// folder part.
TEST(FacCache, PathReplacesTheExtensionOfTheListsName)
{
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
        // A name without an extension keeps its folder's dots out of it.
        {"/dl.new/set", "/dl.new/set.FAC"},
        {"rel.d/set", "rel.d/set.FAC"},
        {"dir\\sub.d\\set", "dir\\sub.d\\set.FAC"},
        {"set", "set.FAC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FacCache::PathFor(c.list), c.cache) << c.list;
}

class FacCacheTest : public ::testing::Test {
protected:
    // The order matters: path is initialised from dir, so dir must be declared before it.
    TempDir dir;
    std::string path = dir.Path("set.FAC");
    FacCache cache;
    void SetUp() override { cache.SetPath(path); }
    std::string bytes() const { return TempDir::Read(path); }
};

TEST_F(FacCacheTest, NoFileMeansNothingListedAndAddCreatesIt)
{
    EXPECT_FALSE(cache.InFac("a"));
    // Removing from a cache that does not exist must not create it.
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
    // The name is already listed under another case, so nothing is added and the first spelling
    // stays.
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
    // Three cases in one: a lone line feed, a lone carriage return and a last line without an end.
    dir.Write("set.FAC", "a\nb\rc");
    EXPECT_TRUE(cache.InFac("b"));
    EXPECT_TRUE(cache.InFac("c"));
    // Adding "d" rewrites the old lines too, so the file ends up with one kind of line end.
    cache.AddToFac("d");
    EXPECT_EQ(bytes(), "a\r\nb\r\nc\r\nd\r\n");
}

TEST_F(FacCacheTest, RemovingTheLastNameLeavesAnEmptyFile)
{
    cache.AddToFac("only");
    cache.RemoveFromFac("ONLY");
    // The emptied file stays; it is not deleted with its last name.
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(bytes(), "");
    EXPECT_FALSE(cache.InFac("only"));
}

TEST_F(FacCacheTest, EditsByAnotherProgramAreSeen)
{
    // Made, removed and made again while we look.
    EXPECT_FALSE(cache.InFac("x"));
    dir.Write("set.FAC", "x\r\n");
    EXPECT_TRUE(cache.InFac("x"));
    std::filesystem::remove(path);
    EXPECT_FALSE(cache.InFac("x"));
    // Asked twice, so that an answer remembered from the first look at the missing file is tested
    // too.
    EXPECT_FALSE(cache.InFac("x"));
    dir.Write("set.FAC", "y\r\n");
    EXPECT_TRUE(cache.InFac("y"));
    std::filesystem::remove(path);

    cache.AddToFac("a");
    EXPECT_TRUE(cache.InFac("a"));
    dir.Write("set.FAC", "b\r\n"); // a new file: another identity
    // Both files are 3 bytes long, so a cache that compared sizes alone would still answer from
    // the old list.
    EXPECT_FALSE(cache.InFac("a"));
    EXPECT_TRUE(cache.InFac("b"));
    // The name must be added to the list now on disk; writing from the old one would bring "a"
    // back and lose "b".
    cache.AddToFac("c");
    EXPECT_EQ(bytes(), "b\r\nc\r\n");
}

TEST_F(FacCacheTest, NamesThatCannotBeReadBackAreNeverWritten)
{
    cache.AddToFac("ok");
    // A line end inside a name would make two names of it when read, and reading stops at a NUL.
    // The length 3 is given because the string would otherwise end at its NUL.
    for (const std::string& name :
        {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)})
        cache.AddToFac(name);
    EXPECT_EQ(bytes(), "ok\r\n");
}

TEST_F(FacCacheTest, ReadingStopsAtNul)
{
    // The 10 bytes are 3 for "a", 4 for "b" with its NUL, and 3 for "c". The name cut short by the
    // NUL still counts; what follows it does not.
    dir.Write("set.FAC", std::string("a\r\nb\0\r\nc\r\n", 10));
    EXPECT_TRUE(cache.InFac("b"));
    EXPECT_FALSE(cache.InFac("c"));
}

TEST(FacCacheFaults, CacheBelowARegularFileIsNeitherReadNorWritten)
{
    TempDir dir;
    const std::string blocker = dir.Write("file", "x");
    FacCache cache;
    // A regular file stands where the path needs a folder, so the cache can be neither opened nor
    // created.
    cache.SetPath(blocker + "/set.FAC");
    cache.AddToFac("a");
    EXPECT_FALSE(cache.InFac("a"));
    EXPECT_EQ(TempDir::Read(blocker), "x");
}

// Fails the file operations a test names; failRecords fails every write in
// the folder of records, as a full disk or a read-only folder would.
class FaultyFiles final : public CacheFiles {
public:
    // Public and changeable, so that a test can switch faults on and off while the cache owns the
    // object.
    bool failRead = false, failAppend = false, failReplace = false, failRecords = false;

    bool ReadFile(const std::string& path, std::string& bytes, fileio::FileInfo& info) override
    {
        // The fault is tested first, so a failing call never reaches the disk.
        return !failRead && CacheFiles::ReadFile(path, bytes, info);
    }
    bool AppendFile(
        const std::string& path, const std::string& bytes, fileio::FileInfo& info) override
    {
        return !failAppend && !inRecords(path) && CacheFiles::AppendFile(path, bytes, info);
    }
    bool ReplaceFile(const std::string& path, const std::string& bytes) override
    {
        return !failReplace && !inRecords(path) && CacheFiles::ReplaceFile(path, bytes);
    }

private:
    bool inRecords(const std::string& path)
    {
        // Matches by the start of the path, so failRecords leaves the .FAC file itself writable.
        return failRecords && path.starts_with(RecordFolder());
    }
};

// The file as it is now, as a read would record it.
VerifiedFile fileNow(const std::string& path, fileio::FileInfo& info)
{
    // Fills info for the caller as well: the record is made from it, and Vouches later needs the
    // same details.
    fileio::Stat(path, info);
    return VerifiedFile::Of(info);
}

TEST(FacCacheFaults, NameWhoseRecordCannotBeWrittenIsNotListed)
{
    TempDir dir;
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    fileio::FileInfo info;
    const VerifiedFile file = fileNow(dir.Write("a.bin", "123456789"), info);
    auto files = std::make_unique<FaultyFiles>();
    // Taken before the pointer is moved into the cache. The object stays where it is, so the
    // reference holds as long as the cache lives.
    FaultyFiles& faults = *files;
    FacCache cache(std::move(files));
    cache.SetPath(dir.Path("set.FAC"));
    faults.failRecords = true;
    // CBF43926 is the CRC-32 of "123456789", the usual check value.
    cache.AddVerified("a.bin", file, DigestKind::CRC32, "CBF43926");
    // Without its record the name must not be listed either, so not even the .FAC file is created.
    EXPECT_FALSE(cache.InFac("a.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("set.FAC")));
    faults.failRecords = false;
    cache.AddVerified("a.bin", file, DigestKind::CRC32, "CBF43926");
    EXPECT_TRUE(cache.Vouches("a.bin", info, DigestKind::CRC32, "CBF43926"));
}

// Runs a hook once, right after the file at a path was read.
class RacedFiles final : public CacheFiles {
public:
    std::string racedPath;
    std::function<void()> afterRead;

    bool ReadFile(const std::string& path, std::string& bytes, fileio::FileInfo& info) override
    {
        const bool read = CacheFiles::ReadFile(path, bytes, info);
        // The path is compared so that reading a record does not set the hook off. The exchange
        // empties the hook before running it, so it cannot run twice.
        if (afterRead && path == racedPath)
            std::exchange(afterRead, nullptr)();
        return read;
    }
};

TEST(FacCacheFaults, RemovalByAnotherProcessBetweenTheReadsNeverLeavesANameTrusted)
{
    TempDir dir;
    const std::string path = dir.Path("set.FAC");
    const std::string good = dir.Write("a.bin", "123456789");
    fileio::FileInfo info;
    {
        FacCache verifier;
        verifier.SetPath(path);
        // Puts both the name and its record on disk, for the reader below to find.
        verifier.AddVerified("a.bin", fileNow(good, info), DigestKind::CRC32, "CBF43926");
    }
    // Changed since, with its size and write time as they were.
    const auto time = std::filesystem::last_write_time(good);
    // Same length as before, and the write time is put back, so neither size nor write time gives
    // the change away.
    dir.Write("a.bin", "12345678X");
    std::filesystem::last_write_time(good, time);
    fileNow(good, info);

    auto files = std::make_unique<RacedFiles>();
    RacedFiles& race = *files;
    FacCache reader(std::move(files));
    reader.SetPath(path);
    FacCache remover; // another process that found the file bad
    remover.SetPath(path);
    // The remover runs inside the reader's own read, on the same thread. Were the reader holding a
    // lock, it could not release it until the hook returns, so the wait is kept short.
    remover.SetLockWait(std::chrono::milliseconds(50));
    race.racedPath = path;
    // The reader already holds the old list, with a.bin in it, when the name is removed.
    race.afterRead = [&] { remover.RemoveFromFac("a.bin"); };
    EXPECT_FALSE(reader.Vouches("a.bin", info, DigestKind::CRC32, "CBF43926"));
}

TEST(FacCacheFaults, CacheHoldingNulIsReadButNeverWritten)
{
    TempDir dir;
    const std::string bytes("a\r\nb\0\r\nc\r\n", 10);
    const std::string path = dir.Write("set.FAC", bytes);
    fileio::FileInfo info;
    const VerifiedFile file = fileNow(dir.Write("a", "123456789"), info);
    FacCache cache;
    cache.SetPath(path);
    EXPECT_TRUE(cache.InFac("a"));
    cache.AddVerified("d", file, DigestKind::CRC32, "CBF43926");
    // Reading stops at the NUL, so a rewrite from the names read would lose "c" behind it. That is
    // why additions are refused.
    cache.AddToFac("e");
    EXPECT_FALSE(cache.InFac("d"));
    // A name that cannot leave the cache keeps a record that vouches for nothing.
    cache.RemoveFromFac("a");
    EXPECT_TRUE(cache.InFac("a"));
    // The name is still listed, but it may no longer be vouched for, since it was meant to go.
    EXPECT_FALSE(cache.Vouches("a", info, DigestKind::CRC32, "CBF43926"));
    EXPECT_EQ(TempDir::Read(path), bytes);
}

TEST(FacCacheFaults, UnreadableCacheIsLeftAloneAndCountsAsEmpty)
{
    TempDir dir;
    const std::string path = dir.Write("set.FAC", "a\r\nb\r\n");
    auto files = std::make_unique<FaultyFiles>();
    FaultyFiles& faults = *files;
    FacCache cache(std::move(files));
    cache.SetPath(path);
    // An unreadable cache looks empty. Writing "c" on that basis would wipe out "a" and "b", so
    // both changes must be dropped.
    faults.failRead = true;
    EXPECT_FALSE(cache.InFac("a"));
    cache.AddToFac("c");
    cache.RemoveFromFac("a");
    EXPECT_EQ(TempDir::Read(path), "a\r\nb\r\n");
    faults.failRead = false;
    // The failure is not remembered: the next question reads the file again.
    EXPECT_TRUE(cache.InFac("a"));
}

TEST(FacCacheFaults, FailedWritesLoseTheChangeButNotTheCache)
{
    TempDir dir;
    const std::string path = dir.Write("set.FAC", "a\r\nb\r\n");
    auto files = std::make_unique<FaultyFiles>();
    FaultyFiles& faults = *files;
    FacCache cache(std::move(files));
    cache.SetPath(path);
    // Both ways of writing fail, so neither an addition nor a removal can get to disk. The answers
    // must then follow the old file, not the wanted change.
    faults.failAppend = faults.failReplace = true;
    cache.AddToFac("c");
    EXPECT_FALSE(cache.InFac("c"));
    cache.RemoveFromFac("a");
    EXPECT_TRUE(cache.InFac("a"));
    EXPECT_EQ(TempDir::Read(path), "a\r\nb\r\n");
}

TEST(FacCacheFaults, FailedRenameLeavesNoTemporaryFile)
{
    TempDir dir;
    // A file cannot be renamed over a folder, so a folder at the cache's path makes the last step
    // of a rewrite fail.
    std::filesystem::create_directory(dir.Path("set.FAC"));
    FacCache cache;
    cache.SetPath(dir.Path("set.FAC"));
    cache.AddToFac("a");
    EXPECT_FALSE(cache.InFac("a"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("set.FAC")));
    // The one entry is the folder itself; any temporary file would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Dir()),
                  std::filesystem::directory_iterator()),
        1);
}

TEST(FacCacheFaults, ByteOrderMarksInTheCacheAreNames)
{
    TempDir dir;
    const std::string path = dir.Path("set.FAC");
    // The literal is split because a hex escape takes in every hex digit after it, and the "a" of
    // a.bin is one.
    const std::string utf16 = "\xFF\xFE"
                              "a.bin";
    const std::string utf8 = "\xEF\xBB\xBF"
                             "b.bin";
    {
        FacCache cache;
        cache.SetPath(path);
        cache.AddToFac(utf16);
        cache.AddToFac(utf8);
        cache.AddToFac("c.bin");
    }
    // A second cache has to get the names from disk, so this tests reading them back and not the
    // first one's memory.
    FacCache again;
    again.SetPath(path);
    EXPECT_TRUE(again.InFac(utf16));
    EXPECT_TRUE(again.InFac(utf8));
    EXPECT_FALSE(again.InFac("a.bin"));
    // Forces a rewrite, which must carry the marks over as part of the names.
    again.RemoveFromFac("c.bin");
    EXPECT_EQ(TempDir::Read(path), utf16 + "\r\n" + utf8 + "\r\n");
}
