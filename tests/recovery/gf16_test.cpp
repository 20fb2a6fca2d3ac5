/*
 * Compares Gf16 with a shift-and-add multiplication that serves as the independent reference.
 * Products are checked over a sample of values, inverses and logarithms over the whole field, and
 * division by multiplying back. Powers are compared with a running product.
 */
#include "recovery/gf16.h"

#include "shiftandadd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using recovery::Gf16;

// The field polynomial is 0x1100B and elements have 16 bits. The leading :: picks the global
// template instead of the constant being declared.
constexpr auto ShiftAndAdd = ::ShiftAndAdd<std::uint16_t, 0x1100B, 16>;

std::vector<std::uint16_t> SmallTable()
{
    // All values below 300, then 60 spread downwards from 0xFFFF in steps of 1031 to 4706. All
    // pairs of these 360 values stay affordable, unlike all pairs of the field.
    std::vector<std::uint16_t> values;
    for (unsigned v = 0; v < 300; ++v)
        values.push_back(static_cast<std::uint16_t>(v));
    for (unsigned v = 0; v < 60; ++v)
        values.push_back(static_cast<std::uint16_t>(0xFFFF - v * 1031));
    return values;
}

TEST(Gf16, EveryProductOfATableIsTheShiftAndAddProduct)
{
    const std::vector<std::uint16_t> values = SmallTable();
    for (const std::uint16_t a : values)
        for (const std::uint16_t b : values)
            ASSERT_EQ(Gf16::Multiply(a, b), ShiftAndAdd(a, b)) << a << " * " << b;
}

TEST(Gf16, EveryElementTimesItsInverseIsOne)
{
    // Zero has no inverse, so the loop starts at 1. The counter is wider than 16 bits because a
    // 16-bit one would wrap and never reach 65536.
    for (unsigned a = 1; a < 65536; ++a) {
        const auto element = static_cast<std::uint16_t>(a);
        ASSERT_EQ(ShiftAndAdd(element, Gf16::Inverse(element)), 1) << a;
        ASSERT_EQ(Gf16::Divide(1, element), Gf16::Inverse(element)) << a;
    }
}

TEST(Gf16, ExpAndLogAreInversesAndTwoGeneratesTheGroup)
{
    std::uint16_t power = 1;
    for (std::uint32_t i = 0; i < 65535; ++i) {
        ASSERT_EQ(Gf16::Exp(i), power) << i;
        ASSERT_EQ(Gf16::Log(power), i) << i;
        power = ShiftAndAdd(power, 2);
    }
    EXPECT_EQ(power, 1);
    EXPECT_EQ(Gf16::Exp(65535), 1);
    // Exponents repeat every 65535, so 196612 must give the same element as 7.
    EXPECT_EQ(Gf16::Exp(65535u * 3 + 7), Gf16::Exp(7));
}

TEST(Gf16, DivideUndoesMultiply)
{
    const std::vector<std::uint16_t> values = SmallTable();
    for (const std::uint16_t a : values)
        for (const std::uint16_t b : values)
            if (b != 0) {
                ASSERT_EQ(Gf16::Multiply(Gf16::Divide(a, b), b), a) << a << " / " << b;
            }
}

TEST(Gf16, PowerIsRepeatedMultiplication)
{
    for (const std::uint16_t base : {0, 1, 2, 3, 0x1234, 0xFFFF}) {
        std::uint16_t expected = 1;
        // Runs past 65535 to cover the wrap of the exponent. Base 0 gives 1 at exponent 0 and 0
        // from then on.
        for (std::uint32_t exponent = 0; exponent < 70000; ++exponent) {
            ASSERT_EQ(Gf16::Power(base, exponent), expected) << base << "^" << exponent;
            expected = ShiftAndAdd(expected, base);
        }
    }
    // Exponents whose product with a logarithm passes 32 bits.
    EXPECT_EQ(Gf16::Power(0xFFFF, 0xFFFFFFFF),
        Gf16::Exp(
            static_cast<std::uint32_t>(std::uint64_t {Gf16::Log(0xFFFF)} * 0xFFFFFFFF % 65535)));
}

} // namespace
