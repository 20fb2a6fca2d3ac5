/*
 * Checks zero padding, the "Done in" text, and the time of day in milliseconds. The last is held
 * to the range of one day and compared with a local time worked out from the system clock just
 * before.
 */
#include "core/runclock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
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

TEST(RunClock, TimeOfDayIsWithinOneDay)
{
    const auto ms = TimeOfDayMs();
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 24 * 3600000 + 1000); // a leap second may add one
}

TEST(RunClock, TimeOfDayAgreesWithTheClockBesideIt)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&t, &local);
    // std::tm stops at whole seconds, so the milliseconds come from the same clock reading.
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()
        % 1000;
    const std::int64_t beside
        = local.tm_hour * 3600000 + local.tm_min * 60000 + local.tm_sec * 1000 + ms;
    const std::int64_t day = 24 * 3600000;
    // If midnight falls between the readings, beside may be 86399990 and TimeOfDayMs 5: adding a
    // day before the remainder gives 15, not a large negative number.
    const std::int64_t apart = (TimeOfDayMs() - beside + day) % day; // across midnight too
    // A reading 1 ms behind gives apart = 86399999, so the shorter way round the day is what
    // counts.
    EXPECT_LT(std::min(apart, day - apart), 50);
}
