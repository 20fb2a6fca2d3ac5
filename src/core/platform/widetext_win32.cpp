#include "core/platform/widetext.h"

#include <windows.h>

std::string Utf8FromWide(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length
        = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::optional<std::wstring> WideFromUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(
        CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
        wide.data(), length);
    return wide;
}

namespace {

// Windows-1252 from 0x80 to 0x9F; the five it leaves undefined pass through
// as the control characters of the same number, and every other byte is the
// character of the same number.
constexpr char16_t Windows1252High[32]
    = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
        0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};

// Length of the valid UTF-8 sequence at the start of bytes, 0 when none is.
std::size_t utf8Sequence(std::string_view bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, c = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, c = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, c = lead & 0x07;
    else
        return 0;
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (byte(i) & 0x3F);
    }
    const bool shortest
        = (length == 3 && c >= 0x800) || (length == 4 && c >= 0x10000) || length == 2;
    return shortest && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) ? length : 0;
}

// UTF-8 where the bytes are valid UTF-8, Windows-1252 where they are not: a
// name from a list made on Windows joined to a folder given in UTF-8.
std::wstring wideFromMixed(std::string_view bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto lead = static_cast<unsigned char>(bytes[0]);
        std::size_t length = lead < 0x80 ? 1 : utf8Sequence(bytes);
        if (length == 0) {
            wide.push_back(lead >= 0x80 && lead < 0xA0 ? wchar_t(Windows1252High[lead - 0x80])
                                                       : wchar_t(lead));
            length = 1;
        } else {
            wide += *WideFromUtf8(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return wide;
}

} // namespace

std::optional<std::wstring> WidePath(const std::string& utf8)
{
    if (utf8.empty() || utf8.find('\0') != std::string::npos)
        return std::nullopt;
    auto wide = WideFromUtf8(utf8);
    if (!wide)
        wide = wideFromMixed(utf8);
    if (wide->size() < MAX_PATH)
        return wide;
    // "\\?\" paths are taken literally: let Windows resolve "/", "." and ".."
    // and the current folder first, as it would for a short path.
    const DWORD needed = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide->c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return std::nullopt;
    full.resize(length);
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
