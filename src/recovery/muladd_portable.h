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

// The same through the field's logarithms, with no table to build: for the few bytes a vector
// kernel leaves at the end.
void MulAdd16Short(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void MulAdd8Short(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);

} // namespace recovery
