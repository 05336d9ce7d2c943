#include "Tempo.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace tindral {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> ConvertTempo(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  const std::size_t intStart = i;
  while (i < token.size() && IsDigit(token[i])) ++i;
  const std::string_view intDigits = token.substr(intStart, i - intStart);
  std::string_view fracDigits;
  bool point = false;
  if (i < token.size() && token[i] == '.') {
    point = true;
    const std::size_t fracStart = ++i;
    while (i < token.size() && IsDigit(token[i])) ++i;
    fracDigits = token.substr(fracStart, i - fracStart);
  }
  if (intDigits.empty() && !point) return std::nullopt;  // empty, a sign alone, "e5", ...
  std::string_view exponent;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    const std::size_t expStart = ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    const std::size_t digitsStart = i;
    while (i < token.size() && IsDigit(token[i])) ++i;
    if (i == digitsStart) return std::nullopt;
    exponent = token.substr(expStart, i - expStart);
  }
  if (i != token.size()) return std::nullopt;

  // from_chars wants no "+" and at least one digit before an exponent: spell it out in full.
  std::string canonical;
  canonical.reserve(token.size() + 4);
  if (negative) canonical += '-';
  canonical += intDigits.empty() ? std::string_view("0") : intDigits;
  canonical += '.';
  canonical += fracDigits.empty() ? std::string_view("0") : fracDigits;
  if (!exponent.empty()) {
    canonical += 'e';
    canonical += exponent;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(),
                                         value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // A token of at most 64 bytes can only leave the double range through its exponent, and
    // only downwards when the exponent is negative.
    if (exponent.empty() || exponent[0] != '-') return std::nullopt;
    const double tiny = std::numeric_limits<double>::denorm_min();
    return negative ? -tiny : tiny;
  }
  if (ec != std::errc() || end != canonical.data() + canonical.size()) return std::nullopt;
  return value;
}

double SecondsPerBeat(double tempo) {
  if (tempo == 0) return 0.5;
  // volatile: the quotient must be rounded to double even where the FPU computes wider.
  volatile double seconds = 60.0 / tempo;
  return seconds;
}

std::int32_t BeatMsExtended(double seconds) {
  if (std::isnan(seconds)) return 0;
  const long double ms = static_cast<long double>(seconds) * 1000.0L;
  if (ms >= static_cast<long double>(kMaxMs)) return kMaxMs;
  if (ms <= -static_cast<long double>(kMaxMs)) return -kMaxMs;
  return static_cast<std::int32_t>(ms);  // truncates toward zero
}

std::int32_t BeatMsExact(double seconds) {
  const auto bits = std::bit_cast<std::uint64_t>(seconds);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return mantissa != 0 ? 0 : negative ? -kMaxMs : kMaxMs;  // NaN, infinity
  int exponent;  // seconds = mantissa * 2^exponent
  if (biased == 0) {
    exponent = -1074;  // subnormal
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const std::uint64_t product = mantissa * 1000;  // < 2^63: exact
  std::uint64_t ms;
  if (exponent >= 0) {
    ms = product != 0 && (exponent >= 32 || product > (std::uint64_t{kMaxMs} >> exponent))
             ? std::uint64_t{kMaxMs}
             : product << exponent;
  } else {
    ms = -exponent >= 64 ? 0 : product >> -exponent;  // truncates toward zero
  }
  const auto magnitude = static_cast<std::int64_t>(ms);
  return SaturateMs(negative ? -magnitude : magnitude);
}

std::int32_t BeatMs(double seconds) {
  if constexpr (kHasExtendedProduct) {
    return BeatMsExtended(seconds);
  } else {
    return BeatMsExact(seconds);
  }
}

std::optional<std::int32_t> WholeBeat(double tempo) {
  if (!(tempo >= 0.5)) return std::nullopt;  // rounds below 1 (or NaN)
  // Half to even by hand, whatever the floating-point rounding mode; for tempo >= 0.5 the
  // fraction tempo - floor(tempo) is exact.
  const double floor = std::floor(tempo);
  const double fraction = tempo - floor;
  const bool up = fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0);
  const double whole = up ? floor + 1 : floor;
  if (whole < 1 || whole > static_cast<double>(INT32_MAX)) return std::nullopt;
  return static_cast<std::int32_t>(whole);
}

}  // namespace tindral
