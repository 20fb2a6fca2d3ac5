#pragma once

#include <cstddef>
#include <cstdint>

namespace recovery {

// out[i] ^= factor * in[i] over GF(2^16), the words little-endian as the PAR 2.0 format stores
// them. bytes is even. Runs the fastest kernel this processor has.
void MulAdd16(std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);

// The split form of GF(2^16) words, for bytes added into many sums: in every whole block of 64
// bytes (32 words) the 32 low bytes come first, then the 32 high bytes, each in the words' order;
// a tail shorter than a block stays as it is. Split once, the words need not be taken apart and
// put together again by every multiply-add. Only where HasSplit16(): the kernel picked has it.
bool HasSplit16();
void ToSplit16(std::uint8_t* bytes, std::size_t count);
void FromSplit16(std::uint8_t* bytes, std::size_t count);
// MulAdd16 on in and out both split.
void MulAdd16Split(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);

// out[i] ^= factor * in[i] over GF(2^8).
void MulAdd8(std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);

} // namespace recovery
