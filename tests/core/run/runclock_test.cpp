/*
 * Pins zero padding and the "Done in" text, which splits milliseconds into seconds of at least
 * four digits and a three-digit rest: 12345 gives 0012.345.
 */
#include "core/run/runclock.h"

#include <gtest/gtest.h>

TEST(RunClock, ZeroPadPadsToWidthAndNeverCuts)
{
    EXPECT_EQ(ZeroPad(7, 3), "007");
    EXPECT_EQ(ZeroPad(0, 4), "0000");
    EXPECT_EQ(ZeroPad(12345, 4), "12345");
    EXPECT_EQ(ZeroPad(12, 0), "12");
}

TEST(RunClock, DoneTextShowsSecondsAndMilliseconds)
{
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {
        {0, "Done in 0000.000 Seconds"},
        {7, "Done in 0000.007 Seconds"},
        {12345, "Done in 0012.345 Seconds"},
        {12345678, "Done in 12345.678 Seconds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DoneText(c.ms), c.text);
}
