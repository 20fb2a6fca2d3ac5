#pragma once

#include "core/verifiedfile.h"
#include "digest/digestkind.h"

#include <cstdint>
#include <string>

// A row's state is also the index of its icon.
enum RowState : int { Unchecked = 0, OK = 1, NotOK = 2, Missing = 3 };

// One listed file. Columns, left to right: Caption ("FileName"), then the
// five sub-items Expected, Actual, Info, Directory ("Filename and path",
// hidden) and Size ("FileSize").
struct CheckRow {
    std::string Caption; // the name exactly as listed
    std::string Expected; // upper-case hex from the list
    std::string Actual = "?"; // "?" until read to its end, or "Error : " and why
    std::string Info = "?";
    std::string Directory; // of the list file, with its trailing separator
    std::string Size = "?";
    // The file the read that gave Actual saw; its record in the cache
    // vouches for nothing else.
    VerifiedFile Read;
    RowState State = Unchecked;
    // The digest the list gives; a list may mix kinds.
    DigestKind Kind = DigestKind::CRC32;
    // A "\" in the caption is a character of the name, not a folder's end
    // (SumEntry::Escaped).
    bool KeepsBackslash = false;
    int Indent = 0; // 1 while the run reads this row
    // A PAR entry's name read as UTF-16 where the caption keeps the low
    // bytes of a name beyond ASCII (ParEntry::FullName); shown nowhere, it
    // only helps find the file.
    std::string FullName;

    // The digest's length in bytes, which a BLAKE2b row's list chooses;
    // 0 for the kind's usual one.
    std::size_t DigestBytes() const
    {
        return Kind == DigestKind::BLAKE2b ? Expected.size() / 2 : 0;
    }
};
