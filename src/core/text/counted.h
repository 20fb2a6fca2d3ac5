#pragma once

#include <cstdint>
#include <string>

// "1 file", "3 files": a count and the noun that fits it.
inline std::string Counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}
