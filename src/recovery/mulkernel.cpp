#include "recovery/mulkernel.h"

#include "recovery/muladd_portable.h"

#include <vector>

namespace recovery {

namespace {

std::vector<MulKernel> Available()
{
    std::vector<MulKernel> kernels {{"portable", MulAdd16Portable, MulAdd8Portable}};
    return kernels;
}

} // namespace

void MulColumns16(std::uint16_t factor, std::uint16_t (&columns)[16])
{
    std::uint32_t x = factor;
    for (std::uint16_t& column : columns) {
        column = static_cast<std::uint16_t>(x);
        x <<= 1;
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
    static const std::vector<MulKernel> kernels = Available();
    return kernels;
}

} // namespace recovery
