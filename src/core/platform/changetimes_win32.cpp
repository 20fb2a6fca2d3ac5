#include "core/platform/changetimes.h"
#include "core/platform/widetext.h"

#include <windows.h>
#include <winioctl.h>

#include <string>

#include <cwchar>

namespace platform {

namespace {

// Whether the volume (as "C:\\" or a mounted folder, with its backslash)
// keeps a change journal now: a program that may write a file's
// attributes can set its change time back, but not its number in the
// journal. Asked through a handle that may do nothing else.
bool keepsJournal(const wchar_t* volume)
{
    wchar_t name[MAX_PATH + 1] {};
    if (!GetVolumeNameForVolumeMountPointW(volume, name, MAX_PATH))
        return false;
    std::wstring device(name);
    device.pop_back(); // "\\?\Volume{...}" names the volume itself
    const HANDLE handle = CreateFileW(
        device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // Room for the journal's data in any version the system gives.
    alignas(8) unsigned char journal[256];
    DWORD got = 0;
    const bool kept = DeviceIoControl(
        handle, FSCTL_QUERY_USN_JOURNAL, nullptr, 0, journal, sizeof journal, &got, nullptr);
    CloseHandle(handle);
    return kept;
}

} // namespace

bool KeepsChangeTimes(const std::string& path)
{
    // NTFS and ReFS keep a change time, and a change journal where it is
    // switched on; FAT and exFAT keep neither, and a network share has the
    // server's word for it.
    const auto wide = WidePath(path.empty() ? std::string(".") : path);
    wchar_t volume[MAX_PATH + 1] {};
    wchar_t system[MAX_PATH + 1] {};
    if (!wide || !GetVolumePathNameW(wide->c_str(), volume, MAX_PATH)
        || GetDriveTypeW(volume) != DRIVE_FIXED
        || !GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH))
        return false;
    return (std::wcscmp(system, L"NTFS") == 0 || std::wcscmp(system, L"ReFS") == 0)
        && keepsJournal(volume);
}

} // namespace platform
