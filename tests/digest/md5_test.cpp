/*
 * Tests TMD5 by its digests and also by its fields, which are public and part of what callers may
 * rely on. Messages go through Init, Update and HexDigest, which finishes the sum when that has
 * not been done. Snapshots of all fields show that whole blocks, refused calls and taking a digest
 * leave the object in the expected state. Further tests cover the overridable steps and the access
 * to single digest bytes, whose index rules are unusual.
 */
#include "digest/intoverflow.h"
#include "digest/md5.h"
#include "digest/md5_impl.h"
#include "digest/rangeerror.h"
#include "testdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

// Every field of a TMD5, for comparing whole objects.
struct Fields {
    std::array<std::uint32_t, 4> digest;
    bool finalized;
    std::array<std::uint32_t, 4> state;
    std::array<std::uint8_t, 64> block;
    std::int32_t blockFill;
    std::int64_t bitCount;

    // The arrays are copied from the object, so a snapshot stays as it was while the object goes
    // on.
    explicit Fields(const TMD5& m)
        : finalized(m.Finalized)
        , blockFill(m.BlockFill)
        , bitCount(m.BitCount)
    {
        std::memcpy(digest.data(), m.Digest, sizeof m.Digest);
        std::memcpy(state.data(), m.State, sizeof m.State);
        std::memcpy(block.data(), m.Block, sizeof m.Block);
    }

    // Compares the members listed above, so a field added to TMD5 must be added here too or its
    // changes go unnoticed.
    bool operator==(const Fields&) const = default;
};

std::string HexOf(const void* data, std::int32_t length)
{
    TMD5 md5;
    md5.Init();
    md5.Update(data, length);
    // Final is not called here: HexDigest does that when the sum is still open.
    return HexDigest(md5);
}

