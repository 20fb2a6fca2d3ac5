// A word's product is the sum of the products of its four nibbles, each looked up in a 16-entry
// table by a byte shuffle, once for the product's low byte and once for its high byte. The words'
// low and high bytes are first gathered apart, so that each shuffle serves sixteen of them.

#include "recovery/muladd_portable.h"
#include "recovery/x86/kerneltables.h"
#include "recovery/x86/mulx86.h"

#include <immintrin.h>

// Multiplies a buffer, word by word or byte by byte, by one factor and XORs the products into an
// output buffer. Both functions build the factor's tables once, run a vector loop over whole
// blocks and hand the tail to the portable short routine, with both pointers moved on by the same
// offset. No state outlives a call. The output is read as well as written, and neither buffer
// needs alignment.
#define QUORVIN_SSSE3 __attribute__((target("ssse3")))

namespace recovery {

QUORVIN_SSSE3 void MulAdd16Ssse3(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const SplitTables16 t = MakeSplitTables16(factor);
    __m128i low[4];
    __m128i high[4];
    for (int n = 0; n < 4; ++n) {
        low[n] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.low[n]));
        high[n] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.high[n]));
    }
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // A word 0x1234 lies in memory as 34 12, so its 34 goes to the lower eight bytes and its 12 to
    // the upper eight.
    const __m128i apart = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    std::size_t i = 0;
    // Adding to i rather than subtracting from bytes keeps the unsigned size from wrapping when
    // fewer than 32 bytes are given; the tail call then does all the work.
    for (; i + 32 <= bytes; i += 32) {
        const __m128i a
            = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), apart);
        const __m128i b = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16)), apart);
        const __m128i lo = _mm_unpacklo_epi64(a, b);
        const __m128i hi = _mm_unpackhi_epi64(a, b);
        const __m128i n0 = _mm_and_si128(lo, nibble);
        // The shift works on 16-bit lanes and drags in bits of the neighbouring byte: 0xABCD
        // becomes 0x0ABC, whose low byte BC the mask cuts to 0C. An index with its top bit set
        // would make the shuffle give zero.
        const __m128i n1 = _mm_and_si128(_mm_srli_epi16(lo, 4), nibble);
        const __m128i n2 = _mm_and_si128(hi, nibble);
        const __m128i n3 = _mm_and_si128(_mm_srli_epi16(hi, 4), nibble);
        const __m128i productLow = _mm_xor_si128(
            _mm_xor_si128(_mm_shuffle_epi8(low[0], n0), _mm_shuffle_epi8(low[1], n1)),
            _mm_xor_si128(_mm_shuffle_epi8(low[2], n2), _mm_shuffle_epi8(low[3], n3)));
        const __m128i productHigh = _mm_xor_si128(
            _mm_xor_si128(_mm_shuffle_epi8(high[0], n0), _mm_shuffle_epi8(high[1], n1)),
            _mm_xor_si128(_mm_shuffle_epi8(high[2], n2), _mm_shuffle_epi8(high[3], n3)));
        auto* first = reinterpret_cast<__m128i*>(out + i);
        auto* second = reinterpret_cast<__m128i*>(out + i + 16);
        // Interleaving makes words again, the first eight from a and the last eight from b, so the
        // input's order is kept.
        _mm_storeu_si128(first,
            _mm_xor_si128(_mm_loadu_si128(first), _mm_unpacklo_epi8(productLow, productHigh)));
        _mm_storeu_si128(second,
            _mm_xor_si128(_mm_loadu_si128(second), _mm_unpackhi_epi8(productLow, productHigh)));
    }
    MulAdd16Short(factor, in + i, out + i, bytes - i);
}

QUORVIN_SSSE3 void MulAdd8Ssse3(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const SplitTables8 t = MakeSplitTables8(factor);
    // Here low and high belong to the two nibbles of the input byte, not to halves of the product,
    // which is a single byte.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.low));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.high));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i product = _mm_xor_si128(_mm_shuffle_epi8(low, _mm_and_si128(x, nibble)),
            _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(x, 4), nibble)));
        auto* to = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(to, _mm_xor_si128(_mm_loadu_si128(to), product));
    }
    MulAdd8Short(factor, in + i, out + i, bytes - i);
}

} // namespace recovery
