/*
 * Reads and writes at explicit offsets through a descriptor kept in handle_, and changes names
 * through calls that need no open file. OpenRead and CreateNew build an object only around a valid
 * descriptor, which is why the destructor closes it without a test. Each transfer carries its own
 * offset, so no file position has to be kept between calls.
 */
#include "core/platform/randomfile.h"

#include "core/platform/posixfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using posixfile::Retried;

RandomFile::~RandomFile()
{
    ::close(static_cast<int>(handle_));
}

std::unique_ptr<RandomFile> RandomFile::OpenRead(const std::string& path)
{
    fileio::FileInfo info;
    const int fd = posixfile::OpenRegular(path, O_RDONLY, info);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<RandomFile>(new RandomFile(fd));
}

std::unique_ptr<RandomFile> RandomFile::CreateNew(const std::string& path)
{
    if (!posixfile::Usable(path))
        return nullptr;
    // O_EXCL with O_CREAT makes the test for a free name and the creation one step, so nothing can
    // take the name in between. The umask narrows 0666.
    const int fd = Retried([&] {
        return ::open(
            path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    });
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<RandomFile>(new RandomFile(fd));
}

std::int64_t RandomFile::ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    // One pread may give less than asked, so the loop goes on until count or the end. For 100
    // bytes at offset 50 of a 120-byte file, the first call gives 70, the next 0, and 70 is
    // returned.
    while (done < count) {
        const ssize_t got = Retried([&] {
            return ::pread(static_cast<int>(handle_), bytes + done, count - done,
                static_cast<off_t>(offset + done));
        });
        // Bytes already read by earlier rounds are not reported; the caller sees only the error.
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool RandomFile::WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = Retried([&] {
            return ::pwrite(static_cast<int>(handle_), bytes + done, count - done,
                static_cast<off_t>(offset + done));
        });
        // Zero counts as failure too, or the loop might never advance. What earlier rounds wrote
        // stays in the file.
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool RandomFile::Resize(std::uint64_t size)
{
    // Growing the file fills the new part with zeros; shrinking it drops the bytes past size.
    return Retried([&] { return ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)); })
        == 0;
}

bool RandomFile::Flush()
{
    return Retried([&] { return ::fsync(static_cast<int>(handle_)); }) == 0;
}

std::int64_t RandomFile::Size()
{
    struct stat st { };
    if (::fstat(static_cast<int>(handle_), &st) != 0)
        return -1;
    return st.st_size;
}

bool RandomFile::IsLink(const std::string& path)
{
    struct stat st { };
    // lstat looks at the link itself, where stat would follow it and never report one.
    return posixfile::Usable(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool RandomFile::Exists(const std::string& path)
{
    struct stat st { };
    return posixfile::Usable(path) && ::lstat(path.c_str(), &st) == 0;
}

bool RandomFile::Rename(const std::string& from, const std::string& to, bool replace)
{
    if (!posixfile::Usable(from) || !posixfile::Usable(to))
        return false;
    // rename swaps the new file in as one step, so others see either the old or the new one at to.
    if (replace)
        return ::rename(from.c_str(), to.c_str()) == 0;
#ifdef RENAME_NOREPLACE
    // One step where the file system can refuse a name that is there.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors mean that the flag or the call is not supported, so the hard link below is
    // tried. Others, such as EEXIST for a taken name, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // Else a hard link, which fails where a name is; the old name goes once
    // the new one stands.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    // If the old name cannot be removed, the new one is taken back, so that a failed rename does
    // not leave the file under both names.
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

bool RandomFile::MakeFolder(const std::string& path)
{
    // Only the last folder of the path is made: a missing parent gives false, and so does a name
    // already taken.
    return posixfile::Usable(path) && ::mkdir(path.c_str(), 0777) == 0;
}

bool RandomFile::RemoveFolder(const std::string& path)
{
    return posixfile::Usable(path) && ::rmdir(path.c_str()) == 0;
}
