#include "core/repair/rollingcrc.h"

namespace {

// A linear map of 32-bit registers over GF(2): column j is the image of bit j.
using Operator = std::array<std::uint32_t, 32>;

std::uint32_t apply(const Operator& op, std::uint32_t r)
{
    std::uint32_t result = 0;
    for (int j = 0; r != 0; ++j, r >>= 1)
        if (r & 1)
            result ^= op[static_cast<std::size_t>(j)];
    return result;
}

Operator compose(const Operator& outer, const Operator& inner)
{
    Operator result;
    for (std::size_t j = 0; j < 32; ++j)
        result[j] = apply(outer, inner[j]);
    return result;
}

} // namespace

std::uint32_t RollingCrc::AppendZeros(std::uint32_t r, std::uint64_t count)
{
    // One zero byte, then squared up bit by bit of count.
    Operator step;
    for (std::size_t j = 0; j < 32; ++j)
        step[j] = CRC32Update(0, std::uint32_t(1) << j);
    while (count != 0) {
        if (count & 1)
            r = apply(step, r);
        count >>= 1;
        if (count != 0)
            step = compose(step, step);
    }
    return r;
}

RollingCrc::RollingCrc(std::uint64_t width)
    : width_(width)
{
    // With I the starting register and Z_n the effect of n zero bytes, a
    // window's register is Z_n(I) plus the part of its bytes. Taking a byte
    // in after the window gives Z_{n+1}(I), the leaving byte b followed by
    // n zeros, and the new window's part: the table takes out all but the
    // last, and puts back Z_n(I).
    const std::uint32_t start = CRC32Init();
    const std::uint32_t constant = CRC32Update(0, start) ^ start;
    for (std::uint32_t b = 0; b < 256; ++b)
        outTable_[b] = AppendZeros(CRC32Update(static_cast<std::uint8_t>(b), 0) ^ constant, width);
}
