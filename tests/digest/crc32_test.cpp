/*
 * Checks CRC-32 in two layers. Table entries, start and end values and known checksums pin down
 * the update of a single byte; the loop built on it then serves as the reference for the faster
 * buffer routines. Those run through one parameterized fixture, which skips a routine whose
 * instructions the processor lacks.
 */
#include "digest/crc32.h"
#include "digest/crc32_impl.h"
#include "testdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace {

// Takes and returns the raw register, so callers apply CRC32Init and CRC32Final themselves, and a
// sum can go on from any value of r.
std::uint32_t ByteLoop(const std::uint8_t* data, std::size_t length, std::uint32_t r)
{
    for (std::size_t i = 0; i < length; ++i)
        r = CRC32Update(data[i], r);
    return r;
}

const std::uint8_t* Bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

TEST(CRC32Table, KnownEntries)
{
    const struct {
        int index;
        std::uint32_t value;
    } cases[]
        = {{0, 0x00000000}, {1, 0x77073096}, {2, 0xEE0E612C}, {3, 0x990951BA}, {255, 0x2D02EF8D}};
    for (const auto& c : cases)
        EXPECT_EQ(CRC32Table[c.index], c.value) << "entry " << c.index;
}

TEST(CRC32, RegisterStartsAndEndsWithAllOnes)
{
    EXPECT_EQ(CRC32Init(), 0xFFFFFFFFU);
    // The final step inverts all bits: 12345678 becomes EDCBA987.
    EXPECT_EQ(CRC32Final(0x12345678), 0xEDCBA987U);
    // Byte 00 with register FFFFFFFF selects entry 255: 2D02EF8D xor the shifted register 00FFFFFF
    // is 2DFD1072. Inverted, that is the D202EF8D expected below for a single zero byte.
    EXPECT_EQ(CRC32Update(0x00, 0xFFFFFFFF), 0x2DFD1072U);
}

TEST(CRC32, CheckValues)
{
    // The zero byte is built with a count, because a string made from the literal "\0" would be
    // empty.
    const struct {
        std::string text;
        std::uint32_t crc;
    } cases[] = {{"", 0x00000000}, {"123456789", 0xCBF43926}, {std::string(1, '\0'), 0xD202EF8D},
        {"abc", 0x352441C2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("input \"" + c.text + "\" of length " + std::to_string(c.text.size()));
        const auto* data = Bytes(c.text);
        EXPECT_EQ(CRC32Final(ByteLoop(data, c.text.size(), CRC32Init())), c.crc);
        EXPECT_EQ(CRC32Final(CRC32UpdateBuffer(data, c.text.size(), CRC32Init())), c.crc);
    }
}

TEST(CRC32, LongReferenceStream)
{
    // Value from an independent zlib-compatible implementation.
    const auto data = XorshiftBytes(kReferenceSize);
    EXPECT_EQ(CRC32Final(ByteLoop(data.data(), data.size(), CRC32Init())), 0xDF1AA574U);
    EXPECT_EQ(CRC32Final(CRC32UpdateBuffer(data.data(), data.size(), CRC32Init())), 0xDF1AA574U);
}

// One buffer routine under test, with the check that tells whether this processor can run it.
struct Routine {
    const char* name;
    std::uint32_t (*update)(const std::uint8_t*, std::size_t, std::uint32_t);
    bool (*available)();
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Routine; without
// it a failure would show the bytes of the struct.
void PrintTo(const Routine& routine, std::ostream* os)
{
    *os << routine.name;
}

bool Always()
{
    return true;
}

class CRC32Routine : public testing::TestWithParam<Routine> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so an unsupported instruction is not
        // reached.
        if (!GetParam().available())
            GTEST_SKIP() << GetParam().name << " needs instructions this processor lacks";
    }

    static constexpr std::size_t kMaxLength = 70000;
    static constexpr std::size_t kMaxOffset = 63;
    // Large enough for the longest buffer at the highest offset: 63 + 70000 bytes lie within
    // 70064.
    const std::vector<std::uint8_t> pool_ = XorshiftBytes(kMaxLength + kMaxOffset + 1, 7);
};

// Every length up to a few folding strides, at every alignment, catches slips at the edges
// between the wide loop, the 16-byte steps and the tail.
TEST_P(CRC32Routine, EveryShortLengthAndAlignment)
{
    for (std::size_t length = 0; length <= 1100; ++length) {
        // The offset moves along with the length: 63 starts at offset 63, 64 at 0 and 65 at 1.
        const std::uint8_t* data = pool_.data() + length % (kMaxOffset + 1);
        // A different starting register for each length, so a routine that ignores or misplaces
        // the incoming value is noticed. The product wraps at 32 bits.
        const std::uint32_t r = 0x9E3779B9U * static_cast<std::uint32_t>(length + 1);
        ASSERT_EQ(GetParam().update(data, length, r), ByteLoop(data, length, r))
            << "length " << length;
    }
}

// Each buffer is allocated to exactly its length, so a routine that reads one
// byte past the end shows under the sanitizers.
TEST_P(CRC32Routine, BuffersOfExactlyTheirLength)
{
    for (std::size_t length = 0; length <= 1100; ++length) {
        // Length 0 is valid here: new returns a pointer that may be passed on but not read.
        const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[length]);
        std::copy_n(pool_.data(), length, exact.get());
        const std::uint32_t r = 0x12345678U ^ static_cast<std::uint32_t>(length);
        ASSERT_EQ(GetParam().update(exact.get(), length, r), ByteLoop(pool_.data(), length, r))
            << "length " << length;
    }
}

TEST_P(CRC32Routine, RandomLengthsOffsetsAndSplits)
{
    const std::uint32_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set QUORVIN_TEST_SEED to change)");
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> anyLength(0, kMaxLength);
    std::uniform_int_distribution<std::size_t> anyOffset(0, kMaxOffset);
    for (int round = 0; round < 200; ++round) {
        const std::size_t length = anyLength(random);
        const std::size_t offset = anyOffset(random);
        // May be 0 or the whole length, so either part can be empty. The register returned for the
        // first part is the start for the second.
        const std::size_t split = std::uniform_int_distribution<std::size_t>(0, length)(random);
        const auto r = static_cast<std::uint32_t>(random());
        const std::uint8_t* data = pool_.data() + offset;
        const std::uint32_t first = GetParam().update(data, split, r);
        ASSERT_EQ(GetParam().update(data + split, length - split, first), ByteLoop(data, length, r))
            << "length " << length << ", offset " << offset << ", split " << split;
    }
}

// The carry-less routines exist only in x86-64 builds. The last entry is the public function,
// tested like the others on every platform.
const Routine kRoutines[] = {
    {"Sliced", CRC32UpdateSliced, Always},
#if defined(__x86_64__)
    {"Clmul", CRC32UpdateClmul, CRC32HasClmul},
    {"WideClmul", CRC32UpdateWideClmul, CRC32HasWideClmul},
#endif
    {"Dispatching", CRC32UpdateBuffer, Always},
};

// Uses the routine's name as the end of the test name, where GoogleTest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Digest, CRC32Routine, testing::ValuesIn(kRoutines),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
