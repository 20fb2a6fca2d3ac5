/*
 * Feeds a file's bytes, piece by piece, to CRC-32 or MD5 as the mode picks, and writes the result
 * in upper-case hex.
 */
#include "core/filedigest.h"

#include "core/paths.h"
#include "digest/crc32.h"

FileDigest::FileDigest(std::uint8_t mode)
    : mode_(mode)
    , crc_(CRC32Init())
{
    md5_.Init();
}

void FileDigest::Add(const std::uint8_t* bytes, std::size_t count)
{
    if (mode_ == 0)
        crc_ = CRC32UpdateBuffer(bytes, count, crc_);
    else
        md5_.Update(bytes, static_cast<std::int32_t>(count));
}

std::string FileDigest::Text()
{
    if (mode_ != 0)
        return paths::UpperAZ(HexDigest(md5_));
    // Eight digits, the highest first.
    const std::uint32_t crc = CRC32Final(crc_);
    std::string text;
    // The shifts 24, 16, 8 and 0 keep leading zeros: 0xABCD is written 0000ABCD.
    for (int shift = 24; shift >= 0; shift -= 8)
        AppendHex(text, static_cast<std::uint8_t>(crc >> shift));
    paths::UpperAZInPlace(text);
    return text;
}
