#pragma once
// BLAKE2b of any length from 1 to 64 bytes, without a key: the digest of
// b2sum and of BSD-tagged "BLAKE2b-<bits>" lines. Ours because Windows' CNG
// has no BLAKE2b at all and libcrypto 3.0 only its 64-byte form.

#include "digest/hasher.h"

#include <array>

class Blake2b final : public Hasher {
public:
    static constexpr std::size_t BlockSize = 128;

    explicit Blake2b(std::size_t size);
    void Update(const std::uint8_t* data, std::size_t length) override;
    void Final(std::uint8_t* digest) override;

private:
    void compress(const std::uint8_t* block, bool last);

    std::array<std::uint64_t, 8> h_;
    std::uint64_t countLow_ = 0, countHigh_ = 0; // bytes compressed so far
    std::array<std::uint8_t, BlockSize> block_ {};
    // The last block is compressed apart, flagged as last: so a block that
    // fills up stays here until more bytes arrive.
    std::size_t fill_ = 0;
    std::size_t size_;
};
