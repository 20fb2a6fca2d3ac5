#pragma once
// What the program knows of each kind of list and each kind of digest, in
// one place: names and extensions, captions, the open dialog's filters, the
// MIME package's types and globs, and the names a folder search takes. The
// readers, the writer, the dialogs, the command line's folder search, both
// help texts and the MIME package (compared by a test) follow it.

#include "digest/digestkind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ListKind : std::uint8_t { Sfv, Par, Sums, Par2 };

struct DigestKindName {
    DigestKind Kind;
    // On the command line, and the extension of its lists: "sfv", "sha256".
    std::string_view Name;
    // Upper-case, in checksum files' names ("SHA256SUMS", "B2SUMS") and,
    // but for "B2", in tags; empty for CRC-32, which SFV lists hold.
    std::string_view Word;
    // The BSD form's tag, as its tools write it; empty for CRC-32.
    std::string_view Tag;
    // In the New List dialog.
    std::string_view Caption;
};

struct ListKindName {
    ListKind Kind;
    // The open dialog's entry: caption and patterns.
    std::string_view Filter;
    // The desktop's type, and the help texts' words for the format.
    std::string_view MimeType;
    std::string_view Described;
};

class ListKinds {
public:
    static std::span<const DigestKindName> Digests();
    static const DigestKindName& Of(DigestKind kind);
    // The kind called so on the command line, letter case aside.
    static std::optional<DigestKind> Named(std::string_view name);
    // The kind an upper-case word of a checksum file's name or tag names;
    // also the longer words libcrypto's tools write ("SHA2-256").
    static std::optional<DigestKind> OfWord(std::string_view word);
    // "sfv, md5, ... or b2", as the command line names the kinds.
    static std::string NamesText();

    static std::span<const ListKindName> Lists();
    static const ListKindName& Of(ListKind kind);
    // The open dialog's last entry, every kind's patterns together.
    static std::string AllSupportedFilter();
    // The MIME package's globs of a kind of list.
    static std::vector<std::string> MimeGlobs(ListKind kind);
    // "an SFV list (CRC-32), ... or a PAR2 set (MD5)", for the help texts.
    static std::string DescribedText();

    // What a folder search takes a file of this name for (see
    // SumFile::KindOfName and Par2Set::BaseName for the other two): an SFV
    // list, a PAR file or one of its volumes (".p01" to ".p99", the PAR 1.0
    // format's; ".p00" is none). Letter case is ignored.
    static bool IsSfvName(std::string_view name);
    static bool IsParName(std::string_view name);
    static bool IsParVolumeName(std::string_view name);
};
