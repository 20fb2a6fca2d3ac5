// MD5 compression, buffering and padding, and the text forms of digests.

#include "digest/md5.h"

#include "digest/hex.h"
#include "digest/intoverflow.h"
#include "digest/md5_impl.h"
#include "digest/rangeerror.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <typeinfo>
#include <utility>

constexpr std::array<std::uint32_t, 64> MD5Sines = {
    0xd76aa478,
    0xe8c7b756,
    0x242070db,
    0xc1bdceee,
    0xf57c0faf,
    0x4787c62a,
    0xa8304613,
    0xfd469501,
    0x698098d8,
    0x8b44f7af,
    0xffff5bb1,
    0x895cd7be,
    0x6b901122,
    0xfd987193,
    0xa679438e,
    0x49b40821,
    0xf61e2562,
    0xc040b340,
    0x265e5a51,
    0xe9b6c7aa,
    0xd62f105d,
    0x02441453,
    0xd8a1e681,
    0xe7d3fbc8,
    0x21e1cde6,
    0xc33707d6,
    0xf4d50d87,
    0x455a14ed,
    0xa9e3e905,
    0xfcefa3f8,
    0x676f02d9,
    0x8d2a4c8a,
    0xfffa3942,
    0x8771f681,
    0x6d9d6122,
    0xfde5380c,
    0xa4beea44,
    0x4bdecfa9,
    0xf6bb4b60,
    0xbebfbc70,
    0x289b7ec6,
    0xeaa127fa,
    0xd4ef3085,
    0x04881d05,
    0xd9d4d039,
    0xe6db99e5,
    0x1fa27cf8,
    0xc4ac5665,
    0xf4292244,
    0x432aff97,
    0xab9423a7,
    0xfc93a039,
    0x655b59c3,
    0x8f0ccc92,
    0xffeff47d,
    0x85845dd1,
    0x6fa87e4f,
    0xfe2ce6e0,
    0xa3014314,
    0x4e0811a1,
    0xf7537e82,
    0xbd3af235,
    0x2ad7d2bb,
    0xeb86d391,
};

namespace {

constexpr std::uint32_t kInitialState[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
constexpr int kBlockSize = 64;

constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Which message word step i reads.
constexpr int WordIndex(int i)
{
    switch (i / 16) {
    case 0:
        return i;
    case 1:
        return (5 * i + 1) % 16;
    case 2:
        return (3 * i + 5) % 16;
    default:
        return (7 * i) % 16;
    }
}

// One step: a = b + rotl(a + f(b, c, d) + x + t, s). The parts that do not involve b, the value
// just computed, are added first so that the chain through b stays short.
template <int I>
[[gnu::always_inline]] inline void Step(
    std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const std::uint32_t* x)
{
    std::uint32_t t = a + x[WordIndex(I)] + MD5Sines[I];
    if constexpr (I < 16) {
        t += d ^ (b & (c ^ d));
    } else if constexpr (I < 32) {
        // (b & d) | (c & ~d): the two sides share no bits, so or is addition.
        t += c & ~d;
        t += b & d;
    } else if constexpr (I < 48) {
        t += b ^ (c ^ d);
    } else {
        t += c ^ (b | ~d);
    }
    a = b + std::rotl(t, kShifts[I / 16][I % 4]);
}

template <int G>
[[gnu::always_inline]] inline void StepGroup(
    std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, const std::uint32_t* x)
{
    Step<4 * G>(a, b, c, d, x);
    Step<4 * G + 1>(d, a, b, c, x);
    Step<4 * G + 2>(c, d, a, b, x);
    Step<4 * G + 3>(b, c, d, a, x);
}

template <int... G>
[[gnu::always_inline]] inline void AllSteps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
    std::uint32_t& d, const std::uint32_t* x, std::integer_sequence<int, G...>)
{
    (StepGroup<G>(a, b, c, d, x), ...);
}

// Mixes one 64-byte block into state.
void Compress(std::uint32_t (&state)[4], const std::uint8_t* block)
{
    std::uint32_t x[16];
    std::memcpy(x, block, sizeof x);
    if constexpr (std::endian::native == std::endian::big)
        for (auto& w : x)
            w = __builtin_bswap32(w);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    AllSteps(a, b, c, d, x, std::make_integer_sequence<int, 16> {});
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Takes the flag of a checked arithmetic builtin.
void RequireNoOverflow(bool overflowed)
{
    if (overflowed)
        throw EIntOverflow();
}

// Byte index of the digest seen as four little-endian words; a negative index that is not a
// multiple of four gives 0.
std::uint8_t WordByte(const std::uint32_t (&words)[4], std::int32_t index)
{
    const std::int32_t w = index / 4;
    const std::int32_t p = index % 4;
    if (p < 0)
        return 0;
    if (w < 0 || w > 3)
        throw ERangeError();
    return static_cast<std::uint8_t>(words[w] >> (8 * p));
}

} // namespace

void TMD5::Init()
{
    std::memset(Block, 0, sizeof Block);
    BlockFill = 0;
    Finalized = false;
    BitCount = 0;
    std::copy(std::begin(kInitialState), std::end(kInitialState), Digest);
    std::copy(std::begin(kInitialState), std::end(kInitialState), State);
}

void TMD5::Update(const void* data, std::int32_t length)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        if (BlockFill < 0 || BlockFill >= kBlockSize)
            throw ERangeError();
        // Whole blocks go straight from the caller's bytes. Copying them into Block and
        // calling Transform would leave the same fields, so this is only skipped when a
        // derived class may have replaced Transform.
        if (BlockFill == 0 && length >= kBlockSize && typeid(*this) == typeid(TMD5)) {
            const std::int32_t whole = length / kBlockSize;
            std::int64_t count;
            RequireNoOverflow(
                __builtin_add_overflow(BitCount, std::int64_t {whole} * 8 * kBlockSize, &count));
            BitCount = count;
            for (std::int32_t i = 0; i < whole; ++i, bytes += kBlockSize)
                Compress(State, bytes);
            length %= kBlockSize;
            continue;
        }
        // Every check comes before any field changes, so a failed one leaves them as they were.
        std::int32_t room, fill, rest, bits;
        std::int64_t count;
        RequireNoOverflow(__builtin_sub_overflow(kBlockSize, BlockFill, &room));
        const std::int32_t n = std::min(room, length);
        RequireNoOverflow(__builtin_add_overflow(BlockFill, n, &fill));
        RequireNoOverflow(__builtin_sub_overflow(length, n, &rest));
        RequireNoOverflow(__builtin_mul_overflow(n, 8, &bits));
        RequireNoOverflow(__builtin_add_overflow(BitCount, bits, &count));
        std::memcpy(Block + BlockFill, bytes, static_cast<std::size_t>(n));
        BlockFill = fill;
        BitCount = count;
        bytes += n;
        length = rest;
        if (BlockFill == kBlockSize)
            Transform();
    }
}

