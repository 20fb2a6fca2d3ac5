/*
 * Keeps fixed tables of the digest kinds and the list kinds, and draws lookups, help phrases,
 * dialog filters and file-name globs from them. The phrases and globs are built by walking a
 * table, so the place of a row sets its place in the text. A lookup by kind scans for its row and
 * falls back to the first one. Names and extensions are compared in upper case, but the words of
 * tags must match letter for letter.
 */
#include "core/lists/listkinds.h"

#include "core/text/paths.h"

#include <array>

namespace {

// CRC-32 has to stay first: MimeGlobs skips one row to reach the kinds that checksum files hold.
constexpr std::array<DigestKindName, 8> digests {{
    {DigestKind::CRC32, "sfv", "", "", "SFV (CRC-32)"},
    {DigestKind::MD5, "md5", "MD5", "MD5", "MD5"},
    {DigestKind::SHA1, "sha1", "SHA1", "SHA1", "SHA-1"},
    {DigestKind::SHA224, "sha224", "SHA224", "SHA224", "SHA-224"},
    {DigestKind::SHA256, "sha256", "SHA256", "SHA256", "SHA-256"},
    {DigestKind::SHA384, "sha384", "SHA384", "SHA384", "SHA-384"},
    {DigestKind::SHA512, "sha512", "SHA512", "SHA512", "SHA-512"},
    {DigestKind::BLAKE2b, "b2", "B2", "BLAKE2b", "BLAKE2b"},
}};

constexpr std::array<ListKindName, 4> lists {{
    {ListKind::Sfv, "SFV FILES (*.SFV)", "text/x-sfv", "an SFV list (CRC-32)"},
    // The dialog's volumes are the first twenty, as the window always had them.
    {ListKind::Par, "PAR FILES (*.PAR *.P0? *.P1?)", "application/x-par",
        "a PAR version 1 file (MD5)"},
    {ListKind::Sums,
        "Checksum files (*.md5 *.sha1 *.sha224 *.sha256 *.sha384 *.sha512 *.b2 *SUMS "
        "*SUMS.txt)",
        "text/x-checksums", "a checksum file of the md5sum family (MD5, SHA-1, SHA-2, BLAKE2b)"},
    {ListKind::Par2, "PAR2 files (*.par2)", "application/x-par2", "a PAR2 set (MD5)"},
}};

// The words of the tags that libcrypto's tools write besides the usual ones.
struct LongWord {
    std::string_view word;
    DigestKind kind;
};
// OfWord tries these after the table, whose own word for BLAKE2b is B2.
constexpr std::array<LongWord, 5> longWords {{
    {"SHA2-224", DigestKind::SHA224},
    {"SHA2-256", DigestKind::SHA256},
    {"SHA2-384", DigestKind::SHA384},
    {"SHA2-512", DigestKind::SHA512},
    {"BLAKE2B", DigestKind::BLAKE2b},
}};

std::string_view extensionOf(std::string_view name)
{
    // The last dot counts: "a.tar.sfv" gives "sfv", and a name without a dot gives an empty
    // extension, which matches no kind of list.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The patterns of a dialog filter, between its parentheses.
std::string_view patternsOf(std::string_view filter)
{
    // The filter must end with its closing parenthesis, as the 2 taken off stands for both
    // parentheses. "PAR2 files (*.par2)" has 19 characters and opens at 11, so 6 are taken from 12
    // on: "*.par2".
    const std::size_t open = filter.find('(');
    return filter.substr(open + 1, filter.size() - open - 2);
}

} // namespace

std::span<const DigestKindName> ListKinds::Digests()
{
    // The span views a constant table, so it stays valid as long as the program runs.
    return digests;
}

const DigestKindName& ListKinds::Of(DigestKind kind)
{
    for (const auto& d : digests)
        if (d.Kind == kind)
            return d;
    return digests[0];
}

std::optional<DigestKind> ListKinds::Named(std::string_view name)
{
    const std::string upper = paths::UpperAZ(name);
    for (const auto& d : digests)
        if (paths::UpperAZ(d.Name) == upper)
            return d.Kind;
    return std::nullopt;
}

std::optional<DigestKind> ListKinds::OfWord(std::string_view word)
{
    // The word of CRC-32 is empty too, so an empty word would match its row.
    if (word.empty())
        return std::nullopt;
    for (const auto& d : digests)
        if (d.Word == word)
            return d.Kind;
    for (const auto& w : longWords)
        if (w.word == word)
            return w.kind;
    return std::nullopt;
}

std::string ListKinds::NamesText()
{
    std::string text;
    // Of the eight names the first gets nothing before it, those at 1 to 6 a comma, and the one at
    // 7 " or ".
    for (std::size_t i = 0; i < digests.size(); ++i)
        text += std::string(i == 0                ? ""
                        : i + 1 == digests.size() ? " or "
                                                  : ", ")
            + std::string(digests[i].Name);
    return text;
}

std::span<const ListKindName> ListKinds::Lists()
{
    return lists;
}

const ListKindName& ListKinds::Of(ListKind kind)
{
    for (const auto& l : lists)
        if (l.Kind == kind)
            return l;
    return lists[0];
}

std::string ListKinds::AllSupportedFilter()
{
    // Still being empty tells the first kind, which gets no blank before it: "*.SFV *.PAR *.P0?
    // *.P1? *.PAR2" and so on.
    std::string patterns;
    // In the order the window always had them.
    for (const ListKind kind : {ListKind::Sfv, ListKind::Par, ListKind::Par2, ListKind::Sums})
        patterns += (patterns.empty() ? "" : " ") + paths::UpperAZ(patternsOf(Of(kind).Filter));
    return "ALL SUPPORTED FILES (" + patterns + ")";
}

std::vector<std::string> ListKinds::MimeGlobs(ListKind kind)
{
    switch (kind) {
    case ListKind::Sfv:
        return {"*.sfv"};
    case ListKind::Par:
        // The second glob takes .p01 to .p09 and the third .p10 to .p99, so .p00 matches neither,
        // as in IsParVolumeName.
        return {"*.par", "*.p0[1-9]", "*.p[1-9][0-9]"};
    case ListKind::Par2:
        return {"*.par2"};
    case ListKind::Sums:
        break;
    }
    // Checksum files hold every kind but CRC-32, the first.
    const std::span<const DigestKindName> sums = Digests().subspan(1);
    // Three passes group the globs by form: first "*.sha256" and its like, then "SHA256SUMS", then
    // "sha256sums.txt". BLAKE2b gives "*.b2", "B2SUMS" and "b2sums.txt".
    std::vector<std::string> globs;
    for (const auto& d : sums)
        globs.push_back("*." + std::string(d.Name));
    for (const auto& d : sums)
        globs.push_back(std::string(d.Word) + "SUMS");
    for (const auto& d : sums)
        globs.push_back(lower(d.Word) + "sums.txt");
    return globs;
}

std::string ListKinds::DescribedText()
{
    std::string text;
    for (std::size_t i = 0; i < lists.size(); ++i)
        text += std::string(i == 0              ? ""
                        : i + 1 == lists.size() ? " or "
                                                : ", ")
            + std::string(lists[i].Described);
    return text;
}

bool ListKinds::IsSfvName(std::string_view name)
{
    return paths::UpperAZ(extensionOf(name)) == "SFV";
}

bool ListKinds::IsParName(std::string_view name)
{
    return paths::UpperAZ(extensionOf(name)) == "PAR";
}

bool ListKinds::IsParVolumeName(std::string_view name)
{
    const std::string_view e = extensionOf(name);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length is tested first, so no character is looked at that a shorter extension lacks.
    // "p01" and "P99" pass; "p00", "p100" and "par" do not.
    return e.size() == 3 && (e[0] == 'P' || e[0] == 'p') && digit(e[1]) && digit(e[2])
        && !(e[1] == '0' && e[2] == '0');
}
