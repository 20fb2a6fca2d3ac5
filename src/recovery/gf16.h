#pragma once

#include <cstdint>

namespace recovery {

// GF(2^16) as the PAR 2.0 format defines it: polynomial x^16 + x^12 + x^3 + x + 1 (0x1100B),
// with 2 generating the multiplicative group of order 65535.
class Gf16 {
public:
    static std::uint16_t Multiply(std::uint16_t a, std::uint16_t b);
    static std::uint16_t Divide(std::uint16_t a, std::uint16_t b); // b != 0
    static std::uint16_t Inverse(std::uint16_t a); // a != 0
    static std::uint16_t Power(std::uint16_t base, std::uint32_t exponent);
    static std::uint16_t Exp(std::uint32_t logarithm); // 2 raised to it, mod 65535
    static std::uint32_t Log(std::uint16_t a); // a != 0
};

} // namespace recovery
