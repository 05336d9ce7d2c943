// Exact lengths: sums and products in lowest terms; results beyond 64 bits are rounded to the
// grid, never overflowing.

#include <gtest/gtest.h>

#include <cstdint>

#include "Fraction.h"

namespace {

using tindral::Fraction;

// Applies one operator to two fractions and compares numerator and denominator as separate fields,
// so an equal but unreduced result fails: 2/-6 + 0/1 must come back as -1/3, with the sign on top.
struct FractionCase {
  Fraction a, b;
  char op;
  std::int64_t num, den;
};

class FractionArithmetic : public testing::TestWithParam<FractionCase> {};

TEST_P(FractionArithmetic, IsExact) {
  const FractionCase& c = GetParam();
  // A character other than +, - or * falls through to division.
  const Fraction r = c.op == '+' ? c.a + c.b : c.op == '-' ? c.a - c.b : c.op == '*' ? c.a * c.b : c.a / c.b;
  EXPECT_EQ(r.num, c.num);
  EXPECT_EQ(r.den, c.den);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FractionArithmetic,
    testing::Values(FractionCase{{1, 4}, {1, 8}, '+', 3, 8}, FractionCase{{1, 4}, {3, 4}, '+', 1, 1},
                    FractionCase{{1, 4}, {1, 3}, '+', 7, 12}, FractionCase{{1, 8}, {2, 3}, '*', 1, 12},
                    FractionCase{{1, 4}, {1, 4}, '-', 0, 1}, FractionCase{{3, 8}, {1, 4}, '/', 3, 2},
                    FractionCase{{-1, 4}, {1, 8}, '+', -1, 8}, FractionCase{{2, -6}, {0, 1}, '+', -1, 3}));

// With M = INT64_MAX / 3 the exact sum is 18M/77, whose numerator exceeds 64 bits, so only the
// signs are checked.
TEST(FractionArithmetic, HugeResultsAreRoundedNotOverflowed) {
  const Fraction a(INT64_MAX / 3, 7), b(INT64_MAX / 3, 11);
  const Fraction sum = a + b;
  EXPECT_GT(sum.den, 0);
  EXPECT_GT(sum.ToDouble(), 0);
  // The first product is near 1e18 and still fits; the third factor takes the denominator to about
  // 1e24. Rounding to zero is accepted, a negative numerator is not.
  const Fraction tiny = Fraction(1, 1'000'000'007) * Fraction(1, 998'244'353) * Fraction(1, 1'000'003);
  EXPECT_GE(tiny.num, 0);
  EXPECT_GT(tiny.den, 0);
}

}  // namespace
