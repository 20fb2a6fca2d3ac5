/*
 * Turns what stat or fstat reports into a FileStamp through one shared converter, so the stamp
 * taken by path and the one taken from a descriptor of the same unchanged file compare equal.
 */
#include "core/platform/filestamp.h"

#include <sys/stat.h>

namespace {

std::int64_t nanoseconds(const timespec& time)
{
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool fromStat(const struct stat& st, FileStamp& stamp)
{
    // Tested before the first assignment, so a folder or FIFO leaves the caller's stamp as it was.
    if (!S_ISREG(st.st_mode))
        return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = nanoseconds(st.st_mtim);
    stamp.changedNs = nanoseconds(st.st_ctim);
    return true;
}

} // namespace

bool StampOfPath(const std::string& path, FileStamp& stamp)
{
    struct stat st { };
    // c_str() ends at the first NUL, so stat would look at a shorter name than the one given.
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0
        && fromStat(st, stamp);
}

bool StampOfDescriptor(int fd, FileStamp& stamp)
{
    struct stat st { };
    return ::fstat(fd, &st) == 0 && fromStat(st, stamp);
}
