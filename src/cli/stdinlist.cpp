/*
 * Copies standard input into a fresh temporary file, so that a list arriving on a pipe can be
 * opened by path. The path is stored as soon as the file exists, so the destructor removes the
 * copy even when Read fails halfway.
 */
#include "stdinlist.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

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
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // close may change errno, so the reason the read failed is put back for the caller.
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        // A write may take less than asked: when 60 of 100 bytes went out, the next round writes
        // 40 from offset 60.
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
