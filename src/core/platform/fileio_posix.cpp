#include "core/platform/fileio.h"

#include "core/platform/leftovers.h"
#include "core/platform/posixfile.h"
#include "core/platform/readwhole.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fileio {

namespace {

using posixfile::Retried;
using posixfile::Usable;

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n
            = Retried([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder a path names a file in, open, so that the name is looked up
// there alone: a link at the name is never followed. -1 on failure.
int openFolderOf(const std::string& path)
{
    return Retried(
        [&] { return ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

bool processGone(std::uint64_t process)
{
    return process > 0 && process <= std::uint64_t(INT_MAX) && ::kill(pid_t(process), 0) != 0
        && errno == ESRCH;
}

} // namespace

bool Stat(const std::string& path, FileInfo& info)
{
    struct stat st { };
    if (!Usable(path) || ::stat(path.c_str(), &st) != 0)
        return false;
    posixfile::Describe(st, info);
    return true;
}

bool ReadFile(const std::string& path, std::string& bytes, FileInfo& info, bool untilNul)
{
    bytes.clear();
    const int fd = posixfile::OpenRegular(path, O_RDONLY, info);
    if (fd < 0)
        return false;
    const bool ok = ReadWhole(
        [&](char* chunk, std::size_t size) -> std::int64_t {
            return Retried([&] { return ::read(fd, chunk, size); });
        },
        info.size, untilNul, bytes);
    ::close(fd);
    return ok;
}

bool IsLink(const std::string& path)
{
    struct stat st { };
    return Usable(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool AppendFile(const std::string& path, const std::string& bytes, FileInfo& info)
{
    if (!Usable(path))
        return false;
    const int folder = openFolderOf(path);
    if (folder < 0)
        return false;
    const int fd = Retried([&] {
        return ::openat(folder, nameOf(path).c_str(),
            O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    ::close(folder);
    if (fd < 0)
        return false;
    if (!posixfile::DescribeRegular(fd, info)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    struct stat st { };
    bool ok = writeAll(fd, bytes) && ::fstat(fd, &st) == 0;
    const int error = errno;
    if (!ok && ::ftruncate(fd, info.size) != 0) {
        // Nothing more can be done: the caller reads the file anew.
    }
    ok = ::close(fd) == 0 && ok;
    if (ok)
        posixfile::Describe(st, info);
    else
        errno = error;
    return ok;
}

namespace {

// Writes bytes to a temporary file beside path, made where no name was,
// flushed to disk, and moves it to path with place(folder, temp, name):
// false, with the temporary file gone, when either fails. old, when given,
// is the file replaced, whose permission bits (and owner, where we may) the
// new one keeps. Names are looked up in the folder opened once, and no link
// at them is followed.
template <typename Place>
bool writeInPlace(int folder, const std::string& path, const std::string& bytes,
    const struct stat* old, Place place)
{
    const std::string name = nameOf(path);
    RemoveLeftovers(folderOf(path), name, processGone,
        [](const std::string& leftover) { ::unlink(leftover.c_str()); });
    static std::atomic<unsigned> serial {0};
    const std::string temp = TemporaryName(name, std::uint64_t(::getpid()), serial++);
    const int fd = Retried([&] {
        return ::openat(
            folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
    if (fd < 0)
        return false;
    if (old) {
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Not ours to give away: the new file stays ours.
        }
        ::fchmod(fd, old->st_mode & 07777);
    }
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && place(temp, name);
    if (!ok) {
        const int error = errno;
        ::unlinkat(folder, temp.c_str(), 0);
        errno = error;
        return false;
    }
    // The rename is on disk only once the folder is.
    ::fsync(folder);
    return true;
}

} // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    if (!Usable(path))
        return false;
    const int folder = openFolderOf(path);
    if (folder < 0)
        return false;
    // Only a regular file we may write ourselves is replaced, never through
    // a link: the rename would need no more than the folder's permission.
    struct stat old { };
    bool existed = false;
    const int probe = Retried([&] {
        return ::openat(folder, nameOf(path).c_str(),
            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (probe >= 0) {
        const bool regular = ::fstat(probe, &old) == 0 && S_ISREG(old.st_mode);
        ::close(probe);
        if (!regular) {
            ::close(folder);
            errno = EINVAL;
            return false;
        }
        existed = true;
    } else if (errno != ENOENT) {
        const int error = errno;
        ::close(folder);
        errno = error;
        return false;
    }
    const bool ok = writeInPlace(folder, path, bytes, existed ? &old : nullptr,
        [&](const std::string& temp, const std::string& name) {
            return ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
        });
    const int error = errno;
    ::close(folder);
    errno = error;
    return ok;
}

bool CreateNewFile(const std::string& path, const std::string& bytes)
{
    if (!Usable(path))
        return false;
    const int folder = openFolderOf(path);
    if (folder < 0)
        return false;
    const bool ok = writeInPlace(
        folder, path, bytes, nullptr, [&](const std::string& temp, const std::string& name) {
            // A link fails where anything is at path, whatever came there
            // meanwhile; a file system without links gets the rename after a look.
            if (::linkat(folder, temp.c_str(), folder, name.c_str(), 0) == 0) {
                ::unlinkat(folder, temp.c_str(), 0);
                return true;
            }
            if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
                return false;
            struct stat st { };
            if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
                return false;
            }
            return ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
        });
    const int error = errno;
    ::close(folder);
    errno = error;
    return ok;
}

std::string LastError()
{
    return std::strerror(errno);
}

bool RemoveFile(const std::string& path)
{
    return Usable(path) && ::unlink(path.c_str()) == 0;
}

std::string CanonicalPath(const std::string& path)
{
    if (!Usable(path))
        return {};
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* folder = ::realpath(folderOf(path).c_str(), nullptr);
    if (!folder)
        return {};
    std::string canonical(folder);
    std::free(folder);
    if (canonical != "/")
        canonical += '/';
    return canonical + name;
}

std::string UserCacheFolder()
{
    // Only an absolute setting counts; a relative one is to be ignored.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/quorvin";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/quorvin";
    return {};
}

bool MakeFolders(const std::string& path)
{
    if (!Usable(path))
        return false;
    struct stat st { };
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = folderOf(path);
    if (parent != path && parent != "." && parent != "/" && !MakeFolders(parent))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait)
{
    Release();
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + wait;
    for (;;) {
        FileInfo info;
        const int fd = posixfile::OpenRegular(path, O_RDWR | O_CREAT, info);
        if (fd < 0)
            return false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                break;
            if ((errno != EWOULDBLOCK && errno != EINTR) || steady_clock::now() > giveUp) {
                ::close(fd);
                return false;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        // A lock file removed while we waited locks nothing: the next
        // process makes a new one. Lock the file that is there now.
        FileInfo now;
        if (Stat(path, now) && posixfile::DescribeRegular(fd, info) && now.inode == info.inode
            && now.device == info.device) {
            handle_ = fd;
            return true;
        }
        ::close(fd);
    }
}

bool FileLock::RemoveUnused(const std::string& path)
{
    FileInfo info;
    const int fd = posixfile::OpenRegular(path, O_RDWR, info);
    if (fd < 0)
        return false;
    // Removed while held, so whoever opened it before is sent to a new file.
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

void FileLock::Release()
{
    if (handle_ < 0)
        return;
    // Closing the file lets the lock go.
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

} // namespace fileio
