#pragma once
// Multiplication in GF(2^bits) as the field is defined: shift and add,
// reduced by the polynomial. Slow and plain: the reference for the tables.

#include <cstdint>

template <typename Word, std::uint32_t Polynomial, int Bits> Word ShiftAndAdd(Word a, Word b)
{
    std::uint32_t product = 0;
    std::uint32_t x = a;
    for (std::uint32_t y = b; y != 0; y >>= 1) {
        if (y & 1)
            product ^= x;
        x <<= 1;
        if (x & (1u << Bits))
            x ^= Polynomial;
    }
    return static_cast<Word>(product);
}
