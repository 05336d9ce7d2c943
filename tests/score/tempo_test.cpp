// The tempo token's number grammar and the arithmetic from tempo to one beat in milliseconds,
// on both ways of forming the product.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "Tempo.h"

namespace tindral {
namespace {

// Its negation is the lower limit too: values saturate at -kMax, not at INT32_MIN, so both signs
// behave alike.
constexpr std::int32_t kMax = INT32_MAX;
// A nonzero token too small for a double is expected to give this value with its sign, not zero.
// The difference matters later: a tempo of 0 means 500 ms a beat, while a tiny one saturates.
const double kTiny = std::numeric_limits<double>::denorm_min();

struct ConvertCase {
  const char* token;
  // Empty means that the token is no number, which is not the same as a value of 0.
  std::optional<double> value;
};

TEST(ConvertTempo, FollowsTheNumberGrammar) {
  // The whole token must fit the grammar. A lone point counts as zero, but an exponent needs a
  // digit. With zero digits the size of the exponent is harmless: "0e400" is 0 where "1e400" is
  // out of range.
  const ConvertCase cases[] = {
      {"120", 120.0},      {"+120", 120.0},     {"-60", -60.0},       {"5.", 5.0},
      {".5", 0.5},         {".", 0.0},          {"-.", -0.0},         {"1e2", 100.0},
      {"1E-2", 0.01},      {"1e+2", 100.0},     {".5e1", 5.0},        {".e2", 0.0},
      {"007", 7.0},        {"0.1", 0.1},        {"1e-400", kTiny},    {"-1e-400", -kTiny},
      {"0e-400", 0.0},     {"0e400", 0.0},      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},                 {"", std::nullopt},   {"+", std::nullopt},
      {"-", std::nullopt}, {"e2", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt},
      {"1.2.3", std::nullopt},                  {"1,5", std::nullopt},
      {"0x10", std::nullopt},                   {"inf", std::nullopt},
      {"nan", std::nullopt},                    {"1e2.5", std::nullopt},
      {"--1", std::nullopt},                    {"+-1", std::nullopt},
      {"12a", std::nullopt},                    {"\xef\xbc\x91", std::nullopt},  // "１"
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.token);
    const std::optional<double> value = ConvertTempo(c.token);
    // An ASSERT, so that a mismatch leaves the test before either optional is dereferenced.
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      EXPECT_EQ(*value, *c.value);
      // -0.0 == 0.0 holds, so only the sign bit tells "-." from ".".
      EXPECT_EQ(std::signbit(*value), std::signbit(*c.value));
    }
  }
}

struct WholeBeatCase {
  double tempo;
  std::optional<std::int32_t> beat;
};

TEST(WholeBeat, RoundsHalfToEvenAndKeepsOnlyWhatFits) {
  // The limits apply after rounding: 0.5 goes to the even 0 and is dropped, 0.51 goes to 1 and
  // stays, and 2147483647.5 would become 2147483648, one past 32 bits.
  const WholeBeatCase cases[] = {
      {120.0, 120},       {1.5, 2},          {2.5, 2},     {0.51, 1},   {0.5, std::nullopt},
      {0.49, std::nullopt}, {0.0, std::nullopt}, {-3.0, std::nullopt},
      {2147483647.0, kMax}, {2147483646.5, 2147483646}, {2147483647.5, std::nullopt},
      {1e300, std::nullopt}, {std::nan(""), std::nullopt},
  };
  for (const WholeBeatCase& c : cases) {
    SCOPED_TRACE(c.tempo);
    EXPECT_EQ(WholeBeat(c.tempo), c.beat);
  }
}

// ---------------------------------------------------------------------------------------------

struct BeatCase {
  double tempo;
  std::int32_t beatMs;
};

// Tempo to one beat: 60/tempo in double, times 1000 in a 64-bit mantissa, truncated.
const BeatCase kBeatCases[] = {
    {0, 500},   {120, 500}, {50, 1199}, {60, 1000}, {90, 666},
    {100, 599}, {144, 416}, {200, 299}, {-100, -599}, {3, 20000},
};

