#pragma once

#include <cstddef>
#include <cstdint>

namespace recovery {

// out[i] ^= factor * in[i] over GF(2^16), the words little-endian as the PAR 2.0 format stores
// them. bytes is even. Runs the fastest kernel this processor has.
void MulAdd16(std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);

// out[i] ^= factor * in[i] over GF(2^8).
void MulAdd8(std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);

} // namespace recovery
