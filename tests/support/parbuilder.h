#pragma once

#include "digest/md5.h"

#include <cstdint>
#include <cstring>
#include <string>

// Builds the bytes of a PAR version 1 file entry by entry.
class ParBuilder {
public:
    explicit ParBuilder(std::uint64_t count)
    {
        bytes_.assign("PAR\0\0\0\0\0", 8);
        put64(0x00010000); // version
        bytes_.append(32, '\x5A'); // control and set hashes
        put64(0); // volume number
        put64(count);
        put64(96); // file list offset
        bytes_.append(24, '\0'); // file list size, data offset and size
    }

    static TMD5Digest Md5Of(const std::string& content)
    {
        TMD5 md5;
        md5.Init();
        md5.Update(content.data(), static_cast<std::int32_t>(content.size()));
        TMD5Digest digest;
        for (int i = 0; i < 16; ++i)
            digest[static_cast<std::size_t>(i)] = DigestByte(md5, i);
        return digest;
    }

    // An entry whose name is given as UTF-16 units; entrySize defaults to
    // 56 plus the name's bytes.
    ParBuilder& Entry(const std::u16string& name, const TMD5Digest& digest,
        std::int64_t entrySize = -1, std::uint64_t flags = 0xFFFFFFFF)
    {
        put64(static_cast<std::uint64_t>(entrySize >= 0 ? entrySize : 56 + 2 * name.size()));
        put64(flags); // status flags never matter
        put64(12345); // file size is not used
        bytes_.append(reinterpret_cast<const char*>(digest.data()), digest.size());
        bytes_.append(16, '\0');
        for (const char16_t unit : name) {
            bytes_.push_back(static_cast<char>(unit & 0xFF));
            bytes_.push_back(static_cast<char>(unit >> 8));
        }
        return *this;
    }
    // Overwrites the 64-bit header field at the offset.
    ParBuilder& Header(std::size_t offset, std::uint64_t value)
    {
        for (std::size_t i = 0; i < 8; ++i)
            bytes_[offset + i] = static_cast<char>(value >> (8 * i));
        return *this;
    }
    ParBuilder& Raw(const std::string& raw)
    {
        bytes_ += raw;
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    void put64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes_.push_back(static_cast<char>(v >> (8 * i)));
    }
    std::string bytes_;
};
