// The cache on POSIX: FIFOs, devices, owners and permissions.
#include "core/cache/faccache.h"

#include "tempdir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(FacCacheFaults, CacheThatIsNoRegularFileIsUnreadableAndNeverWritten)
{
    TempDir dir;
    // Opening a FIFO to read normally blocks until a writer comes, and /dev/zero never ends, so a
    // cache that simply opened and read these would hang.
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
        cache.AddVerified(
            "b", VerifiedFile {1, 1, 1, std::uint64_t(1)}, DigestKind::CRC32, "00000000");
        cache.RemoveFromFac("a");
        EXPECT_FALSE(cache.InFac("a"));
        EXPECT_FALSE(cache.InFac("b"));
    }
    ::alarm(0);
    // A rewrite that renames a new file into place would have replaced the FIFO or the links by a
    // regular file.
    EXPECT_TRUE(fs::is_fifo(dir.Path("fifo.FAC")));
    EXPECT_EQ(fs::read_symlink(dir.Path("zero.FAC")), "/dev/zero");
    EXPECT_EQ(fs::read_symlink(dir.Path("null.FAC")), "/dev/null");
    // Just the three entries made above: no temporary file is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 3);
}

TEST(FacCacheFaults, ACacheThatIsALinkIsReadAndNeverWritten)
{
    // A set's cache planted as a link to a file of the user's, whose names
    // are read; and one to where nothing is yet, which is not made.
    TempDir dir;
    const std::string victim = dir.Write("victim", "a\nfile\n");
    fs::create_symlink("victim", dir.Path("set.FAC"));
    fs::create_symlink(dir.Path("crontab"), dir.Path("dangling.FAC"));
    for (const char* name : {"set.FAC", "dangling.FAC"}) {
        SCOPED_TRACE(name);
        FacCache cache;
        cache.SetPath(dir.Path(name));
        // The link to an existing file is read through, so "a" is found; the dangling one counts
        // as an empty cache.
        EXPECT_EQ(cache.InFac("a"), name == std::string("set.FAC"));
        cache.AddToFac("echo PWNED;#");
        cache.AddVerified(
            "b", VerifiedFile {1, 1, 1, std::uint64_t(1)}, DigestKind::CRC32, "00000000");
        cache.RemoveFromFac("a");
        EXPECT_FALSE(cache.InFac("b"));
        EXPECT_FALSE(cache.Writes());
        EXPECT_EQ(cache.NotWritten(),
            dir.Path(name) + " is left as it is: it is a symbolic link, which is never written");
        // The link itself must survive too, as a rename over it would spare the victim but replace
        // the link.
        EXPECT_TRUE(fs::is_symlink(dir.Path(name)));
    }
    EXPECT_EQ(TempDir::Read(victim), "a\nfile\n");
    // Opening a dangling link for writing could create its target, so the target's absence is
    // checked as well.
    EXPECT_FALSE(fs::exists(dir.Path("crontab")));
}

namespace {

// Runs a cache's changes in a child process as the user "nobody", and tells
// whether the child got through.
bool asNobody(const std::function<void()>& work)
{
    // The identity is given up in a child because a process that has dropped root cannot take it
    // back for the tests that follow. The child leaves by _exit, so it runs no destructors of the
    // parent's objects, such as the one of the shared TempDir.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as failed, just like one with a status other than 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    return {TempDir::Read(path), st.st_uid, static_cast<mode_t>(st.st_mode & 07777)};
}

} // namespace

TEST(FacCacheFaults, CacheWeMayNotWriteIsLeftExactlyAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as another user";
    TempDir dir;
    ::chmod(dir.Dir().c_str(), 0777); // the folder lets anyone rename over the cache
    // In the first case nobody owns the file but has no write bit; in the second root owns it and
    // others may only read. The open folder would allow a rename in both, so the cache has to
    // respect the file's own permissions.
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
        const Owned before = ownedOf(path);
        // A failed EXPECT in the child would not reach the parent's results, so the child reports
        // through its exit status. The changed XDG_CACHE_HOME stays in the child.
        ASSERT_TRUE(asNobody([&] {
            ::setenv("XDG_CACHE_HOME", (dir.Dir() + "cache").c_str(), 1);
            FacCache cache;
            cache.SetPath(path);
            cache.AddToFac("c");
            cache.AddVerified(
                "d", VerifiedFile {1, 1, 1, std::uint64_t(1)}, DigestKind::CRC32, "00000000");
            cache.RemoveFromFac("a");
            // The refused changes must not show in memory either: "a" is still listed and "c" is
            // not.
            if (!cache.InFac("a") || cache.InFac("c"))
                ::_exit(1);
        }));
        EXPECT_EQ(ownedOf(path), before);
    }
}

TEST(FacCacheFaults, RewriteKeepsPermissionsAndOwner)
{
    TempDir dir;
    const std::string path = dir.Write("set.FAC", "a\nb\n");
    ::chmod(path.c_str(), 0604);
    // Only root can give the file away. For other users the owner stays their own, and the test
    // still checks the mode.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    const uid_t owner = ownedOf(path).owner;
    FacCache cache;
    cache.SetPath(path);
    cache.AddToFac("c");
    // The bare line feeds have become CR LF, which shows that the whole file was rewritten and not
    // just appended to.
    EXPECT_EQ(ownedOf(path), (Owned {"a\r\nb\r\nc\r\n", owner, 0604}));
}
