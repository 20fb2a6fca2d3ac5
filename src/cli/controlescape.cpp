#include "controlescape.h"

#include "digest/md5.h"

namespace {

std::string escape(std::string_view text, bool backslashes)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' && backslashes) {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte != 0x7F) {
            shown.push_back(c);
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            shown += "\\x";
            AppendHex(shown, byte);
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
