#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
    int year = 1970, month = 1, day = 1; // month and day from 1
    int hour = 0, minute = 0, second = 0;
};

// The date and time on the user's clock at a moment in nanoseconds since
// 1970 (as file times are kept).
LocalTime LocalTimeOf(std::int64_t nanoseconds);

} // namespace platform
