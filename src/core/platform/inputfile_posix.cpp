#include "core/platform/inputfile.h"

#include "core/platform/posixfile.h"

#include <fcntl.h>
#include <unistd.h>

bool InputFile::open(const std::string& path)
{
    openedAt_ = fileio::WallClockNs();
    // Only regular files: a FIFO or a device would block or never end.
    if (posixfile::Usable(path))
        // Non-blocking so that opening a FIFO never waits for a writer.
        fd_ = posixfile::Retried(
            [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd_ >= 0 && !posixfile::DescribeRegular(fd_, infoAtOpen_)) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        return false;
    // Read-ahead advice pays only where there is something to read ahead.
    if (infoAtOpen_.size >= (std::int64_t(1) << 20))
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

fileio::FileInfo InputFile::InfoNow()
{
    fileio::FileInfo info;
    posixfile::DescribeRegular(fd_, info);
    return info;
}

std::int64_t InputFile::Read(std::uint8_t* buffer, std::int64_t count)
{
    const ssize_t got
        = posixfile::Retried([&] { return ::read(fd_, buffer, static_cast<std::size_t>(count)); });
    if (got < 0)
        return -1;
    position_ += got;
    return got;
}

bool InputFile::Rewind()
{
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        return false;
    position_ = 0;
    return true;
}
