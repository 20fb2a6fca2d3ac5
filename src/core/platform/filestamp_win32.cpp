/*
 * Builds a FileStamp from two queries on one open handle: Describe gives identity, size and
 * modification time, FileBasicInfo the change time. The stamp is written only after both succeed.
 */
#include "core/platform/filestamp.h"

#include "core/platform/widepath_win32.h"
#include "core/platform/win32file.h"

#include <io.h>
#include <windows.h>

namespace {

bool stampOf(HANDLE handle, FileStamp& stamp)
{
    fileio::FileInfo info;
    FILE_BASIC_INFO times {};
    if (!win32file::Describe(handle, info) || !info.regular
        || !GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times))
        return false;
    stamp.device = info.device;
    stamp.inode = info.inode;
    stamp.size = info.size;
    stamp.modifiedNs = info.modified;
    stamp.changedNs = win32file::UnixNanoseconds(times.ChangeTime.QuadPart);
    return true;
}

} // namespace

bool StampOfPath(const std::string& path, FileStamp& stamp)
{
    const auto wide = WidePath(path);
    if (!wide)
        return false;
    // Asking for attributes alone, and sharing everything, lets the file be looked at while other
    // programs read, write or delete it.
    const HANDLE handle = CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // The result is kept in ok so that the handle is closed on success and failure alike.
    const bool ok = stampOf(handle, stamp);
    CloseHandle(handle);
    return ok;
}

bool StampOfDescriptor(int fd, FileStamp& stamp)
{
    // The descriptor goes on owning this handle, so it must not be closed here.
    return stampOf(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), stamp);
}
