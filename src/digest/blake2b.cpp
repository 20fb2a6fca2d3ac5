// BLAKE2b: a 16-word state mixed by twelve rounds of eight G steps per
// 128-byte block; each round reads the block's words in its own order.
// Everything is little-endian 64-bit arithmetic.

#include "digest/blake2b.h"

#include "digest/littleendian.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// Seeds the chaining state in the constructor and fills the second half of the work state for
// every block.
constexpr std::uint64_t kIV[8]
    = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
        0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// Which message word each step of a round reads; rounds 10 and 11 repeat 0 and 1.
constexpr std::uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// Additions wrap modulo 2^64. Each line uses the result of the one before, so their order is part
// of the digest.
[[gnu::always_inline]] inline void G(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c,
    std::uint64_t& d, std::uint64_t x, std::uint64_t y)
{
    a += b + x;
    d = std::rotr(d ^ a, 32);
    c += d;
    b = std::rotr(b ^ c, 24);
    a += b + y;
    d = std::rotr(d ^ a, 16);
    c += d;
    b = std::rotr(b ^ c, 63);
}

// The round's indices are constants, so the words stay in registers.
template <int R>
[[gnu::always_inline]] inline void Round(std::uint64_t (&v)[16], const std::uint64_t (&m)[16])
{
    constexpr const std::uint8_t* s = kSigma[R % 10];
    // The first four calls mix the columns of v seen as a 4 by 4 square, the next four its
    // diagonals. Calls within a group touch separate words, but the columns must be finished
    // before the diagonals start.
    G(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
    G(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
    G(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
    G(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
    G(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
    G(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
    G(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
    G(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
}

// The comma fold runs the rounds strictly from left to right.
template <int... R>
[[gnu::always_inline]] inline void AllRounds(
    std::uint64_t (&v)[16], const std::uint64_t (&m)[16], std::integer_sequence<int, R...>)
{
    (Round<R>(v, m), ...);
}

} // namespace

Blake2b::Blake2b(std::size_t size)
    : size_(size)
{
    // The length also enters the first state word, 0x01010020 for 32 bytes, so a shorter digest is
    // not a cut-off longer one.
    if (size < 1 || size > 64)
        throw std::invalid_argument("BLAKE2b digests are 1 to 64 bytes long");
    for (int i = 0; i < 8; ++i)
        h_[i] = kIV[i];
    // The parameter block: digest length, no key, fan-out and depth 1.
    h_[0] ^= 0x01010000 ^ size;
}

// The counters must already include this block's message bytes when this is called.
void Blake2b::compress(const std::uint8_t* block, bool last)
{
    std::uint64_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = LoadLittle64(block + 8 * i);
    std::uint64_t v[16];
    for (int i = 0; i < 8; ++i) {
        v[i] = h_[i];
        v[i + 8] = kIV[i];
    }
    v[12] ^= countLow_;
    v[13] ^= countHigh_;
    // The inverted word sets the final block apart from an equal block in mid-message.
    if (last)
        v[14] = ~v[14];
    AllRounds(v, m, std::make_integer_sequence<int, 12> {});
    // Both halves are folded into the old state, which carries the chain to the next block.
    for (int i = 0; i < 8; ++i)
        h_[i] ^= v[i] ^ v[i + 8];
}

void Blake2b::Update(const std::uint8_t* data, std::size_t length)
{
    while (length > 0) {
        // More bytes are certain to follow here, so the full buffer is not the last block.
        if (fill_ == BlockSize) {
            countLow_ += BlockSize;
            // A sum below BlockSize means the low word wrapped, so one is carried.
            countHigh_ += countLow_ < BlockSize;
            compress(block_.data(), false);
            fill_ = 0;
        }
        // Whole blocks with more to come go straight from the caller's bytes.
        if (fill_ == 0) {
            // The comparison is strict so that something is left for Final: 256 bytes compress one
            // block here and buffer the other 128, while 300 compress two and buffer 44.
            while (length > BlockSize) {
                countLow_ += BlockSize;
                countHigh_ += countLow_ < BlockSize;
                compress(data, false);
                data += BlockSize;
                length -= BlockSize;
            }
        }
        const std::size_t n = std::min(BlockSize - fill_, length);
        std::memcpy(block_.data() + fill_, data, n);
        fill_ += n;
        data += n;
        length -= n;
    }
}

void Blake2b::Final(std::uint8_t* digest)
{
    // Counts the message bytes alone, not the zero padding added next. An empty message compresses
    // one zero block with a count of 0.
    countLow_ += fill_;
    countHigh_ += countLow_ < fill_;
    std::memset(block_.data() + fill_, 0, BlockSize - fill_);
    compress(block_.data(), true);
    // Words are written low byte first: digest byte 9 is bits 8 to 15 of h_[1].
    for (std::size_t i = 0; i < size_; ++i)
        digest[i] = static_cast<std::uint8_t>(h_[i / 8] >> (8 * (i % 8)));
}
