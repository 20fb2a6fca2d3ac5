#pragma once
// Galois-field arithmetic the slow, obvious way (shift and add, inverse by
// search), as the reference the fast tables and the solver are held to.

#include <cstdint>

template <typename T, unsigned Bits, unsigned Polynomial> struct PlainField {
    static T Multiply(T a, T b)
    {
        std::uint32_t product = 0, x = a;
        for (unsigned bit = 0; bit < Bits; ++bit) {
            if (b >> bit & 1)
                product ^= x;
            x <<= 1;
            if (x >> Bits & 1)
                x ^= Polynomial;
        }
        return static_cast<T>(product);
    }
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
