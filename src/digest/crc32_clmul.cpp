// CRC-32 of long buffers by folding with carry-less multiplication.
//
// Load 16 message bytes little-endian into a 128-bit value: bit i is the i-th message bit, and
// since the first message bit carries the highest power, bit i stands for x^(127-i) (times the
// power of x of all that follows). Call this the reflected form of width 128; a 64-bit half is
// reflected of width 64 the same way.
//
// A carry-less multiply of width-64 reflected a and b sets bit i+j from bits i and j, which is
// x^(126-i-j); read at width 128 that is A*B*x, one factor of x more than the product.
//
// A 128-bit piece X followed by D further message bits adds X*x^D to the message. With H its
// first half (standing for H*x^64) and L its second, X*x^D = H*x^(D+64) + L*x^D, which modulo P
// equals clmul(H, x^(D+63) mod P) + clmul(L, x^(D-1) mod P): the -1s absorb the extra x. The sum
// is again a reflected width-128 value (under 96 bits long) standing exactly where the piece D
// bits later stands, so xoring it into that piece leaves the remainder of the message unchanged.
//
// Several accumulators D bits apart fold independently, so the multiplier's latency overlaps.
// At the end each is folded onto the last one, and the single 128-bit value left, equal modulo
// P to all the message so far, goes through the sliced routine from a zero register, followed
// by the tail. The caller's register enters by xoring it into the first four message bytes,
// which is exactly what feeding those bytes to it would do.
//
// The wide routine does the same with 512-bit registers, each holding four consecutive pieces.
//
// The multipliers x^n mod P are made at compile time below by repeated multiplication by x.

#include "digest/crc32_impl.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace {

constexpr std::uint64_t Reverse64(std::uint64_t v)
{
    std::uint64_t r = 0;
    for (int i = 0; i < 64; ++i, v >>= 1)
        r = (r << 1) | (v & 1);
    return r;
}

// P with bit j the coefficient of x^j, x^32 included.
constexpr std::uint64_t kPlainP = (1ULL << 32) | (Reverse64(CRC32Polynomial) >> 32);

// x^n mod P, bit j the coefficient of x^j.
constexpr std::uint64_t XPowModP(unsigned n)
{
    std::uint64_t v = 1;
    for (unsigned i = 0; i < n; ++i) {
        v <<= 1;
        if (v >> 32)
            v ^= kPlainP;
    }
    return v;
}

static_assert(XPowModP(32) == 0x04C11DB7, "x^32 mod P is P without its top term");

// Multipliers for the first and the second half of a piece moved D bits along.
struct FoldConstants {
    std::uint64_t first;
    std::uint64_t second;
};

// Made while compiling, never at run time.
consteval FoldConstants FoldBy(unsigned bits)
{
    return {Reverse64(XPowModP(bits + 63)), Reverse64(XPowModP(bits - 1))};
}

#define QUORVIN_CLMUL __attribute__((target("pclmul,sse4.1")))
#define QUORVIN_WIDE_CLMUL __attribute__((target("pclmul,sse4.1,avx512f,vpclmulqdq")))

QUORVIN_CLMUL inline __m128i Constants(FoldConstants k)
{
    return _mm_set_epi64x(static_cast<long long>(k.second), static_cast<long long>(k.first));
}

