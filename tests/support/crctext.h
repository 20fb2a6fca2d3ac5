#pragma once

#include "digest/crc32.h"

#include <cstdint>
#include <string>

// The CRC-32 of some bytes as a list writes it: 8 upper-case hex digits.
inline std::string CrcText(const std::string& bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::uint32_t crc = CRC32Final(CRC32UpdateBuffer(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), CRC32Init()));
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, crc >>= 4)
        text[static_cast<std::size_t>(i)] = digits[crc & 15];
    return text;
}
