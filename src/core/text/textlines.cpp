/*
 * Cuts text into lines, joins lines back with CR LF, and brings text with a byte-order mark to
 * UTF-8. DecodeByteOrderMark belongs before the split, because UTF-16 text holds NUL bytes, at the
 * first of which SplitLineViews stops. SplitLines and both JoinLines are thin layers over the view
 * split and one shared template. InOurForm checks by lengths alone whether a join would restore
 * the text, without building it.
 */
#include "core/text/textlines.h"

namespace textlines {

std::vector<std::string_view> SplitLineViews(std::string_view text)
{
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // A plain scan: a search for either of two characters tests each
        // against both through a library call, a large part of a load.
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        // Reached only when characters follow the last break, so a text ending in a break gets no
        // extra empty line, while an empty line between two breaks is kept.
        if (end == text.size()) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // An LF right after a CR belongs to the same break. LF followed by CR is two breaks, with
        // an empty line between them.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    const auto views = SplitLineViews(text);
    // Copies each view, so the result does not depend on text staying alive.
    return {views.begin(), views.end()};
}

namespace {

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    // An odd byte at the end is no whole unit and is dropped.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t u = 0; u < units; ++u) {
        const char16_t c = unit(2 * u);
        // A high surrogate needs a low one right behind it. If that is missing, U+FFFD is written
        // below and the next unit is read on its own.
        if (c >= 0xD800 && c < 0xDC00 && u + 1 < units) {
            const char16_t low = unit(2 * (u + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (low - 0xDC00));
                ++u;
                continue;
            }
        }
        appendUtf8(out, (c >= 0xD800 && c < 0xE000) ? U'\uFFFD' : char32_t(c));
    }
    return out;
}

} // namespace

std::string DecodeByteOrderMark(std::string bytes)
{
    // The view points into bytes, which must stay unchanged while the view is in use.
    const std::string_view view(bytes);
    if (view.starts_with("\xEF\xBB\xBF"))
        return bytes.substr(3);
    if (view.starts_with("\xFF\xFE"))
        return utf16ToUtf8(view.substr(2), false);
    if (view.starts_with("\xFE\xFF"))
        return utf16ToUtf8(view.substr(2), true);
    return bytes;
}

namespace {

template <typename Lines> std::string joined(const Lines& lines)
{
    std::string text;
    std::size_t total = 0;
    for (const auto& line : lines)
        total += line.size() + 2;
    text.reserve(total);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace

std::string JoinLines(const std::vector<std::string>& lines)
{
    return joined(lines);
}

std::string JoinLines(const std::vector<std::string_view>& lines)
{
    return joined(lines);
}

// lines must be the split of this same text. A lone CR or LF takes one character but is counted as
// two, so "a\nb\r\n" adds up to 6 against a size of 5.
bool InOurForm(std::string_view text, const std::vector<std::string_view>& lines)
{
    // Every line break the split took was CR LF exactly when they and the
    // lines add up to the whole text.
    std::size_t total = 0;
    for (const auto line : lines)
        total += line.size() + 2;
    // The sum alone can be fooled by a NUL, as the text behind it is in no line: "a\nb", a NUL and
    // CR LF are 6 characters, and the lines "a" and "b" also give 6.
    return total == text.size() && (text.empty() || text.ends_with("\r\n"))
        && text.find('\0') == std::string_view::npos;
}

} // namespace textlines
