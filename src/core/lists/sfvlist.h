#pragma once
// The entries of an SFV list, from its lines: every line that is not blank
// and no comment (";") names a file and its CRC-32, cut by position from the
// end: 8 CRC characters, one separator, the name. Blanks and tabs after the
// CRC are no part of it.

#include "core/lists/listlines.h"

#include <string_view>

struct SfvEntry {
    // Both valid until the next entry is read.
    std::string_view Name;
    std::string_view Crc; // as listed: up to 8 characters, any letter case
};

class SfvList {
public:
    explicit SfvList(ListLines& lines)
        : lines_(lines)
    {
    }

    // The next entry; false at the end of the lines (see ListLines::Next).
    bool Next(SfvEntry& entry);

private:
    ListLines& lines_;
};
