// Sets built in code, their recovery slices computed the plain way: the
// verdict and the repair where the choice of recovery slices matters.
#include "core/repair/par2repair.h"
#include "core/run/checker.h"
#include "recovery/par2code.h"

#include "../../recovery/plainfield.h"
#include "par2builder.h"
#include "runfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The recovery slice of the exponent, as a maker computes it: each 16-bit
// word the sum over the input slices of constant^exponent times the word.
std::string recoverySlice(const Par2Builder& set, std::uint64_t sliceSize, std::uint32_t exponent)
{
    std::vector<Par2Builder::File> files;
    for (const auto& f : set.Files())
        if (f.recoverable)
            files.push_back(f);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<std::string> inputs;
    for (const auto& f : files)
        for (std::size_t at = 0; at < f.content.size(); at += sliceSize) {
            inputs.push_back(f.content.substr(at, sliceSize));
            inputs.back().resize(sliceSize, '\0');
        }
    const auto logs = recovery::Par2Code::InputLogs(inputs.size());
    std::string data(sliceSize, '\0');
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::uint16_t factor
            = PlainGf16::Power(PlainGf16::Power(2, logs[i]), exponent % 65535);
        for (std::size_t k = 0; k < sliceSize; k += 2) {
            const auto word = static_cast<std::uint16_t>(static_cast<std::uint8_t>(inputs[i][k])
                | static_cast<std::uint8_t>(inputs[i][k + 1]) << 8);
            const std::uint16_t product = PlainGf16::Multiply(factor, word);
            data[k] = static_cast<char>(data[k] ^ (product & 0xFF));
            data[k + 1] = static_cast<char>(data[k + 1] ^ (product >> 8));
        }
    }
    return set.Packet(Par2Builder::kRecovery, Par2Builder::le32(exponent) + data);
}

class Par2VerdictTest : public RunFixture {
protected:
    std::vector<std::string> run(const std::string& index)
    {
        checker.Load(dir.Write("set.par2", index));
        checker.Checkit();
        return checker.Repairability;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Par2VerdictTest, ASingularChoiceOfRecoverySlicesIsPassedOverAndCountedAsSuch)
{
    // The constants of the first and third slice, 2 and 16, are 2^1 and
    // 2^4: raised to 21845 they are equal, so the rows of exponents 0 and
    // 21845 say the same of those two slices.
    std::string content(3 * 64, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + 3);
    Par2Builder set(64);
    set.AddFile("f", content);
    std::string damaged = content;
    damaged[1] ^= 1;
    damaged[130] ^= 1;
    const std::string packets = set.Main() + set.Description(0) + set.Slices(0);
    const std::string first = recoverySlice(set, 64, 0), same = recoverySlice(set, 64, 21845);

    dir.Write("f", damaged);
    EXPECT_EQ(run(packets + first + same),
        (Lines {"f: 1 of 3 slices intact",
            "2 slices damaged or missing, 2 recovery slices available: not repairable: 1 more "
            "needed"}));
    ASSERT_TRUE(checker.Repair());
    EXPECT_EQ(checker.Repair()->Repair({}, {}), Par2Repair::Outcome::NotRepairable);
    EXPECT_EQ(dir.Read(dir.Path("f")), damaged);

    EXPECT_EQ(run(packets + first + same + recoverySlice(set, 64, 1)),
        (Lines {"f: 1 of 3 slices intact",
            "2 slices damaged or missing, 3 recovery slices available: repairable"}));
    ASSERT_EQ(checker.Repair()->Repair({}, {}), Par2Repair::Outcome::Repaired)
        << checker.Repair()->Error();
    EXPECT_EQ(dir.Read(dir.Path("f")), content);
    EXPECT_EQ(dir.Read(dir.Path("f.1")), damaged);
}

TEST_F(Par2VerdictTest, WhatNoRepairCanMakeWholeIsNotRepairable)
{
    // No two slices alike, nor a slice inside the damaged file.
    std::string content(100, 'c');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 5 + 1);
    Par2Builder set(64);
    set.AddFile("c", content);
    dir.Write("c", content);
    // The only description lost: no rows, and nothing to rebuild it by.
    EXPECT_EQ(run(set.Main() + set.Slices(0) + recoverySlice(set, 64, 0)),
        (Lines {"0 slices damaged or missing, 1 recovery slice available: not repairable: 1 "
                "file of the set not described"}));
    EXPECT_EQ(checker.Items.Count(), 0);
    // Exponents equal modulo 65535 are one recovery slice.
    dir.Write("c", "x" + content.substr(1));
    EXPECT_EQ(run(set.Index() + recoverySlice(set, 64, 3) + recoverySlice(set, 64, 3 + 65535)),
        (Lines {"c: 1 of 2 slices intact",
            "1 slice damaged or missing, 1 recovery slice available: repairable"}));
    ASSERT_EQ(checker.Repair()->Repair({}, {}), Par2Repair::Outcome::Repaired)
        << checker.Repair()->Error();
    EXPECT_EQ(dir.Read(dir.Path("c")), content);
}

} // namespace
