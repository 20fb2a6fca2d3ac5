#include "stdinlist.h"

#include "interrupt.h"

#include "core/platform/widetext.h"

#include <cerrno>
#include <windows.h>

namespace {

// A read of a pipe waits for its writer, and Ctrl-C does not end that
// wait: a pipe is read only once it holds something or has ended. False
// once Ctrl-C was pressed.
bool waitForPipe(HANDLE input)
{
    while (!Interrupt::Requested()) {
        DWORD available = 0;
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0)
            return true;
        Sleep(50);
    }
    return false;
}

} // namespace

StdinList::~StdinList()
{
    // The system deletes the copy with its last handle, however the
    // program ends.
    if (kept_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(kept_));
}

bool StdinList::Read()
{
    errno = EIO;
    wchar_t folder[MAX_PATH + 1] {};
    wchar_t name[MAX_PATH + 1] {};
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"qvl", 0, name) == 0)
        return false;
    path_ = Utf8FromWide(name);
    // Deleted on close: a program ended from outside leaves no copy behind.
    // The loaders open it sharing its deletion, as they open every file.
    const HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
        nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return false;
    }
    kept_ = reinterpret_cast<std::intptr_t>(file);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const bool pipe = GetFileType(input) == FILE_TYPE_PIPE;
    char block[65536];
    std::int64_t copied = 0;
    bool ok = true;
    for (;;) {
        if (pipe && !waitForPipe(input)) {
            ok = false;
            break;
        }
        DWORD got = 0;
        if (!ReadFile(input, block, sizeof block, &got, nullptr)) {
            // The writer of a pipe closing it is its end.
            ok = GetLastError() == ERROR_BROKEN_PIPE;
            break;
        }
        if (got == 0)
            break;
        if ((copied += got) > most_) {
            ok = false;
            break;
        }
        DWORD put = 0;
        if (!WriteFile(file, block, got, &put, nullptr) || put != got) {
            ok = false;
            break;
        }
    }
    if (ok)
        errno = 0;
    else if (Interrupt::Requested())
        errno = EINTR;
    else if (copied > most_)
        errno = EFBIG;
    return ok;
}
