/*
 * Checks that byte counts, also those beyond the range of int, fill the bar to the right fraction.
 * Each case sets a range and a position in bytes and then reads back the bar's own bounds and
 * value. How the bar scales large sizes is left open; just the ratio counts.
 */
#include "gui/byteprogressbar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t TiB = std::int64_t(1) << 40;
// Held in 64 bits so that IntMax + 1 in the table gives 2^31 and does not overflow.
constexpr std::int64_t IntMax = 0x7fffffff;

struct BarCase {
    const char* name;
    std::int64_t maximum, position;
    double fraction; // how full the bar must be
};

const std::vector<BarCase> BarCases = {
    {"small file, first block", 100000, 32768, 0.32768},
    {"small file, last block", 100000, 100000, 1.0},
    {"largest unscaled size, full", IntMax, IntMax, 1.0},
    {"2^31 bytes, half", IntMax + 1, (IntMax + 1) / 2, 0.5},
    {"2^31 bytes, full", IntMax + 1, IntMax + 1, 1.0},
    {"1 TiB, first block", TiB, 32768, 0.0},
    {"1 TiB, a quarter", TiB, TiB / 4, 0.25},
    {"1 TiB, last block", TiB, TiB, 1.0},
    {"odd size beyond 2^32, full", (std::int64_t(1) << 32) + 12345, (std::int64_t(1) << 32) + 12345,
        1.0},
};

} // namespace

TEST(ByteProgressBarTest, ScalesAnySizeOntoTheBarFromEmptyToFull)
{
    ByteProgressBar bar(nullptr);
    for (const BarCase& c : BarCases) {
        bar.SetBytes(0, c.maximum, c.position);
        // Also guards the division below against a zero range.
        ASSERT_LT(bar.minimum(), bar.maximum()) << c.name;
        const double shown
            = double(bar.value() - bar.minimum()) / double(bar.maximum() - bar.minimum());
        // The tolerance covers the rounding of scaled values. It is also why the first block of 1
        // TiB may be listed as 0.0: 32768 / 2^40 is about 3e-8.
        EXPECT_NEAR(shown, c.fraction, 1e-6) << c.name;
    }
}

TEST(ByteProgressBarTest, EmptyFileShowsAnEmptyBarNotABusyOne)
{
    ByteProgressBar bar(nullptr);
    bar.SetBytes(0, 0, 0);
    // Equal bounds would make the bar an endless busy indicator.
    EXPECT_LT(bar.minimum(), bar.maximum());
    EXPECT_EQ(bar.value(), bar.minimum());
}

TEST(ByteProgressBarTest, StartsEmptyOverZeroToHundred)
{
    ByteProgressBar bar(nullptr);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.value(), 0);
}
