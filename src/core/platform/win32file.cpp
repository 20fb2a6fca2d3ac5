#include "core/platform/win32file.h"

#include <windows.h>

namespace win32file {

namespace {

// File times count 100 ns steps since 1601.
constexpr std::int64_t UnixEpochInFileTime = 116444736000000000;

std::uint64_t joined(DWORD high, DWORD low)
{
    return std::uint64_t(high) << 32 | low;
}

} // namespace

std::int64_t UnixNanoseconds(std::int64_t fileTime)
{
    return (fileTime - UnixEpochInFileTime) * 100;
}

bool Describe(void* handle, fileio::FileInfo& info)
{
    // Devices such as "NUL" or "CON" and pipes are there, but no files.
    if (GetFileType(static_cast<HANDLE>(handle)) != FILE_TYPE_DISK) {
        info = {};
        return true;
    }
    BY_HANDLE_FILE_INFORMATION about {};
    FILE_BASIC_INFO times {};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &about)
        || !GetFileInformationByHandleEx(
            static_cast<HANDLE>(handle), FileBasicInfo, &times, sizeof times))
        return false;
    info.directory = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.regular = !info.directory;
    info.size = static_cast<std::int64_t>(joined(about.nFileSizeHigh, about.nFileSizeLow));
    const auto written = static_cast<std::int64_t>(
        joined(about.ftLastWriteTime.dwHighDateTime, about.ftLastWriteTime.dwLowDateTime));
    info.modified = UnixNanoseconds(written);
    info.changed = UnixNanoseconds(times.ChangeTime.QuadPart);
    info.device = about.dwVolumeSerialNumber;
    info.inode = joined(about.nFileIndexHigh, about.nFileIndexLow);
    return true;
}

} // namespace win32file
