#include "controlescape.h"

#include "core/text/textcodec.h"
#include "digest/hex.h"

#include <algorithm>

namespace {

bool isControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// The second byte of a C1 control after its lead byte 0xC2.
bool isC1Tail(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0;
}

void appendEscape(std::string& shown, unsigned char byte)
{
    if (byte == '\t') {
        shown += "\\t";
    } else if (byte == '\n') {
        shown += "\\n";
    } else if (byte == '\r') {
        shown += "\\r";
    } else {
        shown += "\\x";
        AppendHex(shown, byte);
    }
}

// A C1 control is escaped wherever its two bytes stand, in UTF-8 or not: a
// terminal reading UTF-8 takes them for the control either way.
std::string escape(std::string_view text, bool backslashes)
{
    const auto plain = [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7F && byte != 0xC2 && !(c == '\\' && backslashes);
    };
    // Most names need nothing: one copy, not a character at a time.
    if (std::all_of(text.begin(), text.end(), plain))
        return std::string(text);
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0xC2 && i + 1 < text.size()
            && isC1Tail(static_cast<unsigned char>(text[i + 1]))) {
            appendEscape(shown, byte);
            appendEscape(shown, static_cast<unsigned char>(text[++i]));
        } else if (byte == '\\' && backslashes) {
            shown += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            appendEscape(shown, byte);
        } else {
            shown.push_back(text[i]);
        }
    }
    return shown;
}

} // namespace

std::string ShownText(std::string_view bytes)
{
    if (textcodec::IsUtf8(bytes))
        return escape(bytes, false);
    // Every byte reads as one character, in order.
    const std::string read = textcodec::Windows1252ToUtf8(bytes);
    std::string shown;
    shown.reserve(read.size());
    std::size_t at = 0;
    for (const char byte : bytes) {
        const std::size_t start = at;
        char32_t code = 0;
        textcodec::NextCodePoint(read, at, code);
        if (isControl(code))
            appendEscape(shown, static_cast<unsigned char>(byte));
        else
            shown.append(read, start, at - start);
    }
    return shown;
}

std::string EscapeField(std::string_view bytes)
{
    return escape(bytes, true);
}
