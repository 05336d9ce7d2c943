#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>

namespace tindral {

// An exact rational number for musical lengths and positions (whole notes): num / den in lowest
// terms, den > 0. Lengths of songs have small denominators (powers of two, times a few tuplet
// factors), so sums stay far inside 64 bits; where a result would not fit it is rounded to the
// nearest multiple of 1 / kFractionGrid, so that arithmetic on hostile input never overflows.
struct Fraction {
  std::int64_t num = 0;
  std::int64_t den = 1;

  constexpr Fraction() = default;
  constexpr Fraction(std::int64_t n) : num(n) {}  // NOLINT: a whole number converts
  constexpr Fraction(std::int64_t n, std::int64_t d) { *this = Make(n, d); }

  // 2^10 * 3^4 * 5^2 * 7^2 * 11 * 13: every tuplet of up to 13 below a 1/1024 note fits.
  static constexpr std::int64_t kFractionGrid = 1024LL * 81 * 25 * 49 * 11 * 13;

  double ToDouble() const { return static_cast<double>(num) / static_cast<double>(den); }
  constexpr bool IsZero() const { return num == 0; }

  friend constexpr bool operator==(const Fraction& a, const Fraction& b) {
    return a.num == b.num && a.den == b.den;
  }
  friend constexpr bool operator<(const Fraction& a, const Fraction& b) {
    if (a.den == b.den) return a.num < b.num;
    return static_cast<__int128>(a.num) * b.den < static_cast<__int128>(b.num) * a.den;
  }
  friend constexpr bool operator>(const Fraction& a, const Fraction& b) { return b < a; }
  friend constexpr bool operator<=(const Fraction& a, const Fraction& b) { return !(b < a); }
  friend constexpr bool operator>=(const Fraction& a, const Fraction& b) { return !(a < b); }

  friend constexpr Fraction operator+(const Fraction& a, const Fraction& b) {
    // Both denominators powers of two (the common case) and a sum that fits 64 bits: no
    // division at all, small enough to be inlined where lengths are summed.
    if (((a.den & (a.den - 1)) | (b.den & (b.den - 1))) == 0) {
      const bool aFiner = a.den >= b.den;
      const Fraction& fine = aFiner ? a : b;
      const Fraction& coarse = aFiner ? b : a;
      const int shift = std::countr_zero(static_cast<std::uint64_t>(fine.den)) -
                        std::countr_zero(static_cast<std::uint64_t>(coarse.den));
      std::int64_t scaled = 0, sum = 0;
      if (!__builtin_mul_overflow(coarse.num, std::int64_t{1} << shift, &scaled) &&
          !__builtin_add_overflow(fine.num, scaled, &sum) && sum != INT64_MIN) {
        return ReducePowerOfTwo(sum, fine.den);
      }
    }
    return Sum(a, b);
  }
  friend constexpr Fraction operator-(const Fraction& a) {
    Fraction r;
    r.num = -a.num;
    r.den = a.den;
    return r;
  }
  friend constexpr Fraction operator-(const Fraction& a, const Fraction& b) { return a + (-b); }
  friend constexpr Fraction operator*(const Fraction& a, const Fraction& b) {
    if (a.num == 0 || b.num == 0) return Fraction{};
    const std::int64_t g1 = std::gcd(a.num, b.den);
    const std::int64_t g2 = std::gcd(b.num, a.den);
    return Reduce(static_cast<__int128>(a.num / g1) * (b.num / g2),
                  static_cast<__int128>(a.den / g2) * (b.den / g1));
  }
  // b must not be zero (a zero divisor gives zero).
  friend constexpr Fraction operator/(const Fraction& a, const Fraction& b) {
    if (b.num == 0) return Fraction{};
    Fraction inverse;
    inverse.num = b.num < 0 ? -b.den : b.den;
    inverse.den = b.num < 0 ? -b.num : b.num;
    return a * inverse;
  }
  Fraction& operator+=(const Fraction& b) { return *this = *this + b; }
  Fraction& operator-=(const Fraction& b) { return *this = *this - b; }

