#pragma once
// The CRC-32 of a window of fixed width sliding over bytes, one byte in and
// one out per step: the register is linear in its bytes, so the byte that
// leaves takes its part out through a table of what it contributed, and a
// search for a slice costs one table step per byte instead of a CRC of the
// whole window.

#include "digest/crc32.h"

#include <array>
#include <cstdint>

class RollingCrc final {
public:
    explicit RollingCrc(std::uint64_t width);

    std::uint64_t Width() const { return width_; }
    // The register of the window that drops out and takes in after the
    // window whose register is r.
    std::uint32_t Roll(std::uint32_t r, std::uint8_t out, std::uint8_t in) const
    {
        return CRC32Update(in, r) ^ outTable_[out];
    }
    // The register r after count more zero bytes, in time logarithmic in count.
    static std::uint32_t AppendZeros(std::uint32_t r, std::uint64_t count);

private:
    std::uint64_t width_;
    std::array<std::uint32_t, 256> outTable_ {};
};
