/*
 * Answers on Windows what the command line asks of the system, from its arguments to why a file
 * will not open. Where the system gives no answer, the calls fall back to a usable value. The one
 * state kept between calls is the console's code page: PrepareStreams saves and switches it, and
 * an exit handler puts it back.
 */
#include "console.h"

#include "core/platform/fileio.h"
#include "core/platform/widetext.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <thread>
#include <windows.h>

namespace console {

std::vector<std::string> Arguments(int argc, char** argv)
{
    // The narrow arguments are in the system's code page, which cannot
    // spell every name: the wide ones can.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    // The array and its strings are one block, so this single call frees both, and only after the
    // last copy is made.
    LocalFree(wide);
    return arguments;
}

namespace {

UINT consoleCodePage = 0;

void restoreCodePage()
{
    SetConsoleOutputCP(consoleCodePage);
}

} // namespace

void PrepareStreams()
{
    // The console is shared with the shell that started us: it gets its
    // code page back when we end.
    consoleCodePage = GetConsoleOutputCP();
    // Without a console the code page reads as 0: nothing is switched and no restore is
    // registered.
    if (consoleCodePage != 0 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreCodePage);
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

int Processors()
{
    DWORD_PTR process = 0, system = 0;
    // Each set bit is one processor, so a mask of 0x0F gives 4. The mask is 0 when the process
    // spans several processor groups; the fallback counts then.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(static_cast<std::uint64_t>(process));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool IsTerminal(std::FILE* stream)
{
    return _isatty(_fileno(stream));
}

int TerminalColumns(std::FILE* terminal)
{
    CONSOLE_SCREEN_BUFFER_INFO screen {};
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(terminal)));
    // Both edges lie inside the window: 0 to 119 makes 120 columns.
    if (GetConsoleScreenBufferInfo(handle, &screen))
        return screen.srWindow.Right - screen.srWindow.Left + 1;
    return 80;
}

std::string WhyUnreadable(const std::string& path)
{
    fileio::FileInfo info;
    const bool present = fileio::Stat(path, info);
    if (present && !info.regular)
        return "not a regular file";
    // Read straight after Stat, before another call can replace it; it matters only when Stat
    // failed.
    DWORD error = GetLastError();
    if (present) {
        const auto wide = WidePath(path);
        const HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
            nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return {};
        }
        error = GetLastError();
    }
    // Worded as on POSIX, so both systems tell the same reasons alike.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::strerror(EACCES);
    default:
        return std::strerror(EIO);
    }
}

} // namespace console
