/*
 * Checks table-listed multiply-and-add kernels for GF(2^16) and GF(2^8) against plain loops that
 * go one word or one byte at a time. Kernels are passed around by name: the suite is instantiated
 * with the listed names, and each parameterised test looks its kernel up again. A shared template
 * feeds the kernel and the loop identical random buffers and compares the whole output, margins
 * included. The split layout has its own layout and round-trip test, and the free functions
 * MulAdd16 and MulAdd8 are checked at the end.
 */
#include "recovery/gf16.h"
#include "recovery/gf8.h"
#include "recovery/muladd.h"
#include "recovery/mulkernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using recovery::Gf16;
using recovery::Gf8;
using recovery::MulKernel;

// Random data from a seed printed with every run; QUORVIN_RECOVERY_SEED repeats one.
std::mt19937_64 SeededEngine()
{
    // Initialised once per process, so the seed is printed once and all tests share it. Text that
    // is not a number parses as 0.
    static const std::uint64_t seed = [] {
        const char* given = std::getenv("QUORVIN_RECOVERY_SEED");
        const std::uint64_t value
            = given != nullptr ? std::strtoull(given, nullptr, 10) : std::random_device {}();
        std::printf("recovery kernels: QUORVIN_RECOVERY_SEED=%llu\n",
            static_cast<unsigned long long>(value));
        return value;
    }();
    // Each call returns a fresh engine in the same starting state, so a test's data does not
    // depend on which tests ran before it.
    return std::mt19937_64(seed);
}

// Takes one engine step per byte and keeps the low 8 bits. Reordering calls therefore changes the
// data that a given seed yields.
std::vector<std::uint8_t> RandomBytes(std::mt19937_64& engine, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(engine());
    return bytes;
}

// Words are little-endian whatever the host: bytes 0x34, 0x12 make 0x1234. The count must be even,
// since each step touches i + 1. Addition in the field is XOR.
void ReferenceMulAdd16(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; i += 2) {
        const auto word = static_cast<std::uint16_t>(in[i] | in[i + 1] << 8);
        const std::uint16_t sum = Gf16::Multiply(factor, word) ^ (out[i] | out[i + 1] << 8);
        out[i] = static_cast<std::uint8_t>(sum);
        out[i + 1] = static_cast<std::uint8_t>(sum >> 8);
    }
}

void ReferenceMulAdd8(
    std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] ^= Gf8::Multiply(factor, in[i]);
}

// Lengths around every block size a kernel may take at once, and some long ones.
std::vector<std::size_t> Lengths()
{
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 520; length += 2)
        lengths.push_back(length);
    // The last length is 65662, which is 1025 blocks of 64 bytes and a tail of 62.
    for (const std::size_t length : {1022u, 4094u, 4096u, 4098u, 65536u + 126u})
        lengths.push_back(length);
    return lengths;
}

// Returns a reference into the kernel list, so the list's elements must outlive the call. An
// unknown name aborts the run.
const MulKernel& Kernel(const std::string& name)
{
    for (const MulKernel& kernel : recovery::MulKernels())
        if (name == kernel.name)
            return kernel;
    std::abort();
}

std::vector<std::string> KernelNames()
{
    std::vector<std::string> names;
    for (const MulKernel& kernel : recovery::MulKernels())
        names.emplace_back(kernel.name);
    return names;
}

class MulKernelTest : public testing::TestWithParam<std::string> { };

// Every length with every alignment of input and output within 64 bytes, bytes on both sides of
// the output left as they were.
template <typename Factor, typename Kernel, typename Reference>
void ProveAgainstReference(Kernel kernel, Reference reference, std::size_t step)
{
    std::mt19937_64 engine = SeededEngine();
    for (const std::size_t length : Lengths()) {
        if (length % step != 0)
            continue;
        for (std::size_t inOffset = 0; inOffset < 64; ++inOffset) {
            // As 7 is odd, the 64 input offsets map to 64 different output offsets. With length 2,
            // input offset 1 gives output offset 9.
            const std::size_t outOffset = (inOffset * 7 + length) % 64;
            // Offsets 0 to 2 use themselves as the factor, offset 3 the value with all bits set
            // (0xFFFF or 0xFF after the cast), and the rest random ones.
            const auto factor
                = static_cast<Factor>(inOffset < 3 ? inOffset : (inOffset == 3 ? ~0u : engine()));
            const std::vector<std::uint8_t> in = RandomBytes(engine, length + inOffset);
            // The output has outOffset bytes before it and 64 after it. Comparing whole vectors
            // exposes a write on either side.
            const std::vector<std::uint8_t> out = RandomBytes(engine, length + outOffset + 64);
            std::vector<std::uint8_t> expected = out;
            std::vector<std::uint8_t> actual = out;
            reference(factor, in.data() + inOffset, expected.data() + outOffset, length);
            kernel(factor, in.data() + inOffset, actual.data() + outOffset, length);
            ASSERT_EQ(actual, expected) << "length " << length << ", input at " << inOffset
                                        << ", output at " << outOffset << ", factor " << +factor;
            // Checked after the comparison, so long lengths run at offsets 0 to 5.
            if (length > 520 && inOffset > 4)
                break; // the long lengths at a few alignments only
        }
    }
}

