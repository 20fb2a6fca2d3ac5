// The shuffle kernel of muladd_ssse3.cpp on 256-bit registers: each 128-bit lane shuffles its
// own bytes, so the gathering apart and back is done lane by lane with the same tables in both.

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

} // namespace

QUORVIN_AVX2 void MulAdd16Avx2(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const SplitTables16 t = MakeSplitTables16(factor);
    __m256i low[4];
    __m256i high[4];
    for (int n = 0; n < 4; ++n) {
        low[n] = Table(t.low[n]);
        high[n] = Table(t.high[n]);
    }
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // Within each lane, moves the low bytes of the eight words to the lower half and their high
    // bytes to the upper half.
    const __m256i apart = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0,
        2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        const __m256i a = _mm256_shuffle_epi8(Load(in + i), apart);
        const __m256i b = _mm256_shuffle_epi8(Load(in + i + 32), apart);
        // Now lo holds the low bytes of all 32 words and hi the high bytes, so that one lookup
        // serves 32 words. In each lane a's eight bytes come before b's.
        const __m256i lo = _mm256_unpacklo_epi64(a, b);
        const __m256i hi = _mm256_unpackhi_epi64(a, b);
        const __m256i n0 = _mm256_and_si256(lo, nibble);
        // There is no shift of single bytes, so 16-bit units are shifted and the mask drops the
        // bits that came in from the neighbouring byte: bytes 0x12, 0x34 become 0x41, 0x03, then
        // 1, 3. The mask also keeps each index below 16, as a set top bit would make the shuffle
        // return 0.
        const __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(lo, 4), nibble);
        const __m256i n2 = _mm256_and_si256(hi, nibble);
        const __m256i n3 = _mm256_and_si256(_mm256_srli_epi16(hi, 4), nibble);
        // A word is the XOR of its four nibbles in place, so its product is the XOR of their four
        // products.
        const __m256i productLow = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_shuffle_epi8(low[0], n0), _mm256_shuffle_epi8(low[1], n1)),
            _mm256_xor_si256(_mm256_shuffle_epi8(low[2], n2), _mm256_shuffle_epi8(low[3], n3)));
        const __m256i productHigh = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_shuffle_epi8(high[0], n0), _mm256_shuffle_epi8(high[1], n1)),
            _mm256_xor_si256(_mm256_shuffle_epi8(high[2], n2), _mm256_shuffle_epi8(high[3], n3)));
        // Interleaving low and high product bytes rebuilds the words. The lower half of each lane
        // came from a and the upper from b, so the words land in their original order with no move
        // across lanes.
        AddTo(out + i, _mm256_unpacklo_epi8(productLow, productHigh));
        AddTo(out + i + 32, _mm256_unpackhi_epi8(productLow, productHigh));
    }
    // At most 62 bytes are left for an even length, too few for another block.
    MulAdd16Short(factor, in + i, out + i, bytes - i);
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
