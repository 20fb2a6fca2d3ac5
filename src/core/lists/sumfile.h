#pragma once
// Checksum files of the md5sum family, line by line, read as the tools of
// that family check them (md5sum, sha1sum ... sha512sum and b2sum with -c):
//   GNU form  <hex>  <name>  or  <hex> *<name>  (a leading "\" escapes the
//             name: "\\", "\n" and "\r")
//   BSD form  <TAG> (<name>) = <hex>, TAG one of MD5, SHA1, SHA224, SHA256,
//             SHA384, SHA512, BLAKE2b and BLAKE2b-<bits>.
// A tag names its line's kind, so one list may mix kinds. A line in the GNU
// form takes the kind the list's file name implies ("*.sha256",
// "SHA256SUMS", "b2sums.txt"), or else the one its digest's length implies.
// Blank lines and lines starting with "#" are skipped, as those tools skip
// them; every other line that fits no form is counted.

#include "digest/digestkind.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct SumEntry {
    std::string Name; // escapes undone
    DigestKind Kind = DigestKind::MD5;
    std::string Expected; // upper-case hex; its length tells a BLAKE2b's size
    // The line was escaped: its tools escape exactly the names that hold
    // "\" as a character of their own (or a line end), while a bare "\"
    // in a list made on Windows ends a folder.
    bool Escaped = false;
};

class SumFile {
public:
    // How many of a list's first lines that are not blank and no comment
    // decide whether it is a checksum file.
    static constexpr int DecidingLines = 8;

    // The kind a list's name implies, if any; the name may have a folder part.
    static std::optional<DigestKind> KindOfName(std::string_view listName);
    // Whether a list is a checksum file: its name tells a kind, or one of
    // its first lines that are not blank and no comment ("#", ";") fits the
    // BSD form or the GNU form with two characters between digest and name
    // (with a digest of any kind's length). nextLine gives the list's lines
    // in order, false at its end.
    static bool Recognizes(
        std::string_view listName, const std::function<bool(std::string_view&)>& nextLine);

    explicit SumFile(std::string_view listName);

    enum class Line { Entry, Skipped, Unreadable };
    // Reads the list's next line (without its end): an entry; a blank line
    // or a "#" comment, skipped; or a line that fits no form.
    Line Read(std::string_view line, SumEntry& entry);
    // Lines so far that fit no form.
    int Unreadable() const { return unreadable_; }

private:
    Line read(std::string_view line, SumEntry& entry);
    bool readGnu(std::string_view line, bool escaped, SumEntry& entry);

    std::optional<DigestKind> nameKind_;
    // Whether the list's GNU lines put a single blank between digest and
    // name, without the "*" or " " that says how the file was read; the
    // first such line decides for the whole list, so that a name starting
    // with a blank reads the same on every line.
    std::optional<bool> singleBlank_;
    int unreadable_ = 0;
};
