#pragma once
// The routines behind CRC32UpdateBuffer, reachable on their own so that tests can hold each
// one against the byte-at-a-time update and benchmarks can time each one. All of them take
// and return the bare register, like CRC32Update.

#include <cstddef>
#include <cstdint>

// The reflected generator polynomial: bit 31 is the coefficient of x^0.
inline constexpr std::uint32_t CRC32Polynomial = 0xEDB88320;

// Table-driven, sixteen bytes per step; runs on any processor.
std::uint32_t CRC32UpdateSliced(const std::uint8_t* data, std::size_t length, std::uint32_t r);

// True when this processor can run CRC32UpdateClmul.
bool CRC32HasClmul();
// True when this processor can run CRC32UpdateWideClmul.
bool CRC32HasWideClmul();

#if defined(__x86_64__)
// Folding with 128-bit carry-less multiplies (PCLMULQDQ).
std::uint32_t CRC32UpdateClmul(const std::uint8_t* data, std::size_t length, std::uint32_t r);
// Folding with 512-bit carry-less multiplies (VPCLMULQDQ with AVX-512).
std::uint32_t CRC32UpdateWideClmul(const std::uint8_t* data, std::size_t length, std::uint32_t r);
#endif