TEST_P(MulKernelTest, MulAdd16EqualsTheWordByWordLoopAtEveryLengthAndAlignment)
{
    ProveAgainstReference<std::uint16_t>(Kernel(GetParam()).mulAdd16, ReferenceMulAdd16, 2);
}

TEST_P(MulKernelTest, MulAdd8EqualsTheByteByByteLoopAtEveryLengthAndAlignment)
{
    ProveAgainstReference<std::uint8_t>(Kernel(GetParam()).mulAdd8, ReferenceMulAdd8, 1);
}

// MulAdd16 of a kernel's split form: in and out split, added, out put together again.
void SplitMulAdd16(const MulKernel& kernel, std::uint16_t factor, const std::uint8_t* in,
    std::uint8_t* out, std::size_t bytes)
{
    // The input is const and conversion works in place, so it is converted in a copy. Both
    // operands must be in the same layout before they are added.
    std::vector<std::uint8_t> splitIn(in, in + bytes);
    kernel.toSplit16(splitIn.data(), bytes);
    kernel.toSplit16(out, bytes);
    kernel.mulAdd16Split(factor, splitIn.data(), out, bytes);
    kernel.fromSplit16(out, bytes);
}

TEST_P(MulKernelTest, SplitMulAdd16EqualsTheWordByWordLoopAtEveryLengthAndAlignment)
{
    const MulKernel& kernel = Kernel(GetParam());
    // A kernel may lack this entry; the skip returns from the test before the empty function could
    // be called.
    if (!kernel.mulAdd16Split)
        GTEST_SKIP() << GetParam() << " has no split form";
    ProveAgainstReference<std::uint16_t>(
        [&kernel](std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out,
            std::size_t bytes) { SplitMulAdd16(kernel, factor, in, out, bytes); },
        ReferenceMulAdd16, 2);
}

TEST_P(MulKernelTest, SplitWordsHaveTheirLowBytesFirstAndATailAsItWas)
{
    const MulKernel& kernel = Kernel(GetParam());
    if (!kernel.toSplit16)
        GTEST_SKIP() << GetParam() << " has no split form";
    // Two blocks of 32 words and a tail of 10 words; word j is j + 1 low, 200 - j high.
    std::vector<std::uint8_t> words;
    // Low bytes run from 1 to 74 and high bytes from 200 down to 127, so all 148 are distinct and
    // any misplaced byte shows.
    for (int j = 0; j < 74; ++j) {
        words.push_back(static_cast<std::uint8_t>(j + 1));
        words.push_back(static_cast<std::uint8_t>(200 - j));
    }
    std::vector<std::uint8_t> split = words;
    kernel.toSplit16(split.data(), split.size());
    // Each 64-byte block holds 32 low bytes, then their 32 high bytes. Word 33 is block 1, j 1:
    // its low byte 34 moves from 66 to 65, its high byte 167 from 67 to 97.
    for (std::size_t block = 0; block < 2; ++block)
        for (std::size_t j = 0; j < 32; ++j) {
            EXPECT_EQ(split[64 * block + j], words[64 * block + 2 * j]) << block << " " << j;
            EXPECT_EQ(split[64 * block + 32 + j], words[64 * block + 2 * j + 1])
                << block << " " << j;
        }
    EXPECT_TRUE(std::equal(split.begin() + 128, split.end(), words.begin() + 128));
    kernel.fromSplit16(split.data(), split.size());
    EXPECT_EQ(split, words);
}

// Kernel names become test name suffixes, so they must be unique and use only characters that
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(EveryKernelOfThisProcessor, MulKernelTest,
    testing::ValuesIn(KernelNames()),
    [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(MulAdd, RunsTheLastKernelListed)
{
    std::mt19937_64 engine = SeededEngine();
    const std::vector<std::uint8_t> in = RandomBytes(engine, 1000);
    const std::vector<std::uint8_t> out = RandomBytes(engine, 1000);
    std::vector<std::uint8_t> expected = out;
    std::vector<std::uint8_t> actual = out;
    ReferenceMulAdd16(0xBEEF, in.data(), expected.data(), in.size());
    recovery::MulAdd16(0xBEEF, in.data(), actual.data(), in.size());
    EXPECT_EQ(actual, expected);
    // Both buffers start again from the same random output, so the byte check does not build on
    // the word check's result.
    expected = out;
    actual = out;
    ReferenceMulAdd8(0xA7, in.data(), expected.data(), in.size());
    recovery::MulAdd8(0xA7, in.data(), actual.data(), in.size());
    EXPECT_EQ(actual, expected);
}

} // namespace
