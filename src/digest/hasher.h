#pragma once
// The digests taken from the system's library rather than written here:
// SHA-1, SHA-2 and BLAKE2b. The build picks the library (libcrypto on Linux,
// CNG on Windows); where it lacks a digest, a portable routine of ours
// stands in (see Hasher::New).

#include "digest/digestkind.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class Hasher {
public:
    // A fresh digest of the kind, size bytes long: any of 1 to 64 for
    // BLAKE2b, DigestSize(kind) for the others. CRC-32 and MD5 are not
    // taken from the library: std::invalid_argument.
    static std::unique_ptr<Hasher> New(DigestKind kind, std::size_t size);

    virtual ~Hasher() = default;
    virtual void Update(const std::uint8_t* data, std::size_t length) = 0;
    // Writes the digest's bytes; nothing may be added after.
    virtual void Final(std::uint8_t* digest) = 0;
};
