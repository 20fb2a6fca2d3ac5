#pragma once

#include <cstdint>

namespace recovery {

// What the shuffle kernels look up for one factor: the products of every value of each nibble of
// a word (or byte), in the low and the high byte of the product.
struct SplitTables16 {
    std::uint8_t low[4][16];
    std::uint8_t high[4][16];
};
struct SplitTables8 {
    std::uint8_t low[16]; // factor * n
    std::uint8_t high[16]; // factor * (n << 4)
};

SplitTables16 MakeSplitTables16(std::uint16_t factor);
SplitTables8 MakeSplitTables8(std::uint8_t factor);

// Multiplication by factor as bit matrices in the form the GFNI affine instruction takes (row of
// output bit i in byte 7 - i). A word's product takes four: from its low and high byte into its
// low and high byte.
struct GfniMatrices16 {
    std::uint64_t lowToLow;
    std::uint64_t highToLow;
    std::uint64_t lowToHigh;
    std::uint64_t highToHigh;
};

GfniMatrices16 MakeGfniMatrices16(std::uint16_t factor);
std::uint64_t MakeGfniMatrix8(std::uint8_t factor);

} // namespace recovery
