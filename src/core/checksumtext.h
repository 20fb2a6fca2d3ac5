#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// A checksum as a list gives it, in hex: up to 32 characters (a PAR
// entry's MD5), kept in place. A string would give those 32 a heap block
// of their own, a third of a row again.
class ChecksumText {
public:
    static constexpr std::size_t Capacity = 32;

    ChecksumText() = default;
    // No list gives more than 32 characters; more would be cut there.
    ChecksumText& operator=(std::string_view text)
    {
        size_ = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
        text.copy(chars_.data(), size_);
        return *this;
    }

    std::size_t size() const { return size_; }
    operator std::string_view() const { return {chars_.data(), size_}; }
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
    std::array<char, Capacity> chars_ {};
    std::uint8_t size_ = 0;
};
