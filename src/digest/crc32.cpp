// CRC-32 register arithmetic and the table-driven buffer routine.
//
// The register holds the remainder of the message, read as a polynomial over GF(2), divided
// by the generator P. Bits are reflected: bit 31 of the register is the coefficient of x^0.
//
// Byte table: feeding one byte is eight steps of "shift right, subtract P if a one fell out".
// Those steps depend only on the low byte of (register ^ byte), so entry n holds their result
// for n and one lookup does all eight.
//
// Slicing: a byte followed by k zero bytes leaves a remainder that depends on that byte alone,
// and remainders add (xor). So with tables Slice[k][n] = byte n followed by k zero bytes, a
// 16-byte piece (register xored into its first four bytes) is sixteen independent lookups
// xored together; the processor runs them side by side instead of one chain per byte.
//
// For long buffers crc32_clmul.cpp folds with carry-less multiplication instead.

#include "digest/crc32.h"

#include "digest/crc32_impl.h"
#include "digest/littleendian.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;

constexpr std::array<std::uint32_t, 256> MakeCRC32Table()
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ CRC32Polynomial : c >> 1;
        table[n] = c;
    }
    return table;
}

} // namespace

constexpr std::array<std::uint32_t, 256> CRC32Table = MakeCRC32Table();

namespace {

constexpr int kSlices = 16;
using SliceTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// Slice[k][n]: the register left by byte n followed by k zero bytes, starting from zero.
constexpr SliceTables MakeSliceTables()
{
    SliceTables slice {};
    slice[0] = CRC32Table;
    for (int k = 1; k < kSlices; ++k)
        for (int n = 0; n < 256; ++n)
            slice[k][n] = (slice[k - 1][n] >> 8) ^ CRC32Table[slice[k - 1][n] & 0xFF];
    return slice;
}

constexpr SliceTables kSlice = MakeSliceTables();

// Remainder of eight bytes held in w, the first of which is followed by `after` zero bytes.
// The lookups are xored pairwise, not in one chain, so they need not wait for each other.
inline std::uint32_t SliceWord(std::uint64_t w, int after)
{
    const auto look = [w, after](int i) { return kSlice[after - i][(w >> (8 * i)) & 0xFF]; };
    return ((look(0) ^ look(1)) ^ (look(2) ^ look(3)))
        ^ ((look(4) ^ look(5)) ^ (look(6) ^ look(7)));
}

using UpdateRoutine = std::uint32_t (*)(const std::uint8_t*, std::size_t, std::uint32_t);

UpdateRoutine ChooseRoutine()
{
#if defined(__x86_64__)
    if (CRC32HasWideClmul())
        return CRC32UpdateWideClmul;
    if (CRC32HasClmul())
        return CRC32UpdateClmul;
#endif
    return CRC32UpdateSliced;
}

} // namespace

std::uint32_t CRC32Init()
{
    return kAllOnes;
}

std::uint32_t CRC32Final(std::uint32_t r)
{
    return r ^ kAllOnes;
}

std::uint32_t CRC32UpdateSliced(const std::uint8_t* data, std::size_t length, std::uint32_t r)
{
    for (; length >= 16; data += 16, length -= 16)
        r = SliceWord(LoadLittle64(data + 8), 7) ^ SliceWord(LoadLittle64(data) ^ r, 15);
    for (; length > 0; ++data, --length)
        r = CRC32Update(*data, r);
    return r;
}

bool CRC32HasClmul()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#else
    return false;
#endif
}

bool CRC32HasWideClmul()
{
#if defined(__x86_64__)
    return CRC32HasClmul() && __builtin_cpu_supports("vpclmulqdq")
        && __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

std::uint32_t CRC32UpdateBuffer(const std::uint8_t* data, std::size_t length, std::uint32_t r)
{
    // Looked up once: the processor does not change while the program runs.
    static const UpdateRoutine routine = ChooseRoutine();
    return routine(data, length, r);
}
