#pragma once
// Reproducible test inputs shared by the digest tests.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Bytes from a 32-bit xorshift generator; the top byte of each state is one output byte. The
// default stream (300 KiB + 123 bytes) has digests taken from independent tools.
inline std::vector<std::uint8_t> XorshiftBytes(std::size_t count, std::uint32_t x = 2463534242U)
{
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

inline constexpr std::size_t kReferenceSize = 300 * 1024 + 123;

// Seed of the randomised cases: fixed so failures repeat, overridable with QUORVIN_TEST_SEED.
inline std::uint32_t TestSeed()
{
    const char* text = std::getenv("QUORVIN_TEST_SEED");
    return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 20240611U;
}
