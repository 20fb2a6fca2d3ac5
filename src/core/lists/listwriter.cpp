/*
 * Builds the text of a checksum list in memory, in SFV, GNU or BSD form. Add appends a line for
 * each file, and in SFV form also a comment line that is kept apart, so that Text can put the
 * header and the comments before the entries. Refusal judges a file's name and NameProblem the
 * name of the list itself; both return an empty string when nothing is wrong. Add makes neither
 * test, so callers have to ask first.
 */
#include "core/lists/listwriter.h"

#include "core/lists/sumfile.h"
#include "core/platform/directory.h"
#include "core/platform/localtime.h"
#include "core/text/paths.h"

#include <array>
#include <cstdio>

namespace {

struct KindName {
    DigestKind kind;
    std::string_view name; // on the command line, and the extension
    std::string_view tag; // of the BSD form
};

constexpr std::array<KindName, 8> Kinds {{
    {DigestKind::CRC32, "sfv", ""},
    {DigestKind::MD5, "md5", "MD5"},
    {DigestKind::SHA1, "sha1", "SHA1"},
    {DigestKind::SHA224, "sha224", "SHA224"},
    {DigestKind::SHA256, "sha256", "SHA256"},
    {DigestKind::SHA384, "sha384", "SHA384"},
    {DigestKind::SHA512, "sha512", "SHA512"},
    {DigestKind::BLAKE2b, "b2", "BLAKE2b"},
}};

const KindName& named(DigestKind kind)
{
    for (const auto& k : Kinds)
        if (k.kind == kind)
            return k;
    return Kinds[0];
}

// When this holds, Add starts the whole line with a backslash, which tells readers of the md5sum
// family that the name is escaped.
bool needsEscape(std::string_view name)
{
    return name.find_first_of("\\\n\r") != std::string_view::npos;
}

// A line feed becomes a backslash and an "n", which keeps the entry on one line. Backslashes are
// doubled so that a name really holding those two characters reads back differently.
void appendEscaped(std::string& line, std::string_view name)
{
    for (const char c : name) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
}

void appendLower(std::string& line, std::string_view hex)
{
    for (const char c : hex)
        line += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "HH:MM.SS YYYY-MM-DD" at, or "YYYY-MM-DD at HH:MM.SS", as SFV headers have them.
std::string timeText(std::int64_t at, bool dateFirst)
{
    const platform::LocalTime t = platform::LocalTimeOf(at);
    // With a four-digit year the longer form, date first, takes 22 characters and the closing NUL.
    char text[32];
    if (dateFirst)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d at %02d:%02d.%02d", t.year, t.month, t.day,
            t.hour, t.minute, t.second);
    else
        std::snprintf(text, sizeof text, "%02d:%02d.%02d %04d-%02d-%02d", t.hour, t.minute,
            t.second, t.year, t.month, t.day);
    return text;
}

} // namespace

std::optional<DigestKind> ListWriter::KindNamed(std::string_view name)
{
    const std::string upper = paths::UpperAZ(name);
    for (const auto& k : Kinds)
        if (paths::UpperAZ(k.name) == upper)
            return k.kind;
    return std::nullopt;
}

std::string_view ListWriter::NameOf(DigestKind kind)
{
    return named(kind).name;
}

// An SFV list holds CRC-32 whatever kind is asked for, so kind_ follows the form here.
ListWriter::ListWriter(DigestKind kind, ListForm form)
    : kind_(form == ListForm::Sfv ? DigestKind::CRC32 : kind)
    , form_(form)
{
}

std::string ListWriter::Refusal(std::string_view name) const
{
    // The other forms escape line breaks and backslashes, and their lines start with a checksum, a
    // tag or the escape mark, never with the name.
    if (form_ != ListForm::Sfv)
        return {};
    if (name.find_first_of("\n\r") != std::string_view::npos)
        return "an SFV list cannot hold a name with a line break";
    if (name.starts_with(';'))
        return "an SFV list reads a line that starts with \";\" as a comment";
    // Lists made on Windows end their folders with it.
    if (!platform::SystemFindsNamesAsWindows && name.find('\\') != std::string_view::npos)
        return "an SFV list reads \"\\\" in a name as the end of a folder";
    return {};
}

