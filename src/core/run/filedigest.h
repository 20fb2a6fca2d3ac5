#pragma once

#include "digest/digestkind.h"
#include "digest/hasher.h"
#include "digest/md5.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The checksum a run computes over a file's bytes, of a row's kind, written
// as the row shows it: upper-case hex, 8 digits for CRC-32.
class FileDigest {
public:
    // bytes: the digest's length, which only BLAKE2b lets the list choose;
    // 0 takes the kind's usual one.
    explicit FileDigest(DigestKind kind, std::size_t bytes = 0);

    void Add(const std::uint8_t* bytes, std::size_t count);
    std::string Text();

private:
    DigestKind kind_;
    std::size_t bytes_;
    std::uint32_t crc_ = 0;
    TMD5 md5_;
    std::unique_ptr<Hasher> hasher_; // the kinds the system's library computes
};
