/*
 * Multiplies a buffer by one factor and XORs the product into another, a word or byte at a time,
 * in plain C++. The Portable functions first build tables of 256 products, which pays off over
 * long buffers; the Short ones go through the field's Multiply for each element and so cost
 * nothing up front.
 */
#include "recovery/muladd_portable.h"

#include "recovery/gf16.h"
#include "recovery/gf8.h"
#include "recovery/mulkernel.h"

namespace recovery {

namespace {

// table[i] = sum of the columns whose bit is set in i: the product of factor and i.
template <typename Word> void ByteProducts(const Word* columns, Word (&table)[256])
{
    table[0] = 0;
    // Clearing the lowest set bit of i gives a smaller index, already filled, so each entry costs
    // one XOR: table[6] is table[4] ^ columns[1].
    for (unsigned i = 1; i < 256; ++i)
        table[i] = table[i & (i - 1)] ^ columns[__builtin_ctz(i)];
}

} // namespace

void MulAdd16Portable(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    std::uint16_t columns[16];
    MulColumns16(factor, columns);
    std::uint16_t low[256];
    std::uint16_t high[256];
    ByteProducts(columns, low);
    // The high byte's bit 0 is bit 8 of the word, so its columns start at 8.
    ByteProducts(columns + 8, high);
    // Words are put together from single bytes, so neither buffer needs alignment and the result
    // does not depend on the processor's byte order.
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const std::uint16_t product = low[in[i]] ^ high[in[i + 1]];
        out[i] ^= static_cast<std::uint8_t>(product);
        out[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
    }
}

void MulAdd8Portable(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    std::uint8_t columns[8];
    MulColumns8(factor, columns);
    std::uint8_t table[256];
    ByteProducts(columns, table);
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] ^= table[in[i]];
}

void MulAdd16Short(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const std::uint16_t product
            = Gf16::Multiply(factor, static_cast<std::uint16_t>(in[i] | in[i + 1] << 8));
        out[i] ^= static_cast<std::uint8_t>(product);
        out[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
    }
}

void MulAdd8Short(std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] ^= Gf8::Multiply(factor, in[i]);
}

} // namespace recovery
