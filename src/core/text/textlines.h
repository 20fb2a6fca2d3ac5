#pragma once
// Text files as lists of lines: the lists we load and the cache file.

#include <string>
#include <string_view>
#include <vector>

namespace textlines {

// Lines end at CR LF, a lone LF or a lone CR; a last line without an end
// counts; a NUL byte ends the text. The views point into text.
std::vector<std::string_view> SplitLineViews(std::string_view text);
std::vector<std::string> SplitLines(std::string_view text);

// Skips a UTF-8 byte-order mark and turns UTF-16 text with a byte-order
// mark into UTF-8; any other text comes back byte for byte.
std::string DecodeByteOrderMark(std::string bytes);

// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
std::string JoinLines(const std::vector<std::string_view>& lines);
// Whether JoinLines gives the text back from the lines SplitLineViews cut
// it into: every line ended by CR LF, no lone CR or LF, no NUL.
bool InOurForm(std::string_view text, const std::vector<std::string_view>& lines);

} // namespace textlines
