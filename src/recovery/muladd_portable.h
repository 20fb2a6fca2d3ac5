#pragma once

#include <cstddef>
#include <cstdint>

namespace recovery {

// The kernels every processor runs, which the others are proven against: a product table per
// input byte.
void MulAdd16Portable(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void MulAdd8Portable(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);

} // namespace recovery
