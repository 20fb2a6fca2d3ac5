/*
 * Turns a factor into the lookup data of the vector kernels: nibble products for the shuffle
 * kernels and bit matrices for the GFNI ones. Both come from the columns MulColumns16 and
 * MulColumns8 give, because the product of a sum of bits is the XOR of the columns of those bits.
 */
#include "recovery/x86/kerneltables.h"

#include "recovery/mulkernel.h"

namespace recovery {

namespace {

// The sum of the columns selected by the bits of n.
template <typename Word> Word Combine(const Word* columns, unsigned n)
{
    Word sum = 0;
    for (unsigned bit = 0; n != 0; ++bit, n >>= 1)
        if (n & 1)
            sum ^= columns[bit];
    return sum;
}

// The matrix taking input bits from columns[0..7] and output bits from shift up.
template <typename Word> std::uint64_t Matrix(const Word* columns, unsigned shift)
{
    std::uint64_t matrix = 0;
    for (unsigned out = 0; out < 8; ++out) {
        std::uint64_t row = 0;
        // Gathers bit out + shift of all eight columns into one row, with input bit in at position
        // in. For factor 1 and shift 0 this gives the identity, 0x0102040810204080.
        for (unsigned in = 0; in < 8; ++in)
            row |= static_cast<std::uint64_t>((columns[in] >> (out + shift)) & 1) << in;
        matrix |= row << (8 * (7 - out));
    }
    return matrix;
}

} // namespace

SplitTables16 MakeSplitTables16(std::uint16_t factor)
{
    std::uint16_t columns[16];
    MulColumns16(factor, columns);
    SplitTables16 tables;
    for (unsigned nibble = 0; nibble < 4; ++nibble)
        for (unsigned n = 0; n < 16; ++n) {
            // Nibble k covers bits 4k to 4k + 3 of the word. With nibble 1 and n = 5 the sum is
            // columns[4] ^ columns[6], which is factor times 0x50.
            const std::uint16_t product = Combine(columns + 4 * nibble, n);
            tables.low[nibble][n] = static_cast<std::uint8_t>(product);
            tables.high[nibble][n] = static_cast<std::uint8_t>(product >> 8);
        }
    return tables;
}

SplitTables8 MakeSplitTables8(std::uint8_t factor)
{
    std::uint8_t columns[8];
    MulColumns8(factor, columns);
    SplitTables8 tables;
    for (unsigned n = 0; n < 16; ++n) {
        tables.low[n] = Combine(columns, n);
        tables.high[n] = Combine(columns + 4, n);
    }
    return tables;
}

GfniMatrices16 MakeGfniMatrices16(std::uint16_t factor)
{
    std::uint16_t columns[16];
    MulColumns16(factor, columns);
    // The order must match the fields of GfniMatrices16: columns + 8 selects the high input byte,
    // shift 8 the high output byte.
    return {Matrix(columns, 0), Matrix(columns + 8, 0), Matrix(columns, 8), Matrix(columns + 8, 8)};
}

std::uint64_t MakeGfniMatrix8(std::uint8_t factor)
{
    std::uint8_t columns[8];
    MulColumns8(factor, columns);
    return Matrix(columns, 0);
}

} // namespace recovery
