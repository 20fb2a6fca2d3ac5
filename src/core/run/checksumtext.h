#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

// A checksum as a list gives it, in hex. Up to 32 characters (a PAR entry's
// MD5, and shorter) are kept in place: a string would give those a heap
// block of their own, a third of a row again. A longer one (SHA-256 and up,
// up to BLAKE2b-512's 128) gets a block of its own, whose address takes the
// place of the characters.
class ChecksumText {
public:
    static constexpr std::size_t Capacity = 32;
    static constexpr std::size_t MaxSize = 255;

    ChecksumText() = default;
    ChecksumText(const ChecksumText& other) { assign(other); }
    ChecksumText(ChecksumText&& other) noexcept
        : chars_(other.chars_)
        , size_(other.size_)
    {
        other.size_ = 0; // the block, if any, is this one's now
    }
    ChecksumText& operator=(const ChecksumText& other)
    {
        if (this != &other)
            assign(other);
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

    // No list gives more than MaxSize characters; more would be cut there.
    ChecksumText& operator=(std::string_view text)
    {
        const auto size = std::min(text.size(), MaxSize);
        if (size > Capacity) {
            // The text may lie in the block given up.
            char* block = new char[size];
            text.copy(block, size);
            release();
            std::memcpy(chars_.data(), &block, sizeof block);
        } else {
            std::array<char, Capacity> chars {};
            text.copy(chars.data(), size);
            release();
            chars_ = chars;
        }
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
    bool onHeap() const { return size_ > Capacity; }
    char* block() const
    {
        char* block = nullptr;
        std::memcpy(&block, chars_.data(), sizeof block);
        return block;
    }
    const char* data() const { return onHeap() ? block() : chars_.data(); }
    void release()
    {
        if (onHeap())
            delete[] block();
        size_ = 0;
    }
    void assign(const ChecksumText& other) { *this = std::string_view(other); }

    // The characters, or the address of their block: kept as bytes so that
    // the text stays byte-aligned and packs tight into a row.
    std::array<char, Capacity> chars_ {};
    std::uint8_t size_ = 0;
};
