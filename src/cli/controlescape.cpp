#include "controlescape.h"

#include "digest/md5.h"

#include <algorithm>

namespace {

std::string escape(std::string_view text, bool backslashes)
{
    const auto plain = [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7F && !(c == '\\' && backslashes);
    };
    // Most names need nothing: one copy, not a character at a time.
    if (std::all_of(text.begin(), text.end(), plain))
        return std::string(text);
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        if (plain(c)) {
            shown.push_back(c);
        } else if (c == '\\') {
            shown += "\\\\";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            shown += "\\x";
            AppendHex(shown, static_cast<unsigned char>(c));
        }
    }
    return shown;
}

} // namespace

std::string EscapeControls(std::string_view text)
{
    return escape(text, false);
}

std::string EscapeField(std::string_view text)
{
    return escape(text, true);
}
