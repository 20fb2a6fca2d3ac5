/*
 * Converts between UTF-8, Windows-1252, UTF-16 and code points. NextCodePoint is the one strict
 * decoder, and IsUtf8 is that decoder run to the end of the text. AppendUtf8 is the matching
 * encoder, through which both the code page and the UTF-16 conversions write their output.
 * ReadableText tries UTF-8 first and falls back to the code page.
 */
#include "core/text/textcodec.h"

#include <array>

namespace textcodec {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// 0x80 to 0x9F; zero where the code page defines no character.
constexpr std::array<char16_t, 32> Windows1252High {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, //
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178, //
};

std::string fromWindows1252(std::string_view bytes, bool showable)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        char32_t code = byte;
        if (byte >= 0x80 && byte < 0xA0) {
            // Outside 0x80 to 0x9F the code page agrees with Unicode, so those bytes are their own
            // code points and need no table.
            code = Windows1252High[byte - 0x80];
            if (code == 0)
                code = showable ? Replacement : byte;
        }
        AppendUtf8(code, text);
    }
    return text;
}

} // namespace

// at must be below the size, since the lead byte is read unchecked. Both at and code are written
// only on success, so a caller can handle a bad byte itself and go on.
bool NextCodePoint(std::string_view bytes, std::size_t& at, char32_t& code)
{
    const std::size_t size = bytes.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    char32_t value;
    char32_t lowest;
    if (lead < 0x80) {
        code = lead;
        ++at;
        return true;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, value = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, value = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, value = lead & 0x07, lowest = 0x10000;
    } else {
        // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could only start overlong
        // forms, and 0xF5 upwards would lie above U+10FFFF.
        return false;
    }
    if (size - at < length)
        return false;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return false;
        // Each further byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC, the
        // euro sign.
        value = value << 6 | (next & 0x3F);
    }
    // The lead byte alone does not rule out everything: E0 80 80 decodes to 0, below the lowest
    // value for three bytes, and ED A0 80 to the surrogate 0xD800.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
        return false;
    code = value;
    at += length;
    return true;
}

bool IsUtf8(std::string_view bytes)
{
    std::size_t at = 0;
    char32_t code;
    while (at < bytes.size())
        if (!NextCodePoint(bytes, at, code))
            return false;
    return true;
}

// Does not check code: surrogates and values above U+10FFFF must be kept out by the caller.
void AppendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    return fromWindows1252(bytes, false);
}

std::string ReadableText(std::string_view bytes)
{
    if (IsUtf8(bytes))
        return std::string(bytes);
    return fromWindows1252(bytes, true);
}

std::string Utf16LeToUtf8(const std::uint8_t* units, std::size_t count)
{
    // i counts units, not bytes, so the buffer must hold 2 * count bytes.
    const auto unit = [units](std::size_t i) {
        return static_cast<char32_t>(units[2 * i] | units[2 * i + 1] << 8);
    };
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char32_t code = unit(i);
        if (code >= 0xD800 && code < 0xE000) {
            const bool paired
                = code < 0xDC00 && i + 1 < count && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code
                = paired ? 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00) : Replacement;
            // The low half is used up with the pair; without this step it would come round again
            // as a lone surrogate. After an unpaired half the next unit is still read by itself.
            i += paired ? 1 : 0;
        }
        AppendUtf8(code, text);
    }
    return text;
}

} // namespace textcodec
