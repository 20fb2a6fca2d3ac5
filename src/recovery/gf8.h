#pragma once

#include <cstdint>

namespace recovery {

// GF(2^8) as the PAR 1.0 recovery data defines it: polynomial x^8 + x^4 + x^3 + x^2 + 1 (0x11D),
// with 2 generating the multiplicative group of order 255.
class Gf8 {
public:
    static std::uint8_t Multiply(std::uint8_t a, std::uint8_t b);
    static std::uint8_t Divide(std::uint8_t a, std::uint8_t b); // b != 0
    static std::uint8_t Inverse(std::uint8_t a); // a != 0
    static std::uint8_t Power(std::uint8_t base, std::uint32_t exponent);
    static std::uint8_t Exp(std::uint32_t logarithm); // 2 raised to it, mod 255
    static std::uint32_t Log(std::uint8_t a); // a != 0
};

} // namespace recovery
