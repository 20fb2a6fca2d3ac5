#pragma once
// Text between UTF-8 and the UTF-16 of the wide Windows calls: the one Win32
// piece of the platform room that the front ends' own Win32 files use too.

#include <optional>
#include <string>
#include <string_view>

// UTF-8 text as the UTF-16 the wide Windows calls take; nothing when it is no
// valid UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view utf8);

// A path as the wide file calls take it, read as Windows reads paths ("\"
// and "/" both separators): UTF-8, and where its bytes are no valid UTF-8
// (a name from a list made on Windows), Windows-1252. A path past the old length
// limit is made absolute and prefixed with "\\?\", which lifts the limit.
// Nothing for a path no file can have: an empty one or one holding NUL.
std::optional<std::wstring> WidePath(const std::string& utf8);

// UTF-16 text from the wide calls as UTF-8.
std::string Utf8FromWide(std::wstring_view wide);
