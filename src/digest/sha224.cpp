// SHA-256's compression: 64 steps over a message schedule that grows the
// block's 16 big-endian words to 64, each step adding one round constant.

#include "digest/sha224.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t kInitial[8] = {
    0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};

constexpr std::uint32_t kRound[64] = {0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b,
    0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74,
    0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3,
    0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354,
    0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
    0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3,
    0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa,
    0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t load32(const std::uint8_t* p)
{
    // Bytes 01 02 03 04 give 0x01020304 whatever the processor's byte order or the pointer's
    // alignment.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace

Sha224::Sha224()
{
    std::copy(std::begin(kInitial), std::end(kInitial), state_.begin());
}

void Sha224::compress(const std::uint8_t* block)
{
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = load32(block + 4 * i);
    // Each word needs ones up to two places back, so the schedule has to be filled in rising
    // order. The first, w[16], comes from w[0], w[1], w[9] and w[14].
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0
            = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1
            = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
        // The e, f, g term chooses bit by bit: f where e has a 1, g where it has a 0.
        const std::uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25))
            + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        // The a, b, c term is the majority of the three bits in each position.
        const std::uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22))
            + ((a & b) ^ (a & c) ^ (b & c));
        // The words move down one place, last first, so that each takes its neighbour's old value.
        // d must still be the old one when e is formed, and a is overwritten only after b has
        // taken it.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the state from before the block, modulo 2^32, chains the blocks together.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha224::Update(const std::uint8_t* data, std::size_t length)
{
    count_ += length;
    while (length > 0) {
        // Whole blocks may skip the buffer only while it is empty; otherwise they would overtake
        // bytes that came earlier.
        if (fill_ == 0) {
            for (; length >= BlockSize; data += BlockSize, length -= BlockSize)
                compress(data);
            if (length == 0)
                break;
        }
        // With 60 bytes waiting and 10 new ones, 4 fill the block and it is compressed, then the
        // other 6 start the next.
        const std::size_t n = std::min(BlockSize - fill_, length);
        std::memcpy(block_.data() + fill_, data, n);
        fill_ += n;
        data += n;
        length -= n;
        // A full block is used at once, so fill_ is below 64 between calls. Final relies on that
        // for the room to add its marker byte.
        if (fill_ == BlockSize) {
            compress(block_.data());
            fill_ = 0;
        }
    }
}

void Sha224::Final(std::uint8_t* digest)
{
    // A one bit, zeros, and the length in bits as the last 8 bytes of a block.
    const std::uint64_t bits = count_ * 8;
    block_[fill_++] = 0x80;
    // The length needs the last 8 bytes. A message of 55 bytes fills 56 with the marker and still
    // fits; one of 56 fills 57, so this block is closed with zeros and the length goes into
    // another.
    if (fill_ > BlockSize - 8) {
        std::fill(block_.begin() + static_cast<std::ptrdiff_t>(fill_), block_.end(), 0);
        compress(block_.data());
        fill_ = 0;
    }
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(fill_), block_.end() - 8, 0);
    // The lowest byte goes last: 3 message bytes are 24 bits, so byte 63 becomes 0x18 and the
    // seven before it 0.
    for (int i = 0; i < 8; ++i)
        block_[BlockSize - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    compress(block_.data());
    // The first seven state words, high byte first; the eighth is dropped. Byte 5 is state_[1]
    // shifted right by 16. The padding has gone into the state by now, so the object cannot carry
    // on with the message.
    for (int i = 0; i < 28; ++i)
        digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
}
