#pragma once
// CRC-32 of zip and PNG (reflected polynomial 0xEDB88320, register starts
// at and is finished with 0xFFFFFFFF). The caller owns the register.

#include <array>
#include <cstddef>
#include <cstdint>

extern const std::array<std::uint32_t, 256> CRC32Table;

std::uint32_t CRC32Init();

// Folds one byte into the register; note the byte comes first.
inline std::uint32_t CRC32Update(std::uint8_t b, std::uint32_t r)
{
    return CRC32Table[(r ^ b) & 0xFF] ^ (r >> 8);
}

std::uint32_t CRC32Final(std::uint32_t r);

// Folds a whole buffer into the register: the same value as calling
// CRC32Update for every byte in order, with the fastest routine this
// processor supports.
std::uint32_t CRC32UpdateBuffer(const std::uint8_t* data, std::size_t length, std::uint32_t r);
