#pragma once

#include "core/platform/fileio.h"

#include <string>

// The file operations of the cache and its records, as seams: tests override
// them to inject faults, and a cache that must not touch the disk overrides
// them all.
class CacheFiles {
public:
    virtual ~CacheFiles() = default;

    // False when nothing is at the path.
    virtual bool StatFile(const std::string& path, fileio::FileInfo& info);
    // The name is a symbolic link, which is read but never written.
    virtual bool IsLink(const std::string& path);
    // The text of a regular file, up to its first NUL, and the file as opened.
    virtual bool ReadFile(const std::string& path, std::string& bytes, fileio::FileInfo& info);
    // Appends bytes in a single write to an existing regular file.
    virtual bool AppendFile(
        const std::string& path, const std::string& bytes, fileio::FileInfo& info);
    // Replaces the file as a whole, so a crash or a full disk never leaves a
    // damaged one; a file we may not write is left as it is.
    virtual bool ReplaceFile(const std::string& path, const std::string& bytes);
    // Where records and locks are kept; empty: neither is kept.
    virtual std::string RecordFolder();
    virtual bool Lock(
        fileio::FileLock& lock, const std::string& path, std::chrono::milliseconds wait);
};
