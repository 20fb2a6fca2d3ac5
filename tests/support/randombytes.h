#pragma once
// Bytes that compress to nothing, the same for the same seed.

#include <cstddef>
#include <random>
#include <string>

inline std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 engine(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(engine());
    return bytes;
}
