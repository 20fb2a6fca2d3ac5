/*
 * Works on logarithms throughout, so that raising a constant to a power is one multiplication
 * modulo 65535.
 */
#include "recovery/par2code.h"

#include "recovery/gf16.h"

namespace recovery {

std::vector<std::uint16_t> Par2Code::InputLogs(std::size_t count)
{
    std::vector<std::uint16_t> logs;
    logs.reserve(count);
    // Takes 1, 2, 4, 7, 8, 11 and so on. Only 32768 values pass, so a larger count yields a
    // shorter list.
    for (std::uint32_t n = 1; logs.size() < count && n < Order; ++n)
        if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0)
            logs.push_back(static_cast<std::uint16_t>(n));
    return logs;
}

std::uint16_t Par2Code::Coefficient(std::uint16_t inputLog, std::uint32_t exponent)
{
    const std::uint64_t log = std::uint64_t(inputLog) * (exponent % Order) % Order;
    return Gf16::Exp(static_cast<std::uint32_t>(log));
}

} // namespace recovery
