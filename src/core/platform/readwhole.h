#pragma once
// The whole-file read both systems share; only the read call differs.

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace fileio {

// Fills bytes through read(buffer, size), which gives the bytes got, 0 at
// the end or less than 0 on an error. With untilNul, reading stops at the
// first NUL byte, which it keeps. On an error bytes is left empty.
template <typename Read>
bool ReadWhole(Read read, std::int64_t expectedSize, bool untilNul, std::string& bytes)
{
    bytes.clear();
    bool ok = true;
    try {
        bytes.reserve(static_cast<std::size_t>(expectedSize));
        char chunk[65536];
        for (;;) {
            const std::int64_t got = read(chunk, sizeof chunk);
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            const std::size_t count = static_cast<std::size_t>(got);
            const void* nul = untilNul ? std::memchr(chunk, 0, count) : nullptr;
            if (nul) {
                bytes.append(chunk, static_cast<const char*>(nul) - chunk + 1);
                break;
            }
            bytes.append(chunk, count);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok)
        bytes.clear();
    return ok;
}

} // namespace fileio
