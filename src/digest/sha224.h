#pragma once
// SHA-224, for Windows, whose CNG has the other SHA-2 digests but not this
// one: SHA-256's compression from other starting words, cut to 28 bytes.

#include "digest/hasher.h"

#include <array>

class Sha224 final : public Hasher {
public:
    static constexpr std::size_t BlockSize = 64;

    Sha224();
    void Update(const std::uint8_t* data, std::size_t length) override;
    void Final(std::uint8_t* digest) override;

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::uint64_t count_ = 0; // bytes taken in
    std::array<std::uint8_t, BlockSize> block_ {};
    std::size_t fill_ = 0;
};
