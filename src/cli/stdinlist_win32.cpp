#include "stdinlist.h"

#include "core/platform/widepath_win32.h"
#include "core/platform/win32file.h"

#include <cerrno>
#include <windows.h>

StdinList::~StdinList()
{
    if (const auto wide = WidePath(path_))
        DeleteFileW(wide->c_str());
}

bool StdinList::Read()
{
    errno = EIO;
    wchar_t folder[MAX_PATH + 1] {};
    wchar_t name[MAX_PATH + 1] {};
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"qvl", 0, name) == 0)
        return false;
    path_ = win32file::Utf8FromWide(name);
    const HANDLE file = CreateFileW(
        name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char block[65536];
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(input, block, sizeof block, &got, nullptr)) {
            // The writer of a pipe closing it is its end.
            ok = GetLastError() == ERROR_BROKEN_PIPE;
            break;
        }
        if (got == 0)
            break;
        DWORD put = 0;
        if (!WriteFile(file, block, got, &put, nullptr) || put != got) {
            ok = false;
            break;
        }
    }
    ok = CloseHandle(file) && ok;
    if (ok)
        errno = 0;
    return ok;
}
