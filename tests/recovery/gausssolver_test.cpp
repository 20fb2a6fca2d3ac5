/*
 * Offers coefficient rows to a GaussSolver until it has enough independent ones, then multiplies
 * its inverse by the chosen rows and expects the identity. Plain field classes supply the
 * arithmetic, so the solver is checked apart from the table-driven fields. The Par2Code tests
 * check the input logarithms and feed the coefficients built from them through the same solver.
 */
#include "plainfield.h"
#include "recovery/gausssolver.h"
#include "recovery/par2code.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using recovery::GaussSolver;

// The rows the solver took times its inverse: the identity when it is right.
template <class Field> void expectInverse(const GaussSolver<Field>& solver, const auto& candidates)
{
    const std::size_t n = solver.Unknowns();
    for (std::size_t u = 0; u < n; ++u)
        for (std::size_t c = 0; c < n; ++c) {
            // Addition in these fields is XOR. Column k of the inverse belongs to the k-th chosen
            // row, not the k-th offered one, hence the lookup through Chosen().
            std::uint32_t sum = 0;
            for (std::size_t k = 0; k < n; ++k)
                sum ^= Field::Multiply(solver.Factor(u, k), candidates[solver.Chosen()[k]][c]);
            ASSERT_EQ(sum, u == c ? 1u : 0u) << "unknown " << u << ", column " << c;
        }
}

template <class Field> void randomInverse(std::uint32_t seed, std::size_t n)
{
    std::mt19937 random(seed);
    using Element = typename GaussSolver<Field>::Element;
    // Three rows more than unknowns, so a random row that depends on earlier ones can be passed
    // over and the system still solved.
    std::vector<std::vector<Element>> candidates(n + 3, std::vector<Element>(n));
    for (auto& row : candidates)
        for (auto& value : row)
            value = static_cast<Element>(random());
    GaussSolver<Field> solver(n);
    for (std::size_t i = 0; i < candidates.size() && !solver.Solved(); ++i)
        solver.Offer(candidates[i], i);
    ASSERT_TRUE(solver.Solved()) << "seed " << seed;
    expectInverse(solver, candidates);
}

TEST(GaussSolver, RandomMatrixTimesItsInverseIsTheIdentity)
{
    // Seeds 1 to 11 give sizes 2 to 12, seed 12 gives size 1, and the rest repeat sizes 2 to 9
    // with other data.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        randomInverse<PlainGf16>(seed, 1 + seed % 12);
        randomInverse<PlainGf8>(seed, 1 + seed % 12);
    }
}

TEST(GaussSolver, DependentCandidatesArePassedOverForTheNext)
{
    // Row 2 is row 0 plus 3 times row 1; row 3 is row 1 again.
    using F = PlainGf16;
    // The zero row is a placeholder filled in below. Its first entry becomes 1 ^ (3 * 4) = 1 ^ 12
    // = 13.
    std::vector<std::vector<std::uint16_t>> rows
        = {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}, {4, 5, 6}, {7, 1, 9}};
    for (std::size_t c = 0; c < 3; ++c)
        rows[2][c] = static_cast<std::uint16_t>(rows[0][c] ^ F::Multiply(3, rows[1][c]));
    GaussSolver<F> solver(3);
    const bool taken[] = {true, true, false, false, true};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(solver.Offer(rows[i], i), taken[i]) << "row " << i;
    ASSERT_TRUE(solver.Solved());
    EXPECT_EQ(solver.Chosen(), (std::vector<std::size_t> {0, 1, 4}));
    expectInverse(solver, rows);
}

TEST(GaussSolver, TooFewIndependentCandidatesLeaveItUnsolved)
{
    GaussSolver<PlainGf8> solver(2);
    EXPECT_TRUE(solver.Offer({5, 7}, 0));
    // Nine times the first row in both columns, so it adds nothing. The zero row after it is
    // refused too, leaving one independent row for two unknowns.
    EXPECT_FALSE(solver.Offer({PlainGf8::Multiply(9, 5), PlainGf8::Multiply(9, 7)}, 1));
    EXPECT_FALSE(solver.Offer({0, 0}, 2));
    EXPECT_FALSE(solver.Solved());
}

TEST(Par2Code, InputConstantsArePowersOfTwoOfFullOrder)
{
    // The first constants as the PAR 2.0 format lists them.
    const std::vector<std::uint16_t> first
        = {2, 4, 16, 128, 256, 2048, 8192, 16384, 4107, 32856, 17132};
    // A power of two has full order when its exponent shares no factor with 65535 = 3 * 5 * 17 *
    // 257. The exponents therefore run 1, 2, 4, 7, 8, 11, and so on: 3, 5 and 6 are skipped, and
    // 2^7 gives 128.
    const auto logs = recovery::Par2Code::InputLogs(first.size());
    ASSERT_EQ(logs.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(PlainGf16::Power(2, logs[i]), first[i]) << "constant " << i;
    EXPECT_EQ(recovery::Par2Code::InputLogs(40000).size(), recovery::Par2Code::MaxInputs);
}

TEST(Par2Code, RecoveryRowsOfInputsSolveAndExponentsEqualModuloTheOrderDoNot)
{
    // Three lost inputs, recovery exponents 0, 65535 (the same row as 0), 1, 2.
    const auto logs = recovery::Par2Code::InputLogs(3);
    // Exponents count modulo 65535, so 0 and 65535 both give the row 1, 1, 1. The solver must pass
    // over index 1 and take 0, 2 and 3.
    const std::uint32_t exponents[] = {0, 65535, 1, 2};
    std::vector<std::vector<std::uint16_t>> rows;
    for (const std::uint32_t e : exponents) {
        rows.emplace_back();
        for (const std::uint16_t log : logs) {
            const std::uint16_t coefficient = recovery::Par2Code::Coefficient(log, e);
            EXPECT_EQ(coefficient, PlainGf16::Power(PlainGf16::Power(2, log), e % 65535));
            rows.back().push_back(coefficient);
        }
    }
    GaussSolver<PlainGf16> solver(3);
    for (std::size_t i = 0; i < rows.size(); ++i)
        solver.Offer(rows[i], i);
    ASSERT_TRUE(solver.Solved());
    EXPECT_EQ(solver.Chosen(), (std::vector<std::size_t> {0, 2, 3}));
    expectInverse(solver, rows);
}

} // namespace
