#include "core/lists/sumfile.h"

#include "core/lists/listkinds.h"
#include "core/text/paths.h"

#include <charconv>

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A tag of the BSD form and the digest's size in bytes: "SHA256",
// "BLAKE2b" (64 bytes) or "BLAKE2b-<bits>" (bits a multiple of 8 up to 512).
bool tagKind(std::string_view tag, DigestKind& kind, std::size_t& size)
{
    const std::string upper = paths::UpperAZ(tag);
    if (const auto named = ListKinds::OfWord(upper)) {
        kind = *named;
        size = DigestSize(kind);
        return true;
    }
    constexpr std::string_view blake = "BLAKE2B-";
    if (!upper.starts_with(blake))
        return false;
    const std::string_view digits = std::string_view(upper).substr(blake.size());
    unsigned bits = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
    if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '0'
        || bits % 8 != 0 || bits < 8 || bits > 512)
        return false;
    kind = DigestKind::BLAKE2b;
    size = bits / 8;
    return true;
}

// The kind of a GNU-form digest of the given number of hex digits when the
// list's name names no kind.
std::optional<DigestKind> kindOfLength(std::size_t digits)
{
    for (const DigestKind kind : {DigestKind::MD5, DigestKind::SHA1, DigestKind::SHA224,
             DigestKind::SHA256, DigestKind::SHA384, DigestKind::SHA512})
        if (digits == 2 * DigestSize(kind))
            return kind;
    return std::nullopt;
}

// Undoes the escapes of a name on a line that starts with "\": only "\\",
// "\n" and "\r" are escapes; any other "\" makes the line unreadable.
bool unescape(std::string_view escaped, std::string& name)
{
    name.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            name += escaped[i];
            continue;
        }
        if (++i == escaped.size())
            return false;
        switch (escaped[i]) {
        case '\\':
            name += '\\';
            break;
        case 'n':
            name += '\n';
            break;
        case 'r':
            name += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

bool takeName(std::string_view text, bool escaped, std::string& name)
{
    if (text.empty())
        return false;
    if (escaped)
        return unescape(text, name);
    name.assign(text);
    return true;
}

bool isComment(std::string_view line)
{
    return line.empty() || line[0] == '#' || line[0] == ';';
}

} // namespace

std::optional<DigestKind> SumFile::KindOfName(std::string_view listName)
{
    const std::string name = paths::UpperAZ(paths::ExtractFileName(listName));
    const std::size_t dot = name.rfind('.');
    // "set.sha256", "set.sha256sum".
    if (dot != std::string::npos) {
        std::string_view extension = std::string_view(name).substr(dot + 1);
        if (extension.ends_with("SUM"))
            extension.remove_suffix(3);
        if (const auto kind = ListKinds::OfWord(extension))
            return kind;
    }
    // "SHA256SUMS", "sha256sum.txt", "b2sums.txt".
    std::string_view stem = name;
    if (stem.ends_with(".TXT"))
        stem.remove_suffix(4);
    if (stem.ends_with("SUMS"))
        stem.remove_suffix(4);
    else if (stem.ends_with("SUM"))
        stem.remove_suffix(3);
    else
        return std::nullopt;
    return ListKinds::OfWord(stem);
}

bool SumFile::Recognizes(
    std::string_view listName, const std::function<bool(std::string_view&)>& nextLine)
{
    if (KindOfName(listName))
        return true;
    // The first few lines that are not comments decide, so that a header
    // (a signature's armour, a title) does not hide what follows.
    SumFile reader({});
    SumEntry entry;
    std::string_view line;
    for (int looked = 0; looked < DecidingLines && nextLine(line);) {
        if (isComment(line))
            continue;
        // A digest, one blank and a name could as well be an SFV line of a
        // name that looks like a digest: only the forms no SFV line takes
        // decide.
        reader.singleBlank_.reset();
        if (reader.read(line, entry) == Line::Entry && reader.singleBlank_ != true)
            return true;
        ++looked;
    }
    return false;
}

SumFile::SumFile(std::string_view listName)
    : nameKind_(KindOfName(listName))
{
}

SumFile::Line SumFile::Read(std::string_view line, SumEntry& entry)
{
    const Line read = this->read(line, entry);
    unreadable_ += read == Line::Unreadable;
    return read;
}

SumFile::Line SumFile::read(std::string_view line, SumEntry& entry)
{
    // No name holds a NUL, nor does any other part of a line.
    if (line.find('\0') != std::string_view::npos)
        return Line::Unreadable;
    if (line.empty() || line[0] == '#')
        return Line::Skipped;
    std::size_t at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    const bool escaped = at < line.size() && line[at] == '\\';
    line.remove_prefix(at + escaped);
    // Every tag holds a letter no digest has.
    std::size_t tagEnd = 0;
    bool allHex = true;
    for (; tagEnd < line.size() && line[tagEnd] != '(' && !isBlank(line[tagEnd]); ++tagEnd)
        allHex = allHex && isHex(line[tagEnd]);
    if (allHex)
        return readGnu(line, escaped, entry) ? Line::Entry : Line::Unreadable;

    // BSD form: TAG, blanks, "(", name, the line's last ")", "=", hex.
    std::size_t open = tagEnd;
    while (open < line.size() && isBlank(line[open]))
        ++open;
    std::size_t size = 0;
    const std::size_t close = line.rfind(')');
    if (open == line.size() || line[open] != '(' || close == std::string_view::npos || close < open
        || !tagKind(line.substr(0, tagEnd), entry.Kind, size))
        return Line::Unreadable;
    std::size_t equals = close + 1;
    while (equals < line.size() && isBlank(line[equals]))
        ++equals;
    if (equals == line.size() || line[equals] != '=')
        return Line::Unreadable;
    std::size_t hex = equals + 1;
    while (hex < line.size() && isBlank(line[hex]))
        ++hex;
    const std::string_view digits = line.substr(hex);
    if (digits.size() != 2 * size)
        return Line::Unreadable;
    for (const char c : digits)
        if (!isHex(c))
            return Line::Unreadable;
    if (!takeName(line.substr(open + 1, close - open - 1), escaped, entry.Name))
        return Line::Unreadable;
    entry.Expected = paths::UpperAZ(digits);
    entry.Escaped = escaped;
    return Line::Entry;
}

bool SumFile::readGnu(std::string_view line, bool escaped, SumEntry& entry)
{
    std::size_t digits = 0;
    while (digits < line.size() && isHex(line[digits]))
        ++digits;
    if (nameKind_ == DigestKind::BLAKE2b) {
        if (digits < 2 || digits > 128 || digits % 2 != 0)
            return false;
        entry.Kind = DigestKind::BLAKE2b;
    } else if (nameKind_) {
        if (digits != 2 * DigestSize(*nameKind_))
            return false;
        entry.Kind = *nameKind_;
    } else if (const auto kind = kindOfLength(digits)) {
        entry.Kind = *kind;
    } else {
        return false;
    }
    if (digits == line.size() || !isBlank(line[digits]))
        return false;
    // Behind the blank: " " or "*" and the name, or the name alone.
    std::size_t name = digits + 1;
    const bool marked = line.size() - name > 1 && (line[name] == ' ' || line[name] == '*');
    if (!singleBlank_)
        singleBlank_ = !marked;
    if (!marked && !*singleBlank_)
        return false;
    if (marked && !*singleBlank_)
        ++name;
    if (!takeName(line.substr(name), escaped, entry.Name))
        return false;
    entry.Expected = paths::UpperAZ(line.substr(0, digits));
    entry.Escaped = escaped;
    return true;
}
