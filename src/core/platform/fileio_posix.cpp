#include "core/platform/fileio.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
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

bool usable(const std::string& path)
{
    return !path.empty() && path.find('\0') == std::string::npos;
}

// A system call again while a signal interrupted it.
template <typename Call> auto retried(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

void describe(const struct stat& st, FileInfo& info)
{
    info.regular = S_ISREG(st.st_mode);
    info.directory = S_ISDIR(st.st_mode);
    info.size = st.st_size;
    info.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    info.device = st.st_dev;
    info.inode = st.st_ino;
}

// Opens without waiting (a FIFO without a writer would block the open) and
// keeps the descriptor only for a regular file.
int openRegular(const std::string& path, int flags, struct stat& st)
{
    if (!usable(path))
        return -1;
    const int fd = retried(
        [&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600); });
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n
            = retried([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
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

bool syncFolder(const std::string& folder)
{
    const int fd
        = retried([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool Stat(const std::string& path, FileInfo& info)
{
    struct stat st { };
    if (!usable(path) || ::stat(path.c_str(), &st) != 0)
        return false;
    describe(st, info);
    return true;
}

bool ReadFile(const std::string& path, std::string& bytes, FileInfo& info, bool untilNul)
{
    bytes.clear();
    struct stat st { };
    const int fd = openRegular(path, O_RDONLY, st);
    if (fd < 0)
        return false;
    describe(st, info);
    bool ok = true;
    try {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        char chunk[65536];
        for (;;) {
            const ssize_t got = retried([&] { return ::read(fd, chunk, sizeof chunk); });
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            const std::size_t count = static_cast<std::size_t>(got);
            const void* nul = untilNul ? std::memchr(chunk, 0, count) : nullptr;
            if (nul) {
                bytes.append(chunk, static_cast<const char*>(nul) - chunk + 1);
                break;
            }
            bytes.append(chunk, count);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

bool AppendFile(const std::string& path, const std::string& bytes, FileInfo& info)
{
    struct stat st { };
    const int fd = openRegular(path, O_WRONLY | O_APPEND, st);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes) && ::fstat(fd, &st) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        describe(st, info);
    return ok;
}

bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    if (!usable(path))
        return false;
    struct stat old { };
    bool existed = false;
    if (::stat(path.c_str(), &old) == 0) {
        // Only a file we may write ourselves is replaced: the rename would
        // need no more than the folder's permission.
        struct stat st { };
        const int probe = openRegular(path, O_WRONLY, st);
        if (probe < 0)
            return false;
        ::close(probe);
        existed = true;
    } else if (errno != ENOENT) {
        return false;
    }
    static std::atomic<unsigned> serial {0};
    const std::string temp
        = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const int fd = retried(
        [&] { return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0)
        return false;
    if (existed) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not ours to give away: the new file stays ours.
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is on disk only once the folder is.
    syncFolder(folderOf(path));
    return true;
}

std::string CanonicalPath(const std::string& path)
{
    if (!usable(path))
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
    if (!usable(path))
        return false;
    struct stat st { };
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = folderOf(path);
    if (parent != path && parent != "." && parent != "/" && !MakeFolders(parent))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool FileLock::Acquire(const std::string& path)
{
    Release();
    struct stat st { };
    const int fd = openRegular(path, O_RDWR | O_CREAT, st);
    if (fd < 0)
        return false;
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + seconds(5);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd;
            return true;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || steady_clock::now() > giveUp) {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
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
