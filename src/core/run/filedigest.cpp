/*
 * The constructor readies one of three running states by kind, and Add and Text must branch the
 * same way, since hasher_ stays null for CRC-32 and MD5.
 */
#include "core/run/filedigest.h"

#include "core/text/paths.h"
#include "digest/crc32.h"
#include "digest/hex.h"

#include <vector>

FileDigest::FileDigest(DigestKind kind, std::size_t bytes)
    : kind_(kind)
    , bytes_(bytes != 0 ? bytes : DigestSize(kind))
{
    if (kind == DigestKind::CRC32)
        crc_ = CRC32Init();
    else if (kind == DigestKind::MD5)
        md5_.Init();
    else
        hasher_ = Hasher::New(kind, bytes_);
}

void FileDigest::Add(const std::uint8_t* bytes, std::size_t count)
{
    // The MD5 branch narrows count to a signed 32 bits, so blocks must stay below 2 GiB; HashAhead
    // passes at most 32768 bytes.
    if (kind_ == DigestKind::CRC32)
        crc_ = CRC32UpdateBuffer(bytes, count, crc_);
    else if (kind_ == DigestKind::MD5)
        md5_.Update(bytes, static_cast<std::int32_t>(count));
    else
        hasher_->Update(bytes, count);
}

std::string FileDigest::Text()
{
    std::string text;
    if (kind_ == DigestKind::CRC32) {
        // Eight digits, the highest first.
        const std::uint32_t crc = CRC32Final(crc_);
        // 0x0A1B2C3D gives 0A, 1B, 2C, 3D: the cast keeps the low byte of each shift.
        for (int shift = 24; shift >= 0; shift -= 8)
            AppendHex(text, static_cast<std::uint8_t>(crc >> shift));
    } else if (kind_ == DigestKind::MD5) {
        text = HexDigest(md5_);
    } else {
        // Same length as Hasher::New was given, a 0 already replaced.
        std::vector<std::uint8_t> digest(bytes_);
        hasher_->Final(digest.data());
        for (const std::uint8_t b : digest)
            AppendHex(text, b);
    }
    paths::UpperAZInPlace(text);
    return text;
}
