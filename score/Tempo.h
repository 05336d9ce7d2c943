#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The tempo line of a score and the arithmetic on durations (milliseconds).
namespace tindral {

// The tempo token is at most this many bytes; whatever follows on its line is skipped.
inline constexpr std::size_t kTempoTokenMaxBytes = 64;

// Durations and beatMs saturate at +-kMaxMs instead of overflowing. The range is symmetric so
// that negating any duration stays defined.
inline constexpr std::int32_t kMaxMs = INT32_MAX;

constexpr std::int32_t SaturateMs(std::int64_t ms) {
  return ms > kMaxMs ? kMaxMs : ms < -kMaxMs ? -kMaxMs : static_cast<std::int32_t>(ms);
}

// The decimal number of a tempo token, or nothing when the token does not convert whole.
// Grammar: [+-] digits [. digits] [(e|E) [+-] digits], where the digits on either side of
// the point may be missing ("5.", ".5", even a lone "." which is 0); a sign alone is not a
// number. Independent of the C locale. A value beyond the double range (1e400) does not
// convert; a nonzero value too small for a double (1e-400) becomes the smallest double of its
// sign, so that one beat saturates rather than the tempo turning into 0.
std::optional<double> ConvertTempo(std::string_view token);

// 60 / tempo rounded to a double, or 0.5 for a tempo of 0 (a missing tempo).
double SecondsPerBeat(double tempo);

// One beat in milliseconds: seconds * 1000 formed with a 64-bit mantissa, then truncated toward
// zero, saturated at +-kMaxMs. Because 1000 has 7 significant bits, the product of a double
// and 1000 needs at most 60 bits, so it is exact in a 64-bit mantissa: 60/100 = 0.59999...978
// as a double gives 599, not 600.
std::int32_t BeatMs(double seconds);
// The same by integer arithmetic on the double's bits; used where long double is no wider than
// double, and always compiled so that it is tested.
std::int32_t BeatMsExact(double seconds);
// The same with long double; exact only where LDBL_MANT_DIG >= 64 (x86 extended precision).
std::int32_t BeatMsExtended(double seconds);
inline constexpr bool kHasExtendedProduct = LDBL_MANT_DIG >= 64;

// The whole number that TMusicBook::beat takes from a converted tempo: rounded half to even,
// kept only when it is at least 1 and fits 32 bits.
std::optional<std::int32_t> WholeBeat(double tempo);

}  // namespace tindral
