#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

// A checksum as a list gives it, in hex. Up to 32 characters (a PAR entry's
// MD5, an SFV list's CRC) are kept in place: a string would give those 32 a
// heap block of their own, a third of a row again. The longer digests of
// checksum files (SHA-1 and up, to SHA-512's and BLAKE2b's 128) take a heap
// block, whose address is kept where the characters would be, so that the
// row grows for none.
class ChecksumText {
public:
    static constexpr std::size_t InPlace = 32;
    static constexpr std::size_t Capacity = 128;

    ChecksumText() = default;
    ChecksumText(const ChecksumText& other) { *this = std::string_view(other); }
    ChecksumText(ChecksumText&& other) noexcept
        : chars_(other.chars_)
        , size_(other.size_)
    {
        other.size_ = 0;
    }
    ChecksumText& operator=(const ChecksumText& other)
    {
        if (this != &other)
            *this = std::string_view(other);
        return *this;
    }
    ChecksumText& operator=(ChecksumText&& other) noexcept
    {
        if (this != &other) {
            release();
            chars_ = other.chars_;
            size_ = other.size_;
            other.size_ = 0;
        }
        return *this;
    }
    ~ChecksumText() { release(); }

    // No list gives more than 128 characters; more would be cut there.
    ChecksumText& operator=(std::string_view text)
    {
        const std::size_t size = std::min(text.size(), Capacity);
        std::array<char, InPlace> chars {};
        if (size <= InPlace) {
            text.copy(chars.data(), size);
        } else {
            char* held = new char[size];
            text.copy(held, size);
            std::memcpy(chars.data(), &held, sizeof held);
        }
        release();
        chars_ = chars;
        size_ = static_cast<std::uint8_t>(size);
        return *this;
    }

    std::size_t size() const { return size_; }
    operator std::string_view() const { return {data(), size_}; }
    operator std::string() const { return std::string(std::string_view(*this)); }
    friend bool operator==(const ChecksumText& text, std::string_view other)
    {
        return std::string_view(text) == other;
    }
    friend std::ostream& operator<<(std::ostream& out, const ChecksumText& text)
    {
        return out << std::string_view(text);
    }

private:
    char* held() const
    {
        char* held;
        std::memcpy(&held, chars_.data(), sizeof held);
        return held;
    }
    const char* data() const { return size_ <= InPlace ? chars_.data() : held(); }
    void release()
    {
        if (size_ > InPlace)
            delete[] held();
        size_ = 0;
    }

    std::array<char, InPlace> chars_ {};
    std::uint8_t size_ = 0;
};
