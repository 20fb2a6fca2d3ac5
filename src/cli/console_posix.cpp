#include "console.h"

#include "core/platform/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace console {

std::vector<std::string> Arguments(int argc, char** argv)
{
    return {argv, argv + argc};
}

void PrepareStreams()
{
    // A stream closed by the caller would hand its number to the next file
    // opened, and the report would be written into a cache or lock file.
    // /dev/null holds the number instead, opened the wrong way round, so a
    // use of the stream still fails as on a closed one.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
}

int Processors()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream));
}

int TerminalColumns(std::FILE* terminal)
{
    winsize size {};
    if (::ioctl(::fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::string WhyUnreadable(const std::string& path)
{
    fileio::FileInfo info;
    if (!fileio::Stat(path, info))
        return std::strerror(errno);
    if (!info.regular)
        return "not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return {};
}

} // namespace console
