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

} // namespace

StdinList::~StdinList()
{
    if (!path_.empty())
        ::unlink(path_.c_str());
}

bool StdinList::Read()
{
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/quorvin-list-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    path_ = pattern;
    char block[65536];
    for (;;) {
        if (!waitForInput()) {
            ::close(fd);
            errno = EINTR;
            return false;
        }
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put
                = ::write(fd, block + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno != EINTR) {
                const int error = errno;
                ::close(fd);
                errno = error;
                return false;
            }
            written += put > 0 ? put : 0;
        }
    }
    return ::close(fd) == 0;
}
