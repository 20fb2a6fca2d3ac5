#pragma once

#include "core/verifiedfile.h"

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
    int Indent = 0; // 1 while the run reads this row
    // A PAR entry's name read as UTF-16 where the caption keeps the low
    // bytes of a name beyond ASCII (ParEntry::FullName); shown nowhere, it
    // only helps find the file.
    std::string FullName;
};