void TMD5::Final()
{
    if (Finalized)
        return;
    std::uint8_t savedBlock[kBlockSize];
    std::memcpy(savedBlock, Block, sizeof Block);
    const std::int32_t savedFill = BlockFill;
    const std::int64_t savedCount = BitCount;
    std::uint32_t savedState[4];
    std::memcpy(savedState, State, sizeof State);

    static constexpr std::uint8_t kZeros[kBlockSize] = {};
    const std::uint8_t marker = 0x80;
    Update(&marker, 1);
    if (BlockFill > 56)
        Update(kZeros, kBlockSize - BlockFill);
    Update(kZeros, 56 - BlockFill);
    std::uint8_t length[8];
    const auto bits = static_cast<std::uint64_t>(savedCount);
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Update(length, sizeof length);

    std::memcpy(Digest, State, sizeof State);
    std::memcpy(Block, savedBlock, sizeof Block);
    BlockFill = savedFill;
    BitCount = savedCount;
    std::memcpy(State, savedState, sizeof State);
    Finalized = true;
}

void TMD5::Transform()
{
    Compress(State, Block);
    std::memset(Block, 0, sizeof Block);
    BlockFill = 0;
}

std::uint8_t DigestByte(TMD5& md5, std::int32_t index)
{
    if (!md5.Finalized)
        md5.Final();
    return WordByte(md5.Digest, index);
}

TMD5Digest RawDigest(TMD5& md5)
{
    TMD5Digest digest;
    for (std::int32_t i = 0; i < 16; ++i)
        digest[static_cast<std::size_t>(i)] = DigestByte(md5, i);
    return digest;
}

std::string HexDigest(TMD5& md5)
{
    std::string text;
    for (std::int32_t i = 0; i < 16; ++i)
        AppendHex(text, DigestByte(md5, i));
    return text;
}

std::uint8_t RawDigestByte(TMD5Digest value, std::int32_t index)
{
    std::uint32_t words[4];
    for (int k = 0; k < 4; ++k)
        words[k] = value[4 * k] | value[4 * k + 1] << 8 | value[4 * k + 2] << 16
            | static_cast<std::uint32_t>(value[4 * k + 3]) << 24;
    return WordByte(words, index);
}

std::string RawDigestHex(TMD5Digest value)
{
    std::string text;
    for (const std::uint8_t v : value)
        AppendHex(text, v);
    return text;
}
