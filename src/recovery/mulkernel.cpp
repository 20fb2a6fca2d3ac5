/*
 * Lists the multiply-add kernels the running processor supports, ordered so that muladd.cpp can
 * take the last one, and computes a factor's products with powers of two, from which the x86
 * tables are built.
 */
#include "recovery/mulkernel.h"

#include "recovery/muladd_portable.h"
#if defined(__x86_64__)
#include "recovery/x86/mulx86.h"
#endif

#include <vector>

namespace recovery {

namespace {

std::vector<MulKernel> Available()
{
    std::vector<MulKernel> kernels {{"portable", MulAdd16Portable, MulAdd8Portable}};
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3"))
        kernels.push_back({"ssse3", MulAdd16Ssse3, MulAdd8Ssse3});
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    const bool gfni = __builtin_cpu_supports("gfni");
    // The order of these pushes is the ranking: with avx2, avx512 and gfni all present, the list
    // ends in gfni_avx512.
    if (avx2)
        kernels.push_back(
            {"avx2", MulAdd16Avx2, MulAdd8Avx2, MulAdd16SplitAvx2, ToSplit16Avx2, FromSplit16Avx2});
    if (avx512)
        kernels.push_back({"avx512bw", MulAdd16Avx512, MulAdd8Avx512});
    if (gfni && avx2)
        kernels.push_back({"gfni_avx2", MulAdd16GfniAvx2, MulAdd8GfniAvx2});
    if (gfni && avx512)
        kernels.push_back({"gfni_avx512", MulAdd16GfniAvx512, MulAdd8GfniAvx512});
#endif
    return kernels;
}

} // namespace

void MulColumns16(std::uint16_t factor, std::uint16_t (&columns)[16])
{
    std::uint32_t x = factor;
    for (std::uint16_t& column : columns) {
        column = static_cast<std::uint16_t>(x);
        x <<= 1;
        // A carry into bit 16 is folded back by the polynomial, which also clears that bit: 0x8000
        // doubles to 0x10000 and becomes 0x100B.
        if (x & 0x10000)
            x ^= 0x1100B;
    }
}

void MulColumns8(std::uint8_t factor, std::uint8_t (&columns)[8])
{
    std::uint32_t x = factor;
    for (std::uint8_t& column : columns) {
        column = static_cast<std::uint8_t>(x);
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
}

std::span<const MulKernel> MulKernels()
{
    // Built once and never changed, so spans handed out and the reference held in muladd.cpp stay
    // valid.
    static const std::vector<MulKernel> kernels = Available();
    return kernels;
}

} // namespace recovery
