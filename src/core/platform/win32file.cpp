#include "core/platform/win32file.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>

namespace win32file {

namespace {

// File times count 100 ns steps since 1601.
constexpr std::int64_t UnixEpochInFileTime = 116444736000000000;

std::uint64_t joined(DWORD high, DWORD low)
{
    return std::uint64_t(high) << 32 | low;
}

// The file's last update sequence number in its volume's change journal;
// 0 where the file system keeps none (FAT, a share) or has not written the
// file in it.
std::int64_t journalNumber(HANDLE handle)
{
    // A record of version 2 (64-bit file references) or 3 (ReFS's 128-bit
    // ones) and the file's name of at most 255 UTF-16 units.
    alignas(8) unsigned char record[1024];
    DWORD got = 0;
    if (!DeviceIoControl(
            handle, FSCTL_READ_FILE_USN_DATA, nullptr, 0, record, sizeof record, &got, nullptr))
        return 0;
    WORD version = 0;
    std::memcpy(&version, record + 4, sizeof version);
    const std::size_t at = version == 2 ? 24 : version == 3 ? 40 : 0;
    std::int64_t usn = 0;
    if (at == 0 || got < at + sizeof usn)
        return 0;
    std::memcpy(&usn, record + at, sizeof usn);
    return usn;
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
    info.journal = journalNumber(static_cast<HANDLE>(handle));
    info.device = about.dwVolumeSerialNumber;
    info.inode = joined(about.nFileIndexHigh, about.nFileIndexLow);
    return true;
}

} // namespace win32file
