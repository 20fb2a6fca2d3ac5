#pragma once
// The kinds of digest a list may expect of a file. The numbers are kept in
// the cache's record files ("0:HEX,1:HEX"): a kind never changes its number.

#include <cstddef>
#include <cstdint>

enum class DigestKind : std::uint8_t {
    CRC32 = 0,
    MD5 = 1,
    SHA1 = 2,
    SHA224 = 3,
    SHA256 = 4,
    SHA384 = 5,
    SHA512 = 6,
    BLAKE2b = 7, // of any length from 1 to 64 bytes; 64 unless the list says otherwise
};

// The digest's length in bytes; BLAKE2b's longest, which is its usual one.
constexpr std::size_t DigestSize(DigestKind kind)
{
    switch (kind) {
    case DigestKind::CRC32:
        return 4;
    case DigestKind::MD5:
        return 16;
    case DigestKind::SHA1:
        return 20;
    case DigestKind::SHA224:
        return 28;
    case DigestKind::SHA256:
        return 32;
    case DigestKind::SHA384:
        return 48;
    case DigestKind::SHA512:
    case DigestKind::BLAKE2b:
        return 64;
    }
    return 0;
}
