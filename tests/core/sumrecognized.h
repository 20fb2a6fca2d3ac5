#pragma once

#include "core/lists/sumfile.h"
#include "core/text/textlines.h"

#include <string_view>

// Whether a list of this text and name is taken for a checksum file.
inline bool SumRecognized(std::string_view text, std::string_view listName)
{
    const auto lines = textlines::SplitLineViews(text);
    std::size_t next = 0;
    return SumFile::Recognizes(listName, [&](std::string_view& line) {
        if (next == lines.size())
            return false;
        line = lines[next++];
        return true;
    });
}
