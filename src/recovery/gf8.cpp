/*
 * Does arithmetic in GF(2^8) through logarithms to base 2, as gf16.cpp does for words, but with
 * tables small enough to be constant data, so lookups need no set-up call. Multiply, Divide and
 * Power return early for zero operands, which have no logarithm.
 */
#include "recovery/gf8.h"

#include <array>

namespace recovery {

namespace {

constexpr std::uint32_t kPolynomial = 0x11D;
constexpr std::uint32_t kOrder = 255;

// The empty initialisers give every entry a value, log[0] included, which the loop never writes
// because x is never 0.
struct Tables {
    // Twice the period, so a sum of two logarithms needs no reduction.
    std::array<std::uint8_t, 2 * kOrder> exp {};
    std::array<std::uint32_t, kOrder + 1> log {};

    constexpr Tables()
    {
        std::uint32_t x = 1;
        for (std::uint32_t i = 0; i < kOrder; ++i) {
            exp[i] = static_cast<std::uint8_t>(x);
            exp[i + kOrder] = static_cast<std::uint8_t>(x);
            log[x] = i;
            // The next power of 2, brought back to eight bits: 0x80 doubles to 0x100 and reduces
            // to 0x1D.
            x <<= 1;
            if (x & 0x100)
                x ^= kPolynomial;
        }
    }
};

constexpr Tables kTables;

} // namespace

std::uint8_t Gf8::Multiply(std::uint8_t a, std::uint8_t b)
{
    if (a == 0 || b == 0)
        return 0;
    return kTables.exp[kTables.log[a] + kTables.log[b]];
}

std::uint8_t Gf8::Divide(std::uint8_t a, std::uint8_t b)
{
    if (a == 0)
        return 0;
    return kTables.exp[kTables.log[a] + kOrder - kTables.log[b]];
}

std::uint8_t Gf8::Inverse(std::uint8_t a)
{
    // For a = 1 the index is 255, in the second period, where exp is again 1.
    return kTables.exp[kOrder - kTables.log[a]];
}

std::uint8_t Gf8::Power(std::uint8_t base, std::uint32_t exponent)
{
    if (exponent == 0)
        return 1;
    if (base == 0)
        return 0;
    return kTables.exp[static_cast<std::uint64_t>(kTables.log[base]) * exponent % kOrder];
}

std::uint8_t Gf8::Exp(std::uint32_t logarithm)
{
    return kTables.exp[logarithm % kOrder];
}

std::uint32_t Gf8::Log(std::uint8_t a)
{
    return kTables.log[a];
}

} // namespace recovery
