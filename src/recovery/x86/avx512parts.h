#pragma once
// Loads and stores of 64 bytes for the AVX-512 kernels, where the last block of a buffer may be
// shorter: whole blocks go unmasked (a masked store to memory is slow on some processors), the
// rest through a mask of its bytes, so no kernel reads or writes past the buffer.

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define QUORVIN_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace recovery::avx512 {

// The first count bytes of 64 (all of them from 64 on).
QUORVIN_AVX512 inline __mmask64 Mask(std::size_t count)
{
    return count >= 64 ? ~__mmask64 {0} : (__mmask64 {1} << count) - 1;
}

QUORVIN_AVX512 inline __m512i Load(const std::uint8_t* p, __mmask64 mask)
{
    return mask == ~__mmask64 {0} ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi8(mask, p);
}

// *p ^= value, for the bytes of the mask.
QUORVIN_AVX512 inline void AddTo(std::uint8_t* p, __mmask64 mask, __m512i value)
{
    if (mask == ~__mmask64 {0})
        _mm512_storeu_si512(p, _mm512_xor_si512(_mm512_loadu_si512(p), value));
    else
        _mm512_mask_storeu_epi8(p, mask, _mm512_xor_si512(_mm512_maskz_loadu_epi8(mask, p), value));
}

} // namespace recovery::avx512
