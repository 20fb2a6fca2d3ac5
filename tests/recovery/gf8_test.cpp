/*
 * Compares Gf8 with a shift-and-add multiplication as reference. The field is small enough to try
 * every pair of elements, and powers are checked for every base against a running product.
 */
#include "recovery/gf8.h"

#include "shiftandadd.h"

#include <gtest/gtest.h>

namespace {

using recovery::Gf8;

// Elements have 8 bits and the polynomial is 0x11D; the :: names the global template, not this
// constant.
constexpr auto ShiftAndAdd = ::ShiftAndAdd<std::uint8_t, 0x11D, 8>;

TEST(Gf8, EveryProductIsTheShiftAndAddProductAndDivideUndoesIt)
{
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b) {
            const auto x = static_cast<std::uint8_t>(a);
            const auto y = static_cast<std::uint8_t>(b);
            ASSERT_EQ(Gf8::Multiply(x, y), ShiftAndAdd(x, y)) << a << " * " << b;
            // Division by zero has no result, so only the product is checked for b = 0.
            if (b != 0) {
                ASSERT_EQ(Gf8::Multiply(Gf8::Divide(x, y), y), x) << a << " / " << b;
            }
        }
}

TEST(Gf8, EveryElementTimesItsInverseIsOne)
{
    for (unsigned a = 1; a < 256; ++a)
        ASSERT_EQ(
            ShiftAndAdd(static_cast<std::uint8_t>(a), Gf8::Inverse(static_cast<std::uint8_t>(a))),
            1)
            << a;
}

TEST(Gf8, ExpAndLogAreInversesAndTwoGeneratesTheGroup)
{
    // Walks through the powers of two by doubling. Being back at 1 after 255 steps, with a
    // different logarithm at each, shows that every nonzero element was visited.
    std::uint8_t power = 1;
    for (std::uint32_t i = 0; i < 255; ++i) {
        ASSERT_EQ(Gf8::Exp(i), power) << i;
        ASSERT_EQ(Gf8::Log(power), i) << i;
        power = ShiftAndAdd(power, 2);
    }
    EXPECT_EQ(power, 1);
    // 255 * 9 + 4 is 2299, which leaves 4 modulo the group order.
    EXPECT_EQ(Gf8::Exp(255 * 9 + 4), Gf8::Exp(4));
}

TEST(Gf8, PowerIsRepeatedMultiplication)
{
    for (unsigned base = 0; base < 256; ++base) {
        std::uint8_t expected = 1;
        // 600 exponents pass the order of 255 twice, and base 0 must give 1 at exponent 0 only.
        for (std::uint32_t exponent = 0; exponent < 600; ++exponent) {
            ASSERT_EQ(Gf8::Power(static_cast<std::uint8_t>(base), exponent), expected)
                << base << "^" << exponent;
            expected = ShiftAndAdd(expected, static_cast<std::uint8_t>(base));
        }
    }
}

} // namespace
