#pragma once

#include <cstdint>
#include <string>

// What tells one state of a file from another without reading it: which
// file it is, its size, and when its contents and its inode last changed.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0; // since the epoch
    bool operator==(const FileStamp&) const = default;
};

// False when nothing, or no regular file, is at the path.
bool StampOfPath(const std::string& path, FileStamp& stamp);
// Of an open file.
bool StampOfDescriptor(int fd, FileStamp& stamp);
