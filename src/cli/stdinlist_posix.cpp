#include "stdinlist.h"

#include "interrupt.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace {

// Waits until standard input has something to read (or its end, or an
// error for the read to tell); false once Ctrl-C was pressed. The read
// itself would be resumed after the signal and wait on, so the wait is in
// steps: a signal that comes just before one is seen at its end.
bool waitForInput()
{
    pollfd input {STDIN_FILENO, POLLIN, 0};
    while (!Interrupt::Requested()) {
        const int ready = ::poll(&input, 1, 100);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return true;
    }
    return false;
}

bool fail(int fd, int error)
{
    ::close(fd);
    errno = error;
    return false;
}

} // namespace

StdinList::~StdinList()
{
    if (kept_ >= 0)
        ::close(static_cast<int>(kept_));
    else if (!path_.empty())
        ::unlink(path_.c_str());
}

bool StdinList::Read()
{
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/quorvin-list-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // Read through its descriptor, the copy needs no name at all.
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    if (::access(byDescriptor.c_str(), R_OK) == 0 && ::unlink(pattern.c_str()) == 0)
        path_ = byDescriptor;
    else
        path_ = pattern;
    char block[65536];
    std::int64_t copied = 0;
    for (;;) {
        if (!waitForInput())
            return fail(fd, EINTR);
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(fd, errno);
        }
        if ((copied += got) > most_)
            return fail(fd, EFBIG);
        for (ssize_t written = 0; written < got;) {
            const ssize_t put
                = ::write(fd, block + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno != EINTR)
                return fail(fd, errno);
            written += put > 0 ? put : 0;
        }
    }
    if (path_ == byDescriptor) {
        kept_ = fd;
        return true;
    }
    return ::close(fd) == 0;
}
