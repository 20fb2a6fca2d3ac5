#include "recovery/x86/kerneltables.h"

#include "recovery/mulkernel.h"

namespace recovery {

namespace {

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
    // Each entry one column more than the entry without its lowest bit: the
    // tables are built for every call of a kernel, so they cost little.
    for (unsigned nibble = 0; nibble < 4; ++nibble) {
        std::uint16_t products[16];
        products[0] = 0;
        for (unsigned n = 1; n < 16; ++n)
            products[n] = products[n & (n - 1)] ^ columns[4 * nibble + __builtin_ctz(n)];
        for (unsigned n = 0; n < 16; ++n) {
            tables.low[nibble][n] = static_cast<std::uint8_t>(products[n]);
            tables.high[nibble][n] = static_cast<std::uint8_t>(products[n] >> 8);
        }
    }
    return tables;
}

SplitTables8 MakeSplitTables8(std::uint8_t factor)
{
    std::uint8_t columns[8];
    MulColumns8(factor, columns);
    SplitTables8 tables;
    tables.low[0] = tables.high[0] = 0;
    for (unsigned n = 1; n < 16; ++n) {
        const auto bit = static_cast<unsigned>(__builtin_ctz(n));
        tables.low[n] = tables.low[n & (n - 1)] ^ columns[bit];
        tables.high[n] = tables.high[n & (n - 1)] ^ columns[4 + bit];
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