TEST(BeatMs, ExactIntegerPathGivesTheTable) {
  for (const BeatCase& c : kBeatCases) {
    SCOPED_TRACE(c.tempo);
    EXPECT_EQ(BeatMsExact(SecondsPerBeat(c.tempo)), c.beatMs);
  }
}

TEST(BeatMs, ExtendedPathGivesTheTable) {
  // The product needs the wider mantissa: 60/100 as a double lies just below 0.6, and times 1000
  // in 53 bits it would round up to 600, where the table has 599.
  if (!kHasExtendedProduct) GTEST_SKIP() << "long double has no 64-bit mantissa here";
  for (const BeatCase& c : kBeatCases) {
    SCOPED_TRACE(c.tempo);
    EXPECT_EQ(BeatMsExtended(SecondsPerBeat(c.tempo)), c.beatMs);
    EXPECT_EQ(BeatMs(SecondsPerBeat(c.tempo)), c.beatMs);
  }
}

struct SecondsCase {
  double seconds;
  std::int32_t beatMs;
};

TEST(BeatMs, ExactPathTruncatesAndSaturates) {
  // Truncation is toward zero, so -1.5 ms gives -1. 2147483.648 s gives kMax whether its product
  // falls just below 2147483648 and is truncated or reaches it and saturates.
  const SecondsCase cases[] = {
      {0.5, 500},
      {0.0, 0},
      {-0.0, 0},
      {0.125, 125},
      {0.001, 1},  // the double is a hair above 1/1000
      {-0.0015, -1},
      {2097152.0, 2097152000},  // 2^21 s, exact
      {4194304.0, kMax},        // 2^22 s: past 32 bits
      {2147483.648, kMax},
      {1e300, kMax},
      {-1e300, -kMax},
      {DBL_MAX, kMax},
      {-DBL_MAX, -kMax},
      {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), -kMax},
      {kTiny, 0},
      {-kTiny, 0},
      {DBL_MIN, 0},
  };
  for (const SecondsCase& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(BeatMsExact(c.seconds), c.beatMs);
  }
}

// Both paths form the same exact product, so they must agree on every double.
TEST(BeatMs, PathsAgree) {
  if (!kHasExtendedProduct) GTEST_SKIP() << "long double has no 64-bit mantissa here";
  std::vector<double> seconds;
  for (int tempo = 1; tempo <= 20000; ++tempo) {
    seconds.push_back(SecondsPerBeat(tempo));
    seconds.push_back(SecondsPerBeat(tempo / 7.0));
    seconds.push_back(-SecondsPerBeat(tempo * 1.1));
  }
  // Around the 32-bit limit, where saturation starts.
  double edge = kMax / 1000.0;
  // Going back 64 doubles and then forward 128 covers both sides of kMax / 1000, where the
  // truncated result changes from kMax - 1 to kMax.
  for (int k = 0; k < 64; ++k) edge = std::nextafter(edge, 0.0);
  for (int k = 0; k < 128; ++k) {
    seconds.push_back(edge);
    seconds.push_back(-edge);
    edge = std::nextafter(edge, DBL_MAX);
  }
  // Any bits at all, and magnitudes spread evenly from a microsecond to past the limit.
  std::mt19937_64 random(2024);
  // Drawing the exponent rather than the value gives each power of ten the same share; a uniform
  // draw of seconds would almost never be small.
  std::uniform_real_distribution<double> exponent(-9.0, 7.0);
  for (int k = 0; k < 100000; ++k) {
    double value;
    const std::uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    // Infinities and subnormals stay in; only NaN, which has no length to compare, is left out.
    if (!std::isnan(value)) seconds.push_back(value);
    seconds.push_back(std::pow(10.0, exponent(random)));
  }
  for (const double s : seconds) {
    // An ASSERT ends the test at the first difference instead of reporting up to some 260000 of
    // them.
    ASSERT_EQ(BeatMsExact(s), BeatMsExtended(s)) << "seconds " << s;
  }
}

}  // namespace
}  // namespace tindral
