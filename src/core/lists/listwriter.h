#pragma once
// Writes a list in the forms other tools read:
//   SFV   a ";" header naming the generator and the time, a "; size time
//         date name" line per file, then "name CRC" lines; CR LF.
//   GNU   "<hex>  <name>" as sha256sum and its family write it; LF.
//   BSD   "<TAG> (<name>) = <hex>" as they write it with --tag; LF.
// In the GNU and BSD forms a name holding "\", a line feed or a carriage
// return is escaped and its line starts with "\", as those tools do. Names
// are written as given; hex is lower-case, as those tools write it, except
// an SFV list's CRC.

#include "digest/digestkind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ListForm : std::uint8_t { Sfv, Gnu, Bsd };

class ListWriter {
public:
    // The kind a list's kind is called by on the command line, also its
    // extension: "sfv" (CRC-32), "md5", "sha1" ... "sha512", "b2" (BLAKE2b).
    static std::optional<DigestKind> KindNamed(std::string_view name);
    static std::string_view NameOf(DigestKind kind);

    // An SFV list holds CRC-32 alone.
    ListWriter(DigestKind kind, ListForm form);

    // Why a list of this form cannot hold the name, so that it is read back
    // as that file's; empty when it can.
    std::string Refusal(std::string_view name) const;
    // Why a list of this kind and form named so would be read as another
    // kind (checksum files are told apart by their names); empty when it is
    // read back as written.
    std::string NameProblem(std::string_view listName) const;

    // A file's line; checksum is hex as FileDigest gives it. The size and
    // the time of its last change (nanoseconds since 1970) go into an SFV
    // list's header.
    void Add(
        std::string_view name, std::string_view checksum, std::int64_t size, std::int64_t modified);
    // The whole list. An SFV list's header names the generator ("Quorvin 1.3")
    // and the time it was made at (nanoseconds since 1970).
    std::string Text(std::string_view generator, std::int64_t madeAt) const;

private:
    DigestKind kind_;
    ListForm form_;
    std::string comments_; // an SFV list's "; size time date name" lines
    std::string lines_;
};
