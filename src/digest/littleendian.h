#pragma once
// Little-endian words from bytes at any address, on any processor.

#include <bit>
#include <cstdint>
#include <cstring>

inline std::uint64_t LoadLittle64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}
