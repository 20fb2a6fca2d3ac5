// The shuffle kernel of muladd_ssse3.cpp on 256-bit registers: each 128-bit lane shuffles its
// own bytes, so the gathering apart and back is done lane by lane with the same tables in both.
// Split once (muladd.h), words need neither: the products come out split as they go in.

#include "recovery/muladd_portable.h"
#include "recovery/x86/kerneltables.h"
#include "recovery/x86/mulx86.h"

#include <immintrin.h>

// Lets these functions use AVX2 without building the whole program for it. They may run only where
// the processor has it, which Available() checks before listing them.
#define QUORVIN_AVX2 __attribute__((target("avx2")))

namespace recovery {

namespace {

QUORVIN_AVX2 inline __m256i Table(const std::uint8_t* entries)
{
    // The byte shuffle looks up within its own 128-bit lane, so both lanes need a copy of the 16
    // entries.
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
}

QUORVIN_AVX2 inline __m256i Load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

QUORVIN_AVX2 inline void AddTo(std::uint8_t* p, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_xor_si256(Load(p), value));
}

// The products of a factor with the low and the high bytes of words, a byte of each product at
// a time: every nibble looks up its share in a table of 16 entries.
struct Products16 {
    __m256i low[4];
    __m256i high[4];

    QUORVIN_AVX2 explicit Products16(std::uint16_t factor)
    {
        const SplitTables16 t = MakeSplitTables16(factor);
        for (int n = 0; n < 4; ++n) {
            low[n] = Table(t.low[n]);
            high[n] = Table(t.high[n]);
        }
    }
    // lo and hi: the low and the high bytes of the same words.
    QUORVIN_AVX2 void Of(__m256i lo, __m256i hi, __m256i& productLow, __m256i& productHigh) const
    {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i n0 = _mm256_and_si256(lo, nibble);
        const __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(lo, 4), nibble);
        const __m256i n2 = _mm256_and_si256(hi, nibble);
        const __m256i n3 = _mm256_and_si256(_mm256_srli_epi16(hi, 4), nibble);
        productLow = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_shuffle_epi8(low[0], n0), _mm256_shuffle_epi8(low[1], n1)),
            _mm256_xor_si256(_mm256_shuffle_epi8(low[2], n2), _mm256_shuffle_epi8(low[3], n3)));
        productHigh = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_shuffle_epi8(high[0], n0), _mm256_shuffle_epi8(high[1], n1)),
            _mm256_xor_si256(_mm256_shuffle_epi8(high[2], n2), _mm256_shuffle_epi8(high[3], n3)));
    }
};

// 64 bytes of words taken apart, lane by lane: the low bytes of words 0-7, 16-23, 8-15, 24-31
// in lo (a quarter each), the high bytes in that order in hi.
QUORVIN_AVX2 inline void Apart(const std::uint8_t* p, __m256i& lo, __m256i& hi)
{
    const __m256i apart = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0,
        2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i a = _mm256_shuffle_epi8(Load(p), apart);
    const __m256i b = _mm256_shuffle_epi8(Load(p + 32), apart);
    lo = _mm256_unpacklo_epi64(a, b);
    hi = _mm256_unpackhi_epi64(a, b);
}

// The quarters of Apart's order swapped into the words' order; its own inverse.
QUORVIN_AVX2 inline __m256i InOrder(__m256i x)
{
    return _mm256_permute4x64_epi64(x, 0xD8);
}

} // namespace

QUORVIN_AVX2 void MulAdd16Avx2(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const Products16 products(factor);
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        __m256i lo, hi, productLow, productHigh;
        Apart(in + i, lo, hi);
        products.Of(lo, hi, productLow, productHigh);
        AddTo(out + i, _mm256_unpacklo_epi8(productLow, productHigh));
        AddTo(out + i + 32, _mm256_unpackhi_epi8(productLow, productHigh));
    }
    MulAdd16Short(factor, in + i, out + i, bytes - i);
}

QUORVIN_AVX2 void MulAdd16SplitAvx2(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const Products16 products(factor);
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        __m256i productLow, productHigh;
        products.Of(Load(in + i), Load(in + i + 32), productLow, productHigh);
        AddTo(out + i, productLow);
        AddTo(out + i + 32, productHigh);
    }
    MulAdd16Short(factor, in + i, out + i, bytes - i);
}

QUORVIN_AVX2 void ToSplit16Avx2(std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i + 64 <= count; i += 64) {
        __m256i lo, hi;
        Apart(bytes + i, lo, hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + i), InOrder(lo));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + i + 32), InOrder(hi));
    }
}

QUORVIN_AVX2 void FromSplit16Avx2(std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i + 64 <= count; i += 64) {
        const __m256i lo = InOrder(Load(bytes + i));
        const __m256i hi = InOrder(Load(bytes + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + i), _mm256_unpacklo_epi8(lo, hi));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(bytes + i + 32), _mm256_unpackhi_epi8(lo, hi));
    }
}

QUORVIN_AVX2 void MulAdd8Avx2(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const SplitTables8 t = MakeSplitTables8(factor);
    const __m256i low = Table(t.low);
    const __m256i high = Table(t.high);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i x = Load(in + i);
        // A byte's product is that of its low nibble XOR that of its high nibble, whose table
        // already allows for the shift by 4.
        AddTo(out + i,
            _mm256_xor_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(x, nibble)),
                _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble))));
    }
    MulAdd8Short(factor, in + i, out + i, bytes - i);
}

} // namespace recovery
