#include "core/platform/fileio.h"

#include "core/platform/leftovers.h"
#include "core/platform/readwhole.h"
#include "core/platform/widetext.h"
#include "core/platform/win32file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <windows.h>

// The system's narrow ReplaceFile is a macro that would rename ours.
#undef ReplaceFile

namespace fileio {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The handle closed however the function leaves.
class Handle {
public:
    explicit Handle(HANDLE handle)
        : handle_(handle)
    {
    }
    ~Handle()
    {
        if (Valid())
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    bool Close() { return CloseHandle(Release()) != 0; }

private:
    HANDLE handle_;
};

HANDLE open(const std::string& path, DWORD access, DWORD share, DWORD disposition,
    DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    const auto wide = WidePath(path);
    if (!wide)
        return INVALID_HANDLE_VALUE;
    return CreateFileW(wide->c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// Keeps the handle only for a regular file, describing it.
HANDLE openRegular(
    const std::string& path, DWORD access, DWORD share, DWORD disposition, FileInfo& info)
{
    Handle handle(open(path, access | FILE_READ_ATTRIBUTES, share, disposition));
    if (!handle.Valid() || !win32file::Describe(handle.Get(), info) || !info.regular)
        return INVALID_HANDLE_VALUE;
    return handle.Release();
}

bool writeAll(HANDLE handle, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

std::size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

std::string folderOf(const std::string& path)
{
    const std::size_t at = lastSeparator(path);
    if (at == std::string::npos)
        return ".";
    return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

bool processGone(std::uint64_t process)
{
    if (process == 0 || process > MAXDWORD)
        return false;
    const HANDLE handle
        = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (handle != nullptr) {
        DWORD code = 0;
        const bool ended = GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE;
        CloseHandle(handle);
        return ended;
    }
    return GetLastError() == ERROR_INVALID_PARAMETER;
}

} // namespace

bool Stat(const std::string& path, FileInfo& info)
{
    // Backup semantics let a folder be opened too.
    Handle handle(open(path, FILE_READ_ATTRIBUTES, ShareAll, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS));
    return handle.Valid() && win32file::Describe(handle.Get(), info);
}

bool ReadFile(const std::string& path, std::string& bytes, FileInfo& info, bool untilNul)
{
    bytes.clear();
    // Others may go on reading the file meanwhile, not writing it.
    Handle handle(openRegular(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, info));
    if (!handle.Valid())
        return false;
    return ReadWhole(
        [&](char* chunk, std::size_t size) -> std::int64_t {
            DWORD got = 0;
            return ::ReadFile(handle.Get(), chunk, static_cast<DWORD>(size), &got, nullptr) ? got
                                                                                            : -1;
        },
        info.size, untilNul, bytes);
}

bool IsLink(const std::string& path)
{
    const auto wide = WidePath(path);
    if (!wide)
        return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool AppendFile(const std::string& path, const std::string& bytes, FileInfo& info)
{
    // Writing holds the file to ourselves; the right to write anywhere lets
    // a failed write be cut off again. A reparse point is opened as itself
    // and refused.
    Handle handle(open(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!handle.Valid())
        return false;
    FILE_BASIC_INFO basic {};
    if (!GetFileInformationByHandleEx(handle.Get(), FileBasicInfo, &basic, sizeof basic)
        || (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || !win32file::Describe(handle.Get(), info) || !info.regular) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return false;
    }
    LARGE_INTEGER end {};
    end.QuadPart = info.size;
    FileInfo after;
    bool ok = SetFilePointerEx(handle.Get(), end, nullptr, FILE_BEGIN)
        && writeAll(handle.Get(), bytes) && win32file::Describe(handle.Get(), after);
    if (!ok && SetFilePointerEx(handle.Get(), end, nullptr, FILE_BEGIN))
        SetEndOfFile(handle.Get());
    ok = handle.Close() && ok;
    if (ok)
        info = after;
    return ok;
}

namespace {

// Writes bytes to a temporary file beside path, flushed to disk, and moves
// it there: over what is there when replace, else only where nothing is.
bool writeInPlace(const std::string& path, const std::string& bytes, DWORD attributes, bool replace)
{
    const auto wide = WidePath(path);
    if (!wide)
        return false;
    const std::size_t at = lastSeparator(path);
    RemoveLeftovers(folderOf(path), at == std::string::npos ? path : path.substr(at + 1),
        processGone, [](const std::string& leftover) { RemoveFile(leftover); });
    static std::atomic<unsigned> serial {0};
    const std::string temp = TemporaryName(path, GetCurrentProcessId(), serial++);
    const auto wideTemp = WidePath(temp);
    if (!wideTemp)
        return false;
    Handle handle(
        CreateFileW(wideTemp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
    if (!handle.Valid())
        return false;
    bool ok = writeAll(handle.Get(), bytes) && FlushFileBuffers(handle.Get());
    ok = handle.Close() && ok;
    // Write-through: the rename is on disk when the call returns.
    ok = ok
        && MoveFileExW(wideTemp->c_str(), wide->c_str(),
            (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(wideTemp->c_str());
    return ok;
}

} // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    const auto wide = WidePath(path);
    if (!wide)
        return false;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD old = GetFileAttributesW(wide->c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_REPARSE_POINT)) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return false;
    }
    if (old != INVALID_FILE_ATTRIBUTES) {
        // Only a file we may write ourselves is replaced: the rename would
        // need no more than the folder's permission.
        FileInfo info;
        Handle probe(openRegular(path, GENERIC_WRITE, ShareAll, OPEN_EXISTING, info));
        if (!probe.Valid())
            return false;
        attributes = old
            & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (attributes == 0)
            attributes = FILE_ATTRIBUTE_NORMAL;
    } else if (const DWORD error = GetLastError();
               error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return false;
    }
    return writeInPlace(path, bytes, attributes, true);
}

bool CreateNewFile(const std::string& path, const std::string& bytes)
{
    return writeInPlace(path, bytes, FILE_ATTRIBUTE_NORMAL, false);
}

std::string LastError()
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring_view message(text, length);
    // The system ends its words with a full stop and a line end.
    while (!message.empty()
        && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.remove_suffix(1);
    std::string reason = Utf8FromWide(message);
    LocalFree(text);
    return reason;
}

bool RemoveFile(const std::string& path)
{
    const auto wide = WidePath(path);
    return wide && DeleteFileW(wide->c_str());
}

std::string CanonicalPath(const std::string& path)
{
    const std::size_t at = lastSeparator(path);
    const std::string name = at == std::string::npos ? path : path.substr(at + 1);
    if (name.empty())
        return {};
    const std::string folderPath = folderOf(path);
    Handle folder(open(folderPath, FILE_READ_ATTRIBUTES, ShareAll, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS));
    if (!folder.Valid())
        return {};
    // Room for the longest path there can be, so one call does.
    std::wstring resolved(32768, L'\0');
    DWORD length = GetFinalPathNameByHandleW(folder.Get(), resolved.data(),
        static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= resolved.size()) {
        // Some systems (Wine) answer only for short paths: the full path,
        // links left as they are, still names the folder alike in every process.
        const auto wide = WidePath(folderPath);
        length = wide ? GetFullPathNameW(
                     wide->c_str(), static_cast<DWORD>(resolved.size()), resolved.data(), nullptr)
                      : 0;
        if (length == 0 || length >= resolved.size())
            return {};
    }
    resolved.resize(length);
    // The system answers in its long-path form; the usual form reads better
    // and names the same file.
    if (resolved.starts_with(L"\\\\?\\UNC\\"))
        resolved = L"\\\\" + resolved.substr(8);
    else if (resolved.starts_with(L"\\\\?\\"))
        resolved = resolved.substr(4);
    if (!resolved.ends_with(L'\\'))
        resolved += L'\\';
    return Utf8FromWide(resolved) + name;
}

std::string UserCacheFolder()
{
    // Only an absolute setting counts: a drive and its root, or a share.
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(
            L"LOCALAPPDATA", folder.data(), static_cast<DWORD>(folder.size()));
        if (length == 0)
            return {};
        const bool fits = length < folder.size();
        folder.resize(length);
        if (fits)
            break;
    }
    const bool absolute
        = (folder.size() > 2 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/'))
        || folder.starts_with(L"\\\\");
    if (!absolute)
        return {};
    return Utf8FromWide(folder) + "\\quorvin";
}

bool MakeFolders(const std::string& path)
{
    const auto wide = WidePath(path);
    if (!wide)
        return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string parent = folderOf(path);
    if (parent != path && parent != "." && !MakeFolders(parent))
        return false;
    // The folder inherits its parent's access: under the user's own profile,
    // this user's only.
    return CreateDirectoryW(wide->c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait)
{
    Release();
    FileInfo info;
    Handle file(openRegular(path, GENERIC_READ | GENERIC_WRITE, ShareAll, OPEN_ALWAYS, info));
    if (!file.Valid())
        return false;
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED at {};
        if (LockFileEx(
                file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            handle_ = reinterpret_cast<std::intptr_t>(file.Release());
            return true;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION || steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
}

bool FileLock::RemoveUnused(const std::string& path)
{
    // Opened by nobody else, or the open fails: a file in use stays.
    const Handle file(open(path, DELETE, 0, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE));
    return file.Valid();
}

void FileLock::Release()
{
    if (handle_ < 0)
        return;
    // Closing the file lets the lock go.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

} // namespace fileio
