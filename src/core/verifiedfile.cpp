/*
 * A read yields a usable result only if the file's details are the same before and after it, and
 * its newest timestamp was already at least settle old at opening.
 */
#include "core/verifiedfile.h"

#include <algorithm>

bool VerifiedFile::Matches(const fileio::FileInfo& now) const
{
    // A negative size never matches, so an entry without a real size vouches for nothing.
    return size >= 0 && now.regular && now.size == size && now.modified == modified
        && now.changed == changed && now.inode == inode;
}

bool VerifiedFile::Settled(
    const fileio::FileInfo& opened, std::int64_t openedAt, std::chrono::nanoseconds settle)
{
    return std::max(opened.modified, opened.changed) <= openedAt - settle.count();
}

VerifiedFile VerifiedFile::OfRead(const fileio::FileInfo& opened, std::int64_t openedAt,
    const fileio::FileInfo& after, std::chrono::nanoseconds settle)
{
    const VerifiedFile file {opened.size, opened.modified, opened.changed, opened.inode};
    if (!file.Matches(after) || !Settled(opened, openedAt, settle))
        return {};
    return file;
}
