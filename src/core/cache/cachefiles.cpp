/*
 * Passes each file operation of the cache straight on to fileio, or to the lock handed in, and
 * returns its result unchanged. No operation here calls another and no state is kept, so a
 * subclass can replace one and leave the rest as they are.
 */
#include "core/cache/cachefiles.h"

bool CacheFiles::StatFile(const std::string& path, fileio::FileInfo& info)
{
    return fileio::Stat(path, info);
}

bool CacheFiles::IsLink(const std::string& path)
{
    return fileio::IsLink(path);
}

bool CacheFiles::ReadFile(const std::string& path, std::string& bytes, fileio::FileInfo& info)
{
    return fileio::ReadFile(path, bytes, info, true);
}

bool CacheFiles::AppendFile(
    const std::string& path, const std::string& bytes, fileio::FileInfo& info)
{
    return fileio::AppendFile(path, bytes, info);
}

bool CacheFiles::ReplaceFile(const std::string& path, const std::string& bytes)
{
    return fileio::ReplaceFile(path, bytes);
}

std::string CacheFiles::RecordFolder()
{
    return fileio::UserCacheFolder();
}

bool CacheFiles::Lock(
    fileio::FileLock& lock, const std::string& path, std::chrono::milliseconds wait)
{
    return lock.Acquire(path, wait);
}