QUORVIN_CLMUL inline __m128i Load(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x moved along by the distance k was made for.
QUORVIN_CLMUL inline __m128i Fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// x with the whole 16-byte pieces of data folded in, one after another.
QUORVIN_CLMUL __m128i FoldPieces(__m128i x, const std::uint8_t* data, std::size_t pieces)
{
    const __m128i by16 = Constants(FoldBy(128));
    for (; pieces > 0; data += 16, --pieces)
        x = _mm_xor_si128(Fold(x, by16), Load(data));
    return x;
}

// Folds the remaining whole 16-byte pieces into x, then lets slicing finish x and the tail.
QUORVIN_CLMUL std::uint32_t Finish(__m128i x, const std::uint8_t* data, std::size_t length)
{
    x = FoldPieces(x, data, length / 16);
    alignas(16) std::uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
    return CRC32UpdateSliced(
        data + length / 16 * 16, length % 16, CRC32UpdateSliced(folded, 16, 0));
}

QUORVIN_WIDE_CLMUL inline __m512i Load512(const std::uint8_t* p)
{
    return _mm512_loadu_si512(p);
}

QUORVIN_WIDE_CLMUL inline __m512i Constants512(FoldConstants k)
{
    const auto first = static_cast<long long>(k.first);
    const auto second = static_cast<long long>(k.second);
    return _mm512_set_epi64(second, first, second, first, second, first, second, first);
}

// Each 128-bit part of z moved along by the distance its part of k was made for, plus next.
QUORVIN_WIDE_CLMUL inline __m512i Fold512(__m512i z, __m512i k, __m512i next)
{
    return _mm512_ternarylogic_epi64(
        _mm512_clmulepi64_epi128(z, k, 0x00), _mm512_clmulepi64_epi128(z, k, 0x11), next, 0x96);
}

constexpr std::size_t kLanes = 4;

} // namespace

QUORVIN_CLMUL std::uint32_t CRC32UpdateClmul(
    const std::uint8_t* data, std::size_t length, std::uint32_t r)
{
    constexpr std::size_t stride = 16 * kLanes;
    if (length < stride)
        return CRC32UpdateSliced(data, length, r);
    __m128i lane[kLanes];
#pragma GCC unroll 4
    for (std::size_t i = 0; i < kLanes; ++i)
        lane[i] = Load(data + 16 * i);
    lane[0] = _mm_xor_si128(lane[0], _mm_cvtsi32_si128(static_cast<int>(r)));
    data += stride;
    length -= stride;

    const __m128i byStride = Constants(FoldBy(8 * stride));
    for (; length >= stride; data += stride, length -= stride) {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < kLanes; ++i)
            lane[i] = _mm_xor_si128(Fold(lane[i], byStride), Load(data + 16 * i));
    }
    __m128i x = _mm_xor_si128(
        Fold(lane[0], Constants(FoldBy(384))), Fold(lane[1], Constants(FoldBy(256))));
    x = _mm_xor_si128(x, _mm_xor_si128(Fold(lane[2], Constants(FoldBy(128))), lane[3]));
    return Finish(x, data, length);
}

QUORVIN_WIDE_CLMUL std::uint32_t CRC32UpdateWideClmul(
    const std::uint8_t* data, std::size_t length, std::uint32_t r)
{
    constexpr std::size_t stride = 64 * kLanes;
    if (length < stride)
        return CRC32UpdateClmul(data, length, r);
    __m512i lane[kLanes];
#pragma GCC unroll 4
    for (std::size_t i = 0; i < kLanes; ++i)
        lane[i] = Load512(data + 64 * i);
    lane[0] = _mm512_xor_si512(lane[0], _mm512_maskz_set1_epi32(1, static_cast<int>(r)));
    data += stride;
    length -= stride;

    const __m512i byStride = Constants512(FoldBy(8 * stride));
    for (; length >= stride; data += stride, length -= stride) {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < kLanes; ++i)
            lane[i] = Fold512(lane[i], byStride, Load512(data + 64 * i));
    }
    const __m512i by64 = Constants512(FoldBy(512));
    __m512i z = Fold512(lane[0], Constants512(FoldBy(1536)), lane[3]);
    z = Fold512(lane[1], Constants512(FoldBy(1024)), z);
    z = Fold512(lane[2], by64, z);
    for (; length >= 64; data += 64, length -= 64)
        z = Fold512(z, by64, Load512(data));

    // The four parts of z are four consecutive pieces; fold them down like message bytes.
    alignas(64) std::uint8_t spill[64];
    _mm512_store_si512(spill, z);
    const __m128i x = FoldPieces(Load(spill), spill + 16, 3);
    return Finish(x, data, length);
}

#endif
