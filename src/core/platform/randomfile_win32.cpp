/*
 * Does positioned reads and writes on a Windows handle stored as an integer in handle_, and name
 * operations on widened paths. A path that WidePath cannot convert ends each path operation with
 * null or false before any system call. The factories close the handle themselves until a
 * RandomFile owns it; from then on the destructor does. Transfers are cut into pieces because the
 * system calls take 32-bit counts.
 */
#include "core/platform/randomfile.h"

#include "core/platform/widetext.h"

#include <algorithm>
#include <windows.h>

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// A read or write at position, without moving the file's own pointer.
OVERLAPPED overlappedAt(std::uint64_t position)
{
    // Zeroed first, so no event is set. The offset is split in halves: 4294967301, which is 2^32 +
    // 5, becomes Offset 5 and OffsetHigh 1.
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    return at;
}

} // namespace

RandomFile::~RandomFile()
{
    CloseHandle(handleOf(handle_));
}

std::unique_ptr<RandomFile> RandomFile::OpenRead(const std::string& path)
{
    const auto wide = WidePath(path);
    if (!wide)
        return nullptr;
    const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // CreateFileW also opens devices such as NUL and pipes, which have no offsets to read at.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    // A handle that cannot be described is refused like a folder.
    if (!GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        return nullptr;
    }
    return std::unique_ptr<RandomFile>(new RandomFile(reinterpret_cast<std::intptr_t>(handle)));
}

std::unique_ptr<RandomFile> RandomFile::CreateNew(const std::string& path)
{
    // The new file is shared for reading only, so while this object lives others cannot open it
    // for writing or delete it. It must be destroyed before Rename can move the file.
    const auto wide = WidePath(path);
    if (!wide)
        return nullptr;
    // CREATE_NEW fails on any name there, a link included.
    const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::unique_ptr<RandomFile>(new RandomFile(reinterpret_cast<std::intptr_t>(handle)));
}

std::int64_t RandomFile::ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED at = overlappedAt(offset + done);
        // At most 1 GiB a round keeps the cast to DWORD from cutting the count: 3 GiB take three
        // rounds.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(handleOf(handle_), bytes + done, chunk, &got, &at)) {
            // With an explicit offset, a read starting at or past the end fails with this error
            // instead of giving 0 bytes. It is the normal end here, and the bytes gathered so far
            // are returned.
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

bool RandomFile::WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED at = overlappedAt(offset + done);
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD put = 0;
        // A write of nothing is a failure, or the loop would repeat the same offset for ever.
        if (!WriteFile(handleOf(handle_), bytes + done, chunk, &put, &at) || put == 0)
            return false;
        done += put;
    }
    return true;
}

bool RandomFile::Resize(std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    // Sets the end directly, where SetEndOfFile would first need the file pointer moved there.
    return SetFileInformationByHandle(handleOf(handle_), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool RandomFile::Flush()
{
    // Needs a handle with write access, so it works on files from CreateNew and fails on those
    // from OpenRead.
    return FlushFileBuffers(handleOf(handle_)) != 0;
}

std::int64_t RandomFile::Size()
{
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(handleOf(handle_), &size))
        return -1;
    return size.QuadPart;
}

bool RandomFile::IsLink(const std::string& path)
{
    const auto wide = WidePath(path);
    if (!wide)
        return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    // The failure value has all bits set, so without the first test a missing name would pass for
    // a link.
    return attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool RandomFile::Exists(const std::string& path)
{
    const auto wide = WidePath(path);
    // The attributes are those of a link itself, so a dangling one counts as present. A name whose
    // attributes cannot be read counts as absent.
    return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RandomFile::Rename(const std::string& from, const std::string& to, bool replace)
{
    const auto wideFrom = WidePath(from);
    const auto wideTo = WidePath(to);
    if (!wideFrom || !wideTo)
        return false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails if to exists, so test and rename need no
    // separate steps. Write-through returns only once the move has reached the disk. Copying is
    // not allowed, so a file cannot be moved to another volume.
    return MoveFileExW(wideFrom->c_str(), wideTo->c_str(),
               MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))
        != 0;
}

bool RandomFile::MakeFolder(const std::string& path)
{
    const auto wide = WidePath(path);
    // With no security attributes given, the folder takes its access rights from its parent.
    return wide && CreateDirectoryW(wide->c_str(), nullptr) != 0;
}

bool RandomFile::RemoveFolder(const std::string& path)
{
    const auto wide = WidePath(path);
    // Fails on a folder that still holds anything, so no contents can be lost.
    return wide && RemoveDirectoryW(wide->c_str()) != 0;
}
