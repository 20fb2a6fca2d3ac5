#pragma once
// Which file a verification saw, as far as a later look can tell it again:
// the file's identity (its inode, or file index on Windows), size, the time
// of its last write and the stamp of its last change of any kind (see
// FileInfo::ChangeStamp). A write always moves the stamp, even when a tool
// puts the write time back.

#include "core/platform/fileio.h"

#include <chrono>
#include <cstdint>

struct VerifiedFile {
    std::int64_t size = -1; // -1: vouches for no file
    std::int64_t modified = 0; // nanoseconds since 1970
    std::int64_t stamp = 0; // FileInfo::ChangeStamp
    std::uint64_t inode = 0;
    bool operator==(const VerifiedFile&) const = default;

    // Whether the file now at the name is the very file seen, unchanged.
    bool Matches(const fileio::FileInfo& now) const;
    // A file as a look finds it.
    static VerifiedFile Of(const fileio::FileInfo& file);
    // 64 bits that tell this file from any other with all but certainty: an
    // MD5 keyed with a secret of the process, so no file can be made to
    // match another's on purpose.
    std::uint64_t Fingerprint() const;

    // The file a read saw: as it was opened (openedAt, nanoseconds since
    // 1970, taken before the open) and as it was after the read. It vouches
    // for nothing when it changed during the read, or had changed so
    // shortly before the open that a later change could leave the same
    // times on a file system with coarse ones.
    static VerifiedFile OfRead(const fileio::FileInfo& opened, std::int64_t openedAt,
        const fileio::FileInfo& after, std::chrono::nanoseconds settle);

    // Whether a file last changed as given was settled when opened at openedAt.
    static bool Settled(
        const fileio::FileInfo& opened, std::int64_t openedAt, std::chrono::nanoseconds settle);
};
