#pragma once

#include <cstdint>
#include <string>

// Decimal text of n, left-padded with "0" to at least width characters.
std::string ZeroPad(std::int64_t n, int width);
// "Done in 0012.345 Seconds" for 12345 milliseconds.
std::string DoneText(std::int64_t elapsedMs);
