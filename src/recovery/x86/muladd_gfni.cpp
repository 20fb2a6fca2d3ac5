// Multiplication by a constant is linear over GF(2): a word's product is its bits times a 16x16
// bit matrix, four 8x8 blocks that the GFNI affine instruction applies to every byte. The blocks
// from a byte into its own half apply in place; those into the other half apply to every byte
// and the result is moved a byte along within its word.

#include "recovery/muladd_portable.h"
#include "recovery/x86/avx512parts.h"
#include "recovery/x86/kerneltables.h"
#include "recovery/x86/mulx86.h"

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics pass an undefined register to the builtins they wrap, and warn
// of it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define QUORVIN_GFNI_AVX2 __attribute__((target("gfni,avx2")))
#define QUORVIN_GFNI_AVX512 __attribute__((target("gfni,avx512f,avx512bw")))

namespace recovery {

namespace {

QUORVIN_GFNI_AVX2 inline __m256i Load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

QUORVIN_GFNI_AVX2 inline __m256i Matrix(std::uint64_t matrix)
{
    return _mm256_set1_epi64x(static_cast<long long>(matrix));
}

QUORVIN_GFNI_AVX512 inline __m512i Matrix512(std::uint64_t matrix)
{
    return _mm512_set1_epi64(static_cast<long long>(matrix));
}

} // namespace

QUORVIN_GFNI_AVX2 void MulAdd16GfniAvx2(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const GfniMatrices16 m = MakeGfniMatrices16(factor);
    const __m256i lowToLow = Matrix(m.lowToLow);
    const __m256i highToLow = Matrix(m.highToLow);
    const __m256i lowToHigh = Matrix(m.lowToHigh);
    const __m256i highToHigh = Matrix(m.highToHigh);
    const __m256i highBytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i x = Load(in + i);
        const __m256i inPlace = _mm256_blendv_epi8(_mm256_gf2p8affine_epi64_epi8(x, lowToLow, 0),
            _mm256_gf2p8affine_epi64_epi8(x, highToHigh, 0), highBytes);
        const __m256i down = _mm256_srli_epi16(_mm256_gf2p8affine_epi64_epi8(x, highToLow, 0), 8);
        const __m256i up = _mm256_slli_epi16(_mm256_gf2p8affine_epi64_epi8(x, lowToHigh, 0), 8);
        auto* to = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(to,
            _mm256_xor_si256(_mm256_xor_si256(Load(out + i), inPlace), _mm256_xor_si256(down, up)));
    }
    MulAdd16Short(factor, in + i, out + i, bytes - i);
}

QUORVIN_GFNI_AVX2 void MulAdd8GfniAvx2(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const __m256i matrix = Matrix(MakeGfniMatrix8(factor));
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        auto* to = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(to,
            _mm256_xor_si256(
                Load(out + i), _mm256_gf2p8affine_epi64_epi8(Load(in + i), matrix, 0)));
    }
    MulAdd8Short(factor, in + i, out + i, bytes - i);
}

QUORVIN_GFNI_AVX512 void MulAdd16GfniAvx512(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const GfniMatrices16 m = MakeGfniMatrices16(factor);
    const __m512i lowToLow = Matrix512(m.lowToLow);
    const __m512i highToLow = Matrix512(m.highToLow);
    const __m512i lowToHigh = Matrix512(m.lowToHigh);
    const __m512i highToHigh = Matrix512(m.highToHigh);
    const __mmask64 highBytes = 0xAAAAAAAAAAAAAAAAULL;
    for (std::size_t i = 0; i < bytes; i += 64) {
        const __mmask64 mask = avx512::Mask(bytes - i);
        const __m512i x = avx512::Load(in + i, mask);
        const __m512i inPlace = _mm512_mask_gf2p8affine_epi64_epi8(
            _mm512_gf2p8affine_epi64_epi8(x, lowToLow, 0), highBytes, x, highToHigh, 0);
        const __m512i down = _mm512_srli_epi16(_mm512_gf2p8affine_epi64_epi8(x, highToLow, 0), 8);
        const __m512i up = _mm512_slli_epi16(_mm512_gf2p8affine_epi64_epi8(x, lowToHigh, 0), 8);
        const __m512i product = _mm512_ternarylogic_epi64(inPlace, down, up, 0x96);
        avx512::AddTo(out + i, mask, product);
    }
}

QUORVIN_GFNI_AVX512 void MulAdd8GfniAvx512(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    const __m512i matrix = Matrix512(MakeGfniMatrix8(factor));
    for (std::size_t i = 0; i < bytes; i += 64) {
        const __mmask64 mask = avx512::Mask(bytes - i);
        const __m512i product
            = _mm512_gf2p8affine_epi64_epi8(avx512::Load(in + i, mask), matrix, 0);
        avx512::AddTo(out + i, mask, product);
    }
}

} // namespace recovery
