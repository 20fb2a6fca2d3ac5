#pragma once
// The per-step additive constants of MD5, reachable so tests can check them against the rule
// that defines them: entry i is floor(2^32 * |sin(i + 1)|), i + 1 in radians.

#include <array>
#include <cstdint>

extern const std::array<std::uint32_t, 64> MD5Sines;