std::string ListWriter::NameProblem(std::string_view listName) const
{
    const std::string_view ext = named(kind_).name;
    const std::string advice = "a list named " + paths::ExtractFileName(listName)
        + " would be read as another kind than " + std::string(ext) + ": name it *."
        + std::string(ext);
    const std::string upper = paths::UpperAZ(paths::ExtractFileName(listName));
    // Such a list would be its own cache (or, where letter case does not
    // count, another's), and the names written into it would damage it.
    if (upper.ends_with(".FAC"))
        return "a list named " + paths::ExtractFileName(listName)
            + " would be a cache of verified names: name it *." + std::string(ext);
    const bool sfvName = upper.ends_with(".SFV");
    // SFV lines are not tried out as below: it is enough that SumFile does not take the name for
    // one of its own kinds.
    if (form_ == ListForm::Sfv)
        return SumFile::KindOfName(listName) ? advice : std::string();
    if (sfvName)
        return advice;
    // A line as this list has them must read back as this kind.
    ListWriter sample(kind_, form_);
    // The sample has a checksum of full length, 64 zeros for the 32 bytes of SHA-256. Size and
    // time can be 0, as only the SFV form writes them.
    sample.Add("x", std::string(2 * DigestSize(kind_), '0'), 0, 0);
    std::string_view line = sample.lines_;
    // Drops the line feed that Add puts at the end; the view stays valid because sample is not
    // changed after this.
    line.remove_suffix(1);
    SumEntry entry;
    SumFile reader(listName);
    // A GNU line does not name its digest, and SHA-512 and a 64-byte BLAKE2b both have 128 digits,
    // so the reader is given the list's name to go by.
    if (reader.Read(line, entry) != SumFile::Line::Entry || entry.Kind != kind_
        || entry.Expected.size() != 2 * DigestSize(kind_))
        return advice;
    return {};
}

void ListWriter::Add(
    std::string_view name, std::string_view checksum, std::int64_t size, std::int64_t modified)
{
    switch (form_) {
    case ListForm::Sfv: {
        // The size is padded to 13 places and a longer one widens the column. The longest 64-bit
        // value has 20 characters, which with ";", two blanks and the NUL make 24.
        char sizeText[24];
        std::snprintf(sizeText, sizeof sizeText, ";%13lld  ", static_cast<long long>(size));
        comments_.append(sizeText).append(timeText(modified, false)).append(" ");
        comments_.append(name).append("\r\n");
        // Name and checksum go in as they are given, with nothing escaped, which is why Refusal
        // exists for this form.
        lines_.append(name).append(" ").append(checksum).append("\r\n");
        break;
    }
    case ListForm::Gnu:
        // The test is made before the checksum is written because the mark belongs at the start of
        // the line, not at the name.
        if (needsEscape(name))
            lines_ += '\\';
        appendLower(lines_, checksum);
        lines_ += "  ";
        appendEscaped(lines_, name);
        lines_ += '\n';
        break;
    case ListForm::Bsd:
        if (needsEscape(name))
            lines_ += '\\';
        lines_.append(named(kind_).tag).append(" (");
        appendEscaped(lines_, name);
        lines_ += ") = ";
        appendLower(lines_, checksum);
        lines_ += '\n';
        break;
    }
}

std::string ListWriter::Text(std::string_view generator, std::int64_t madeAt) const
{
    // Only SFV has a header, so the other forms ignore both arguments, and without entries their
    // text is empty.
    if (form_ != ListForm::Sfv)
        return lines_;
    std::string text = "; Generated by ";
    text.append(generator).append(" on ").append(timeText(madeAt, true)).append("\r\n;\r\n");
    return text + comments_ + lines_;
}