  static constexpr Fraction Make(std::int64_t n, std::int64_t d) {
    if (d == 0) return Fraction{};
    if (d < 0) return Reduce(-static_cast<__int128>(n), -static_cast<__int128>(d));
    return Reduce(n, d);
  }

 private:
  // n / d for d a power of two: common factors of two shifted out.
  static constexpr Fraction ReducePowerOfTwo(std::int64_t n, std::int64_t d) {
    Fraction r;
    if (n == 0) return r;
    const int shift = std::min(std::countr_zero(static_cast<std::uint64_t>(n)),
                               std::countr_zero(static_cast<std::uint64_t>(d)));
    r.num = n >> shift;
    r.den = d >> shift;
    return r;
  }
  // The same for values that fit 64 bits (n not INT64_MIN), the usual case.
  static constexpr Fraction Reduce64(std::int64_t n, std::int64_t d) {
    if ((d & (d - 1)) == 0) return ReducePowerOfTwo(n, d);
    Fraction r;
    if (n == 0) return r;
    const std::int64_t g = std::gcd(n, d);
    r.num = n / g;
    r.den = d / g;
    return r;
  }
  // a + b in every other case: in 128 bits, rounded to the grid when it does not fit 64.
  __attribute__((noinline)) static constexpr Fraction Sum(const Fraction& a, const Fraction& b) {
    if (a.den == b.den) return Reduce(static_cast<__int128>(a.num) + b.num, a.den);
    if (((a.den & (a.den - 1)) | (b.den & (b.den - 1))) == 0) {
      if (a.den > b.den) {
        const int shift = std::countr_zero(static_cast<std::uint64_t>(a.den / b.den));
        return Reduce(static_cast<__int128>(a.num) + (static_cast<__int128>(b.num) << shift), a.den);
      }
      const int shift = std::countr_zero(static_cast<std::uint64_t>(b.den / a.den));
      return Reduce((static_cast<__int128>(a.num) << shift) + b.num, b.den);
    }
    const std::int64_t g = std::gcd(a.den, b.den);
    const __int128 n = static_cast<__int128>(a.num) * (b.den / g) + static_cast<__int128>(b.num) * (a.den / g);
    return Reduce(n, static_cast<__int128>(a.den / g) * b.den);
  }
  static constexpr __int128 Abs(__int128 v) { return v < 0 ? -v : v; }
  static constexpr __int128 Gcd(__int128 a, __int128 b) {
    a = Abs(a);
    b = Abs(b);
    while (b != 0) {
      const __int128 t = a % b;
      a = b;
      b = t;
    }
    return a;
  }
  // n / d with d > 0, in lowest terms; rounded to the grid when it does not fit 64 bits.
  static constexpr Fraction Reduce(__int128 n, __int128 d) {
    constexpr __int128 kMax = INT64_MAX;
    if (n >= -kMax && n <= kMax && d <= kMax) return Reduce64(static_cast<std::int64_t>(n), static_cast<std::int64_t>(d));
    Fraction r;
    if (n == 0) return r;
    if (d <= kMax && (d & (d - 1)) == 0) {  // a power of two: shift out common factors of two
      const auto low = static_cast<std::uint64_t>(Abs(n) & 0xFFFFFFFFFFFFFFFFULL);
      int shift = low ? std::countr_zero(low) : 64;
      const int dShift = std::countr_zero(static_cast<std::uint64_t>(d));
      if (shift > dShift) shift = dShift;
      n >>= shift;
      d >>= shift;
    } else {
      const __int128 g = Gcd(n, d);
      n /= g;
      d /= g;
    }
    if (Abs(n) > kMax || d > kMax) {
      // n/d * grid to a whole number, saturated.
      const __int128 whole = n / d;
      __int128 scaled;
      if (Abs(whole) > kMax / kFractionGrid) {
        scaled = whole < 0 ? -kMax : kMax;
      } else {
        scaled = whole * kFractionGrid + (n % d) * kFractionGrid / d;
      }
      return Make(static_cast<std::int64_t>(scaled), kFractionGrid);
    }
    r.num = static_cast<std::int64_t>(n);
    r.den = static_cast<std::int64_t>(d);
    return r;
  }
};

}  // namespace tindral
