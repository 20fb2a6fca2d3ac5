#pragma once
// MD5 message digest with a digest that can be read without disturbing the
// running state, and its text forms.

#include <array>
#include <cstdint>
#include <string>

// 16 digest bytes in storage order; seen as four little-endian words.
using TMD5Digest = std::array<std::uint8_t, 16>;

class TMD5 {
public:
    virtual ~TMD5() = default;

    void Init();
    // Takes in length bytes; a length of 0 or less takes in nothing.
    void Update(const void* data, std::int32_t length);
    virtual void Final();
    virtual void Transform();

    std::uint32_t Digest[4] = {};
    bool Finalized = false;
    std::uint32_t State[4] = {};
    std::uint8_t Block[64] = {};
    std::int32_t BlockFill = 0;
    std::int64_t BitCount = 0;
};

std::uint8_t DigestByte(TMD5& md5, std::int32_t index);
// The 16 digest bytes in storage order; finalizes first, as DigestByte does.
TMD5Digest RawDigest(TMD5& md5);
std::string HexDigest(TMD5& md5);
std::uint8_t RawDigestByte(TMD5Digest value, std::int32_t index);
std::string RawDigestHex(TMD5Digest value);
