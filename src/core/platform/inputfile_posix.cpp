#include "core/inputfile.h"

#include "core/openerror.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const std::string& path, const std::string& shownName)
{
    if (path.find('\0') == std::string::npos)
        // Non-blocking so that opening a FIFO never waits for a writer.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Only regular files: a FIFO or a device would block or never end.
    if (fd_ >= 0 && !StampOfDescriptor(fd_, stampAtOpen_)) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        throw EFOpenError(shownName);
    // Read-ahead advice pays only where there is something to read ahead.
    if (stampAtOpen_.size >= (std::int64_t(1) << 20))
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile()
{
    ::close(fd_);
}

std::int64_t InputFile::Size()
{
    struct stat st { };
    if (::fstat(fd_, &st) != 0)
        return 0;
    return st.st_size;
}

std::int64_t InputFile::Read(std::uint8_t* buffer, std::int64_t count)
{
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, static_cast<std::size_t>(count));
        if (got >= 0) {
            position_ += got;
            return got;
        }
        if (errno != EINTR)
            return -1;
    }
}
