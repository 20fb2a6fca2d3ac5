// Two processes changing one cache at once: every name either of them added
// survives, with its record. Processes are forked, so this file is POSIX-only.
#include "core/cache/faccache.h"
#include "core/cache/verifiedrecords.h"
#include "core/platform/fileio.h"
#include "core/text/textlines.h"

#include "tempdir.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Names = 150;

pid_t spawn(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    return child;
}

} // namespace

TEST(CacheHammer, TwoProcessesLoseNoName)
{
    TempDir dir;
    const std::string path = dir.Write("set.FAC", "");
    // One appends only; the other rewrites the whole cache after each of its
    // additions, the moment at which an unlocked append would be lost.
    const pid_t appender = spawn([&] {
        FacCache cache;
        cache.SetPath(path);
        for (int i = 0; i < Names; ++i)
            cache.AddVerified("a" + std::to_string(i), VerifiedFile {i, i, i, std::uint64_t(i)},
                DigestKind::CRC32, "00000000");
    });
    const pid_t rewriter = spawn([&] {
        FacCache cache;
        cache.SetPath(path);
        for (int i = 0; i < Names; ++i) {
            cache.AddVerified("b" + std::to_string(i), VerifiedFile {i, i, i, std::uint64_t(i)},
                DigestKind::MD5, std::string(32, 'F'));
            cache.AddToFac("scratch");
            cache.RemoveFromFac("scratch");
        }
    });
    int status = 0;
    ::waitpid(appender, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::waitpid(rewriter, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto lines = textlines::SplitLines(TempDir::Read(path));
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected;
    for (int i = 0; i < Names; ++i) {
        expected.push_back("a" + std::to_string(i));
        expected.push_back("b" + std::to_string(i));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);

    FacCache cache;
    cache.SetPath(path);
    fileio::FileInfo folder;
    ASSERT_TRUE(fileio::Stat(dir.Dir(), folder));
    for (int i = 0; i < Names; ++i) {
        fileio::FileInfo file;
        file.regular = true;
        file.device = folder.device; // records vouch only on the list's file system
        file.size = file.modified = file.changed = i;
        file.inode = std::uint64_t(i);
        EXPECT_TRUE(cache.Vouches("a" + std::to_string(i), file, DigestKind::CRC32, "00000000"))
            << i;
        EXPECT_FALSE(cache.Vouches("a" + std::to_string(i), file, DigestKind::CRC32, "00000001"))
            << i;
        EXPECT_FALSE(
            cache.Vouches("b" + std::to_string(i), file, DigestKind::MD5, std::string(32, 'E')))
            << i;
    }
}
