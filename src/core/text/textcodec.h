#pragma once
// Names are bytes as the list gives them. These read them as text: UTF-8
// where they are valid UTF-8, else as Windows-1252, the code page most lists
// from Windows are written in; and a PAR entry's UTF-16 name in full.

#include <cstdint>
#include <string>
#include <string_view>

namespace textcodec {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view bytes);
// Reads the code point at bytes[at] and moves at behind it; false, with at
// unmoved, where no valid UTF-8 sequence starts.
bool NextCodePoint(std::string_view bytes, std::size_t& at, char32_t& code);
void AppendUtf8(char32_t code, std::string& out);
// Every byte as the Windows-1252 character it stands for, in UTF-8. The five
// bytes the code page leaves undefined become U+0081, U+008D, U+008F, U+0090
// and U+009D, as Windows reads them.
std::string Windows1252ToUtf8(std::string_view bytes);
// The text to show for a name: the name itself when it is UTF-8, else its
// Windows-1252 reading, with U+FFFD for the five undefined bytes so that no
// control character reaches a screen.
std::string ReadableText(std::string_view bytes);
// Little-endian UTF-16 units (2 bytes each) in UTF-8, surrogate pairs joined;
// U+FFFD for a surrogate without its partner, which UTF-8 cannot hold.
std::string Utf16LeToUtf8(const std::uint8_t* units, std::size_t count);

} // namespace textcodec
