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

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // The kind a list's name implies, if any; the name may have a folder part.
    static std::optional<DigestKind> KindOfName(std::string_view listName);
    // Whether a list is a checksum file: its name tells a kind, or one of
    // its first lines that are not blank and no comment ("#", ";") fits the
    // BSD form or the GNU form with two characters between digest and name
    // (with a digest of any kind's length).
    static bool Recognizes(std::string_view text, std::string_view listName);

    // text is the list after its byte-order mark.
    SumFile(std::string_view text, std::string_view listName);

    // The next entry; false after the last line.
    bool Next(SumEntry& entry);
    // Lines so far that were not blank, no comment and no entry.
    int Unreadable() const { return unreadable_; }
    // Lines in all: no list has more entries.
    std::size_t Lines() const { return lines_.size(); }

private:
    enum class Line { Entry, Skipped, Unreadable };
    Line read(std::string_view line, SumEntry& entry);
    bool readGnu(std::string_view line, bool escaped, SumEntry& entry);

    std::vector<std::string_view> lines_;
    std::size_t next_ = 0;
    std::optional<DigestKind> nameKind_;
    // Whether the list's GNU lines put a single blank between digest and
    // name, without the "*" or " " that says how the file was read; the
    // first such line decides for the whole list, so that a name starting
    // with a blank reads the same on every line.
    std::optional<bool> singleBlank_;
    int unreadable_ = 0;
};
