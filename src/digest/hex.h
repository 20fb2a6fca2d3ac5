#pragma once
// Digests as text: lower-case hex, two digits a byte, the high one first.

#include <cstdint>
#include <string>

inline constexpr char HexChars[17] = "0123456789abcdef";

inline void AppendHex(std::string& text, std::uint8_t byte)
{
    text += HexChars[byte >> 4];
    text += HexChars[byte & 15];
}
