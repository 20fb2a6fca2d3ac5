#pragma once
// A Galois field the slow, obvious way (shift and add, inverse by search),
// as the reference the solver is held to.

#include "shiftandadd.h"

#include <cstdint>

template <typename T, int Bits, std::uint32_t Polynomial> struct PlainField {
    static T Multiply(T a, T b) { return ShiftAndAdd<T, Polynomial, Bits>(a, b); }
    static T Inverse(T a)
    {
        for (std::uint32_t b = 1; b < (1u << Bits); ++b)
            if (Multiply(a, static_cast<T>(b)) == 1)
                return static_cast<T>(b);
        return 0;
    }
    static T Power(T base, std::uint32_t exponent)
    {
        T result = 1;
        for (std::uint32_t i = 0; i < exponent; ++i)
            result = Multiply(result, base);
        return result;
    }
};

using PlainGf16 = PlainField<std::uint16_t, 16, 0x1100B>;
using PlainGf8 = PlainField<std::uint8_t, 8, 0x11D>;
