// The shuffle kernel of muladd_ssse3.cpp on 512-bit registers (AVX-512BW), lane by lane as in
// muladd_avx2.cpp, three-way sums in one ternary-logic instruction, and the end of the buffer
// through masked loads and stores instead of a loop over words.

#include "recovery/x86/avx512parts.h"
#include "recovery/x86/kerneltables.h"
#include "recovery/x86/mulx86.h"

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics pass an undefined register to the builtins they wrap, and warn
// of it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace recovery {

namespace {

// The truth table of a three-way XOR: bits 1, 2, 4 and 7 are set, the indices with an odd number
// of ones.
constexpr int kXor3 = 0x96;

QUORVIN_AVX512 inline __m512i Table(const std::uint8_t* entries)
{
    // Copies the 16 entries into all four lanes, since the shuffle cannot reach outside its lane.
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
}

} // namespace

QUORVIN_AVX512 void MulAdd16Avx512(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const SplitTables16 t = MakeSplitTables16(factor);
    __m512i low[4];
    __m512i high[4];
    for (int n = 0; n < 4; ++n) {
        low[n] = Table(t.low[n]);
        high[n] = Table(t.high[n]);
    }
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    // The even bytes of each lane go to its lower half and the odd ones to its upper half, parting
    // the low and high bytes of the words.
    const __m512i apart = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
    // The last round may be partial, so there is no separate tail loop, and zero bytes means no
    // round at all.
    for (std::size_t i = 0; i < bytes; i += 128) {
        const std::size_t left = bytes - i;
        const __mmask64 first = avx512::Mask(left);
        // With 100 bytes left, first covers 64 and second 36. With 40 left, first covers 40 and
        // second is empty; the test keeps left - 64 from wrapping round to a huge count that would
        // select all 64 bytes.
        const __mmask64 second = avx512::Mask(left > 64 ? left - 64 : 0);
        // Bytes outside the mask load as 0, and an empty mask touches no memory, so the second
        // load is harmless when the buffer ends in the first half.
        const __m512i a = _mm512_shuffle_epi8(avx512::Load(in + i, first), apart);
        const __m512i b = _mm512_shuffle_epi8(avx512::Load(in + i + 64, second), apart);
        const __m512i lo = _mm512_unpacklo_epi64(a, b);
        const __m512i hi = _mm512_unpackhi_epi64(a, b);
        const __m512i n0 = _mm512_and_si512(lo, nibble);
        // The shift works on 16-bit units; the mask removes what crosses over from the upper byte
        // and leaves indices 0 to 15.
        const __m512i n1 = _mm512_and_si512(_mm512_srli_epi16(lo, 4), nibble);
        const __m512i n2 = _mm512_and_si512(hi, nibble);
        const __m512i n3 = _mm512_and_si512(_mm512_srli_epi16(hi, 4), nibble);
        // Four lookups are summed in two instructions: three by the ternary logic and the last by
        // a plain XOR.
        const __m512i productLow = _mm512_xor_si512(
            _mm512_ternarylogic_epi64(_mm512_shuffle_epi8(low[0], n0),
                _mm512_shuffle_epi8(low[1], n1), _mm512_shuffle_epi8(low[2], n2), kXor3),
            _mm512_shuffle_epi8(low[3], n3));
        const __m512i productHigh = _mm512_xor_si512(
            _mm512_ternarylogic_epi64(_mm512_shuffle_epi8(high[0], n0),
                _mm512_shuffle_epi8(high[1], n1), _mm512_shuffle_epi8(high[2], n2), kXor3),
            _mm512_shuffle_epi8(high[3], n3));
        // The interleaving undoes the parting lane by lane, so the lower halves give back a's
        // words and the upper halves b's. Each store therefore uses the mask its block was loaded
        // with.
        avx512::AddTo(out + i, first, _mm512_unpacklo_epi8(productLow, productHigh));
        avx512::AddTo(out + i + 64, second, _mm512_unpackhi_epi8(productLow, productHigh));
    }
}

QUORVIN_AVX512 void MulAdd8Avx512(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const SplitTables8 t = MakeSplitTables8(factor);
    const __m512i low = Table(t.low);
    const __m512i high = Table(t.high);
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    for (std::size_t i = 0; i < bytes; i += 64) {
        // Full until the final round; for 70 bytes the second round selects 6, and the rest of out
        // is left unwritten.
        const __mmask64 mask = avx512::Mask(bytes - i);
        const __m512i x = avx512::Load(in + i, mask);
        const __m512i product
            = _mm512_xor_si512(_mm512_shuffle_epi8(low, _mm512_and_si512(x, nibble)),
                _mm512_shuffle_epi8(high, _mm512_and_si512(_mm512_srli_epi16(x, 4), nibble)));
        avx512::AddTo(out + i, mask, product);
    }
}

} // namespace recovery
