/*
 * Folds letter case by looking code points up in a table of runs, each a range with a step and a
 * shift. FoldName decides once whether the whole name is UTF-8, then decodes, folds and re-encodes
 * it, or treats it as single bytes. ASCII skips the table on both ways.
 */
#include "core/text/casefold.h"

#include "core/text/textcodec.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace casefold {

namespace {

// Every step-th code point from first to last folds to itself plus delta.
struct Run {
    char32_t first, last;
    std::uint8_t step;
    std::int32_t delta;
};

// The binary search needs the runs sorted by first.
constexpr Run Runs[] = {
#include "core/text/casefoldtable.inc"
};

} // namespace

char32_t FoldCodePoint(char32_t code)
{
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + 32 : code;
    const auto after = std::upper_bound(std::begin(Runs), std::end(Runs), code,
        [](char32_t c, const Run& run) { return c < run.first; });
    if (after == std::begin(Runs))
        return code;
    // The last run starting at or before code is the one tried; with step 2, first + 1 falls
    // between its members and stays as it is.
    const Run& run = *std::prev(after);
    if (code > run.last || (code - run.first) % run.step != 0)
        return code;
    return static_cast<char32_t>(static_cast<std::int32_t>(code) + run.delta);
}

void FoldName(std::string_view name, std::string& folded)
{
    // Cleared before name is read, so name must not point into folded.
    folded.clear();
    folded.reserve(name.size());
    const bool utf8 = textcodec::IsUtf8(name);
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte < 0x80 || !utf8) {
            folded.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : name[at]);
            ++at;
            continue;
        }
        char32_t code = 0;
        textcodec::NextCodePoint(name, at, code);
        textcodec::AppendUtf8(FoldCodePoint(code), folded);
    }
}

std::string FoldName(std::string_view name)
{
    std::string folded;
    FoldName(name, folded);
    return folded;
}

} // namespace casefold
