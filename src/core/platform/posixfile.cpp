/*
 * Holds the checks a path and a descriptor pass before the POSIX files use them. OpenRegular
 * chains them: Usable for the name, Retried for the open, DescribeRegular for what was opened.
 */
#include "core/platform/posixfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posixfile {

namespace {

std::int64_t nanoseconds(const timespec& time)
{
    // Widened first so that the product is computed in 64 bits even where time_t is narrower.
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

bool Usable(const std::string& path)
{
    return !path.empty() && path.find('\0') == std::string::npos;
}

void Describe(const struct stat& st, fileio::FileInfo& info)
{
    info.regular = S_ISREG(st.st_mode);
    info.directory = S_ISDIR(st.st_mode);
    info.size = st.st_size;
    info.modified = nanoseconds(st.st_mtim);
    info.changed = nanoseconds(st.st_ctim);
    info.device = st.st_dev;
    info.inode = st.st_ino;
}

// On failure info is left untouched, so the caller sees whatever it held before.
bool DescribeRegular(int fd, fileio::FileInfo& info)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    Describe(st, info);
    return true;
}

int OpenRegular(const std::string& path, int flags, fileio::FileInfo& info)
{
    if (!Usable(path))
        return -1;
    // The mode 0600 counts only when flags ask for creation.
    const int fd = Retried(
        [&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600); });
    if (fd < 0)
        return -1;
    // Looks at the open descriptor and not at the path again, so the answer holds even if the name
    // now leads to another file.
    if (!DescribeRegular(fd, info)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace posixfile
