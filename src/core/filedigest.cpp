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
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    std::uint32_t crc = CRC32Final(crc_);
    for (int i = 7; i >= 0; --i, crc >>= 4)
        text[static_cast<std::size_t>(i)] = digits[crc & 15];
    return text;
}
