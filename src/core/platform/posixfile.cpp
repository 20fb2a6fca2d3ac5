#include "core/platform/posixfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posixfile {

bool Usable(const std::string& path)
{
    return !path.empty() && path.find('\0') == std::string::npos;
}

void Describe(const struct stat& st, fileio::FileInfo& info)
{
    info.regular = S_ISREG(st.st_mode);
    info.directory = S_ISDIR(st.st_mode);
    info.size = st.st_size;
    info.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    info.device = st.st_dev;
    info.inode = st.st_ino;
}

int OpenRegular(const std::string& path, int flags, fileio::FileInfo& info)
{
    if (!Usable(path))
        return -1;
    const int fd = Retried(
        [&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600); });
    if (fd < 0)
        return -1;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    Describe(st, info);
    return fd;
}

} // namespace posixfile