std::string HexOf(const std::string& text)
{
    return HexOf(text.data(), static_cast<std::int32_t>(text.size()));
}

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Passes only for this type of error with exactly this text. An exception of an unrelated type is
// not caught here and fails the test in GoogleTest itself.
template <typename Error> void ExpectError(const std::function<void()>& action, const char* text)
{
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

TEST(MD5, SineConstants)
{
    for (int i = 0; i < 64; ++i) {
        // Entry i is the whole part of 2^32 times |sin(i + 1)|, in radians. For i = 0, sin(1) is
        // about 0.84147, which gives D76AA478.
        const double scaled = std::ldexp(std::fabs(std::sin(i + 1.0)), 32);
        EXPECT_EQ(MD5Sines[i], static_cast<std::uint32_t>(std::floor(scaled))) << "entry " << i;
    }
}

TEST(MD5, InitSetsEveryField)
{
    // A message is run to its end first, so that the second Init finds used fields to reset.
    TMD5 md5;
    md5.Init();
    md5.Update("some earlier message", 20);
    md5.Final();
    md5.Init();
    const std::uint32_t initial[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    EXPECT_TRUE(std::equal(std::begin(initial), std::end(initial), md5.State));
    // Digest starts with the same four words as State, not with zeros.
    EXPECT_TRUE(std::equal(std::begin(initial), std::end(initial), md5.Digest));
    EXPECT_TRUE(std::all_of(
        std::begin(md5.Block), std::end(md5.Block), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(md5.BlockFill, 0);
    EXPECT_EQ(md5.BitCount, 0);
    EXPECT_FALSE(md5.Finalized);
}

TEST(MD5, KnownDigests)
{
    const struct {
        std::string text;
        const char* hex;
    } cases[] = {
        // The test suite published with the algorithm.
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "d174ab98d277d9f5a5611c2c9f419d9f"},
        {Repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a"},
        // Lengths around the padding boundaries (56 bytes leave no room for the length).
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
    };
    // Padding adds one byte and an eight-byte length: 55 + 1 + 8 fills one block of 64 exactly,
    // while 56 bytes need a second. 119 and 120 repeat this one block later.
    for (const auto& c : cases)
        EXPECT_EQ(HexOf(c.text), c.hex) << "length " << c.text.size();
}

// Feeds data in pieces whose sizes come from nextPiece(remaining).
std::string HexInPieces(
    const std::vector<std::uint8_t>& data, const std::function<std::size_t(std::size_t)>& nextPiece)
{
    TMD5 md5;
    md5.Init();
    for (std::size_t at = 0; at < data.size();) {
        // Cut to what is left, so a fixed size such as 32768 cannot run past the end. A size of 0
        // is allowed and just tries again, so the function must return more than 0 in the end.
        const std::size_t piece = std::min(nextPiece(data.size() - at), data.size() - at);
        md5.Update(data.data() + at, static_cast<std::int32_t>(piece));
        at += piece;
    }
    return HexDigest(md5);
}

TEST(MD5, SplitInvariance)
{
    const std::uint32_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set QUORVIN_TEST_SEED to change)");
    std::mt19937 random(seed);
    // Lives outside the lambda, which holds it by reference, so the turn carries on from one call
    // to the next.
    std::size_t turn = 0;
    const struct {
        const char* name;
        std::function<std::size_t(std::size_t)> nextPiece;
    } cases[] = {
        {"all at once", [](std::size_t rest) { return rest; }},
        {"1-byte pieces", [](std::size_t) { return std::size_t {1}; }},
        {"32768-byte pieces", [](std::size_t) { return std::size_t {32768}; }},
        {"63, 65 and 1 bytes in turn",
            [&turn](std::size_t) {
                // 63 bytes leave one free place in the block; the next 65 fill it and one more
                // block, making 128; the single byte then starts a new one.
                constexpr std::size_t sizes[] = {63, 65, 1};
                return sizes[turn++ % 3];
            }},
        {"random pieces",
            [&random](std::size_t) {
                return std::uniform_int_distribution<std::size_t>(0, 5000)(random);
            }},
    };
    // The reference digest comes from an independent tool.
    const auto data = XorshiftBytes(kReferenceSize);
    for (const auto& c : cases)
        EXPECT_EQ(HexInPieces(data, c.nextPiece), "29b01c63b3462ac894cc1ea04f2462ee") << c.name;
}

TEST(MD5, DirectBlocksLeaveTheSameFieldsAsCopying)
{
    const auto data = XorshiftBytes(1000, 99);
    const struct {
        std::int32_t before; // bytes fed one at a time first
        // For example, 10 then 700: 54 bytes complete the first block, 640 are ten whole blocks
        // and 6 stay waiting. 0 then 659 is ten blocks and 19 bytes.
        std::int32_t length; // then fed in a single call
    } cases[] = {{0, 64}, {0, 640}, {0, 659}, {10, 700}, {64, 128}, {0, 63}};
    for (const auto& c : cases) {
        TMD5 oneByOne;
        TMD5 together;
        oneByOne.Init();
        together.Init();
        // Single bytes have to be gathered in Block, which makes this object the model for the
        // other.
        for (std::int32_t i = 0; i < c.before + c.length; ++i)
            oneByOne.Update(&data[i], 1);
        for (std::int32_t i = 0; i < c.before; ++i)
            together.Update(&data[i], 1);
        together.Update(&data[c.before], c.length);
        // Block is compared in full, including bytes beyond BlockFill. A shortcut for whole blocks
        // must therefore leave the same old contents there as copying would.
        EXPECT_EQ(Fields(together), Fields(oneByOne)) << c.before << " then " << c.length;
    }
}

TEST(MD5, TakingTheDigestKeepsTheRunningState)
{
    const std::string first(100, 'x');
    const std::string second = "and the rest of it";
    TMD5 md5;
    md5.Init();
    md5.Update(first.data(), static_cast<std::int32_t>(first.size()));
    const Fields before(md5);

    const std::string hex = HexDigest(md5);
    EXPECT_EQ(hex, HexOf(first));
    // A second call returns the stored digest and does not finish the sum again.
    EXPECT_EQ(HexDigest(md5), hex);
    Fields after(md5);
    EXPECT_TRUE(after.finalized);
    // Only the flag and the digest may have changed. They are set back so that the comparison
    // covers all the rest.
    after.finalized = before.finalized;
    after.digest = before.digest;
    EXPECT_EQ(after, before);

    // Updates after the digest do not change its text...
    md5.Update(second.data(), static_cast<std::int32_t>(second.size()));
    EXPECT_EQ(HexDigest(md5), hex);
    // ...but they do reach the running state, which finishes the whole message.
    md5.Finalized = false;
    EXPECT_EQ(HexDigest(md5), HexOf(first + second));
    md5.Init();
    EXPECT_EQ(HexDigest(md5), HexOf(""));
}

TEST(MD5, NonPositiveLengthsTakeNothing)
{
    TMD5 md5;
    md5.Init();
    // Eight bytes are waiting in the block, so a call that wrongly took or dropped something would
    // show in the fields.
    md5.Update("abcdefgh", 8);
    const Fields before(md5);
    for (const std::int32_t length : {0, -5, std::numeric_limits<std::int32_t>::min()}) {
        md5.Update("abcdefgh", length);
        EXPECT_EQ(Fields(md5), before) << "length " << length;
    }
}

TEST(MD5, BlockFillOutOfRangeIsRefused)
{
    // Valid values are 0 to 63, the places in a block; -1 and 64 are the nearest ones outside.
    for (const std::int32_t fill : {-1, 64, 1000}) {
        SCOPED_TRACE("BlockFill " + std::to_string(fill));
        TMD5 md5;
        md5.Init();
        md5.BlockFill = fill;
        const Fields before(md5);
        ExpectError<ERangeError>([&] { md5.Update("a", 1); }, "Range check error");
        // The check must come before any write, so that a refused call leaves the object as it
        // was.
        EXPECT_EQ(Fields(md5), before);
    }
}

TEST(MD5, BitCountOverflowIsRefused)
{
    TMD5 md5;
    md5.Init();
    md5.Update("abc", 3);
    // One byte adds 8 bits, and the maximum less 7 plus 8 is one too many for a signed 64-bit
    // count.
    md5.BitCount = std::numeric_limits<std::int64_t>::max() - 7;
    const Fields before(md5);
    ExpectError<EIntOverflow>([&] { md5.Update("d", 1); }, "Integer overflow");
    EXPECT_EQ(Fields(md5), before);
}

// Counts calls to the overridable steps, which must still be used.
class CountingMD5 : public TMD5 {
public:
    void Final() override
    {
        ++finals;
        TMD5::Final();
    }
    void Transform() override
    {
        ++transforms;
        TMD5::Transform();
    }
    int finals = 0;
    int transforms = 0;
};

TEST(MD5, DerivedStepsAreCalled)
{
    const std::string text(1000, 'q');
    CountingMD5 md5;
    md5.Init();
    md5.Update(text.data(), static_cast<std::int32_t>(text.size()));
    // 1000 bytes hold 15 whole blocks, and each must go through the virtual Transform, even when
    // fed in a single call.
    EXPECT_EQ(md5.transforms, 1000 / 64);
    EXPECT_EQ(HexDigest(md5), HexOf(text));
    EXPECT_EQ(md5.finals, 1);
    // The 40 bytes left over, with 1 byte of padding and 8 of length, fit in one block, so
    // finishing adds a single call and makes 16.
    EXPECT_EQ(md5.transforms, 1000 / 64 + 1);
}

// Each byte equals its own index, so a result shows directly which place it was read from.
TMD5Digest CountingBytes()
{
    TMD5Digest value;
    for (std::uint8_t i = 0; i < 16; ++i)
        value[i] = i;
    return value;
}

TEST(MD5, RawDigestHexKeepsStorageOrder)
{
    EXPECT_EQ(RawDigestHex(CountingBytes()), "000102030405060708090a0b0c0d0e0f");
}

TEST(MD5, DigestByteFinalisesFirst)
{
    TMD5 md5;
    md5.Init();
    md5.Update("abc", 3);
    // Nothing has finished the sum before this call, so the first byte of the known digest of
    // "abc" proves that DigestByte did.
    EXPECT_EQ(DigestByte(md5, 0), 0x90);
    EXPECT_TRUE(md5.Finalized);
}

TEST(MD5, DigestByteIndexes)
{
    TMD5 md5;
    md5.Init();
    md5.Update("abc", 3);
    const std::uint8_t abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f,
        0x7d, 0x28, 0xe1, 0x7f, 0x72};
    const TMD5Digest raw = CountingBytes();
    for (std::int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(DigestByte(md5, i), abc[i]) << "index " << i;
        EXPECT_EQ(RawDigestByte(raw, i), i) << "index " << i;
    }
    // These negative indexes give 0 and raise no error, for both functions. A plain check for 0 to
    // 15 would break this.
    for (const std::int32_t index : {-1, -2, -3, -5, -7}) {
        EXPECT_EQ(DigestByte(md5, index), 0) << "index " << index;
        EXPECT_EQ(RawDigestByte(raw, index), 0) << "index " << index;
    }
    // Here both functions must throw. Note that -4 and -8 belong to this group, although -5 and -7
    // do not.
    for (const std::int32_t index :
        {16, 17, 100, -4, -8, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE("index " + std::to_string(index));
        ExpectError<ERangeError>([&] { DigestByte(md5, index); }, "Range check error");
        ExpectError<ERangeError>([&] { RawDigestByte(raw, index); }, "Range check error");
    }
}

} // namespace
