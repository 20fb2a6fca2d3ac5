#pragma once
// Letter case as Windows ignores it when it looks a name up, for names
// read from lists on systems that do not.

#include <string>
#include <string_view>

namespace casefold {

// The code point with Unicode's simple case folding applied (one code point
// for one: "ẞ" to "ß", not to "ss").
char32_t FoldCodePoint(char32_t code);
// The name folded code point by code point when it is UTF-8; a name that is
// not UTF-8 has only "A" to "Z" folded, its other bytes kept.
void FoldName(std::string_view name, std::string& folded);
std::string FoldName(std::string_view name);

} // namespace casefold
