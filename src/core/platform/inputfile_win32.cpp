#include "core/platform/inputfile.h"

#include "core/platform/widetext.h"
#include "core/platform/win32file.h"

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// The file is kept as a C runtime descriptor that owns the handle: closing
// the descriptor closes the handle.
HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

} // namespace

bool InputFile::open(const std::string& path)
{
    openedAt_ = fileio::WallClockNs();
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (const auto wide = WidePath(path))
        handle = CreateFileW(wide->c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
        if (fd_ < 0)
            CloseHandle(handle);
    }
    // Only regular files: "NUL", "CON" or a pipe would block or never end.
    if (fd_ >= 0 && (!win32file::Describe(handleOf(fd_), infoAtOpen_) || !infoAtOpen_.regular)) {
        _close(fd_);
        fd_ = -1;
    }
    return fd_ >= 0;
}

InputFile::~InputFile()
{
    // The C runtime takes a closed descriptor for a caller's fault.
    if (fd_ >= 0)
        _close(fd_);
}

fileio::FileInfo InputFile::InfoNow()
{
    fileio::FileInfo info;
    win32file::Describe(handleOf(fd_), info);
    return info;
}

std::int64_t InputFile::Read(std::uint8_t* buffer, std::int64_t count)
{
    const DWORD asked = static_cast<DWORD>(std::min<std::int64_t>(count, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(handleOf(fd_), buffer, asked, &got, nullptr))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    position_ += got;
    return got;
}

bool InputFile::Rewind()
{
    LARGE_INTEGER start {};
    if (!SetFilePointerEx(handleOf(fd_), start, nullptr, FILE_BEGIN))
        return false;
    position_ = 0;
    return true;
}
