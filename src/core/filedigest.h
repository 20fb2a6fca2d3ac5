#pragma once

#include "digest/md5.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The checksum a run computes over a file's bytes: CRC-32 in mode 0, MD5 in
// mode 1, written as the row shows it (8 or 32 upper-case hex digits).
class FileDigest {
public:
    explicit FileDigest(std::uint8_t mode);

    void Add(const std::uint8_t* bytes, std::size_t count);
    std::string Text();

private:
    std::uint8_t mode_;
    std::uint32_t crc_;
    TMD5 md5_;
};
