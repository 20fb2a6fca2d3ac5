/*
 * Multiplies, divides and raises to powers in GF(2^16) by adding, subtracting and scaling
 * logarithms to base 2. The table of powers and the table of logarithms are built together on
 * first use and then shared by all callers. Zero has no logarithm, so Multiply, Divide and Power
 * deal with it before any lookup.
 */
#include "recovery/gf16.h"

#include <array>

namespace recovery {

namespace {

constexpr std::uint32_t kPolynomial = 0x1100B;
constexpr std::uint32_t kOrder = 65535;

struct Tables {
    // Twice the period, so a sum of two logarithms needs no reduction.
    std::array<std::uint16_t, 2 * kOrder> exp;
    std::array<std::uint32_t, kOrder + 1> log;

    Tables()
    {
        std::uint32_t x = 1;
        for (std::uint32_t i = 0; i < kOrder; ++i) {
            exp[i] = static_cast<std::uint16_t>(x);
            exp[i + kOrder] = static_cast<std::uint16_t>(x);
            log[x] = i;
            // Doubling steps to the next power of 2. When bit 16 appears, the polynomial clears
            // it: 0x8000 becomes 0x10000, then 0x100B.
            x <<= 1;
            if (x & 0x10000)
                x ^= kPolynomial;
        }
        log[0] = 0;
    }
};

const Tables& Table()
{
    static const Tables tables;
    return tables;
}

} // namespace

std::uint16_t Gf16::Multiply(std::uint16_t a, std::uint16_t b)
{
    if (a == 0 || b == 0)
        return 0;
    const Tables& t = Table();
    return t.exp[t.log[a] + t.log[b]];
}

std::uint16_t Gf16::Divide(std::uint16_t a, std::uint16_t b)
{
    if (a == 0)
        return 0;
    const Tables& t = Table();
    // Adding the order first keeps the index from going below zero; its largest value, 65534 +
    // 65535, is the last entry.
    return t.exp[t.log[a] + kOrder - t.log[b]];
}

std::uint16_t Gf16::Inverse(std::uint16_t a)
{
    const Tables& t = Table();
    return t.exp[kOrder - t.log[a]];
}

std::uint16_t Gf16::Power(std::uint16_t base, std::uint32_t exponent)
{
    if (exponent == 0)
        return 1;
    if (base == 0)
        return 0;
    const Tables& t = Table();
    // 64 bits, since a logarithm up to 65534 times a 32-bit exponent can overflow 32.
    return t.exp[static_cast<std::uint64_t>(t.log[base]) * exponent % kOrder];
}

std::uint16_t Gf16::Exp(std::uint32_t logarithm)
{
    return Table().exp[logarithm % kOrder];
}

std::uint32_t Gf16::Log(std::uint16_t a)
{
    return Table().log[a];
}

} // namespace recovery
