#include "core/platform/changetimes.h"
#include "core/platform/widetext.h"

#include <windows.h>

#include <cwchar>

namespace platform {

bool KeepsChangeTimes(const std::string& path)
{
    // NTFS and ReFS keep a change time; FAT and exFAT keep none, and a
    // network share has the server's word for it. (On NTFS a program that
    // may write a file's attributes can still set its change time back.)
    const auto wide = WidePath(path.empty() ? std::string(".") : path);
    wchar_t volume[MAX_PATH + 1] {};
    wchar_t system[MAX_PATH + 1] {};
    if (!wide || !GetVolumePathNameW(wide->c_str(), volume, MAX_PATH)
        || GetDriveTypeW(volume) != DRIVE_FIXED
        || !GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH))
        return false;
    return std::wcscmp(system, L"NTFS") == 0 || std::wcscmp(system, L"ReFS") == 0;
}

} // namespace platform
