/*
 * Declares the multiply-and-add kernels, which share one signature: the GFNI ones multiply the
 * bytes at in by factor and XOR the product into out, so out must hold valid data beforehand.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The x86 kernels, each built for its instruction set alone and run only where the processor has
// it.
namespace recovery {

void MulAdd16Ssse3(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void MulAdd8Ssse3(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void MulAdd16Avx2(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void MulAdd8Avx2(std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void MulAdd16SplitAvx2(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void ToSplit16Avx2(std::uint8_t* bytes, std::size_t count);
void FromSplit16Avx2(std::uint8_t* bytes, std::size_t count);
void MulAdd16Avx512(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void MulAdd8Avx512(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
// Whole 32-byte blocks take the vector loop and the rest goes to MulAdd16Short: 100 bytes are
// three blocks and a tail of 4.
void MulAdd16GfniAvx2(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void MulAdd8GfniAvx2(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
// A mask covers the last round instead of a separate tail: 100 bytes are two rounds, the second
// with 36 left.
void MulAdd16GfniAvx512(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
void MulAdd8GfniAvx512(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);

} // namespace recovery
