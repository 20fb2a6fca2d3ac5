/*
 * Turns UTF-8 text and paths into the UTF-16 that the wide Windows calls take, and makes long
 * paths absolute and prefixed.
 */
#include "core/platform/widepath_win32.h"

#include <windows.h>

std::optional<std::wstring> WideFromUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return std::wstring();
    // This call only measures; with the size given, no terminating NUL is counted.
    const int length = MultiByteToWideChar(
        CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
        wide.data(), length);
    return wide;
}

std::optional<std::wstring> WidePath(const std::string& utf8)
{
    if (utf8.empty() || utf8.find('\0') != std::string::npos)
        return std::nullopt;
    auto wide = WideFromUtf8(utf8);
    // MAX_PATH includes the terminating NUL, so 259 units still fit.
    if (!wide || wide->size() < MAX_PATH)
        return wide;
    // "\\?\" paths are taken literally: let Windows resolve "/", "." and ".."
    // and the current folder first, as it would for a short path.
    const DWORD needed = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::nullopt;
    // needed counts the NUL while the length of a successful second call does not, so length must
    // come out smaller.
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide->c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return std::nullopt;
    full.resize(length);
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
        return full;
    // \\server\share becomes \\?\UNC\server\share.
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
