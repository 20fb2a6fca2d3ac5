/*
 * Turns the looks before and after a read into a record of the file, or into one of size -1, which
 * Matches refuses whatever it is shown; later looks are compared with that record field by field.
 */
#include "core/cache/verifiedfile.h"

#include "digest/md5.h"

#include <algorithm>
#include <array>
#include <random>

bool VerifiedFile::Matches(const fileio::FileInfo& now) const
{
    return size >= 0 && now.regular && now.size == size && now.modified == modified
        && now.ChangeStamp() == stamp && now.inode == inode;
}

bool VerifiedFile::Settled(
    const fileio::FileInfo& opened, std::int64_t openedAt, std::chrono::nanoseconds settle)
{
    // With a settle of 2 s and an open at 10 s, a last change at 8 s counts as settled, one at 9 s
    // does not.
    return std::max(opened.modified, opened.changed) <= openedAt - settle.count();
}

VerifiedFile VerifiedFile::Of(const fileio::FileInfo& file)
{
    return {file.size, file.modified, file.ChangeStamp(), file.inode};
}

std::uint64_t VerifiedFile::Fingerprint() const
{
    static const std::array<std::uint32_t, 4> secret = [] {
        std::random_device random;
        return std::array<std::uint32_t, 4> {random(), random(), random(), random()};
    }();
    // The secret is drawn once per process, so a fingerprint compares only with others of the same
    // run and is useless once stored.
    const std::array<std::uint64_t, 6> words {secret[0] | std::uint64_t(secret[1]) << 32,
        secret[2] | std::uint64_t(secret[3]) << 32, std::uint64_t(size), std::uint64_t(modified),
        std::uint64_t(stamp), inode};
    TMD5 md5;
    md5.Init();
    md5.Update(words.data(), static_cast<std::int32_t>(sizeof words));
    md5.Final();
    return md5.Digest[0] | std::uint64_t(md5.Digest[1]) << 32;
}

VerifiedFile VerifiedFile::OfRead(const fileio::FileInfo& opened, std::int64_t openedAt,
    const fileio::FileInfo& after, std::chrono::nanoseconds settle)
{
    const VerifiedFile file = Of(opened);
    if (!file.Matches(after) || !Settled(opened, openedAt, settle))
        return {};
    return file;
}
