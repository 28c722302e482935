// Bounds that settle Leva's exact test, !(v * v > -4.0 * u * u * log(u))
// with the platform's log, without the logarithm, both ways. The test
// takes log(u) for nearly every candidate that the block's judgement
// leaves open, and there a bound on ln u within a few parts in 10^6
// nearly always decides; the logarithm is left to the few candidates whose
// v * v lies that close to the test's right-hand side.
//
// Why the verdicts are exact:
// - The reduction. u is a multiple of 2^-32 in (0, 1), so a normal double;
//   its high word h holds the exponent E and the top 20 bits F of the
//   fraction. Adding 2^20 - SPLIT to h carries into the exponent exactly
//   when F >= SPLIT; so k = (h + 2^20 - SPLIT) / 2^20 - 1023 and the word
//   ((h + 2^20 - SPLIT) mod 2^20) + HALF_HIGH, HALF_HIGH being the high
//   word of (1 + SPLIT 2^-20) / 2, with u's low word, make m with
//   u = 2^k m exactly: for F < SPLIT the word is 1023 2^20 + F, m = 1.F in
//   [1, 1 + SPLIT 2^-20) and k = E - 1023; for F >= SPLIT it is
//   1022 2^20 + F, m = 1.F / 2 in [(1 + SPLIT 2^-20) / 2, 1) and
//   k = E - 1022. SPLIT = 0x6a09e puts both ends within 2^-20 of sqrt(2)
//   and 1 / sqrt(2). So ln u = k ln 2 + ln m, k <= 0.
// - ln m. m - 1 is exact (m lies in [1/2, 2]). With s = (m - 1) / (m + 1),
//   ln m = 2 (s + s^3/3 + s^5/5 + ...), and past the s^5 term the series
//   is at most 2 |s|^7 / (7 (1 - s^2)) <= RHO_SERIES |s|, since
//   |s| <= S_MOST (checked below), whatever the sign of s.
// - Rounding, ε = 2^-53 a rounding's relative error. s is off by at most
//   2.01 ε |s| (m + 1 and the quotient rounded); the series' derivative is
//   below 2.07, so the series at the computed s is off by 4.2 ε |s|, and its
//   evaluation, every sum adding terms of one sign, by at most 8 ε of its
//   value (the rounded 2/3 and 2/5 included), below 2.08 |s|. k is exact;
//   k ln 2 with ln 2 rounded, and its product, are off by at most 1.2 ε |k|;
//   their sum L by ε of |ln u| <= 2.08 |s| + 0.7 |k|. So |L - ln u| <=
//   RHO_SERIES |s| + 25 ε |s| + 2 ε |k|.
// - The platform's log is assumed within 2^-42 of ln u, relatively (glibc's
//   is within one unit in the last place, 2^-52): off by at most
//   2^-42 (2.08 |s| + 0.7 |k|). So log(u) lies within
//   RHO_SERIES |s| + 2^-40 (|s| + |k|) of L.
// - The band, RHO |s| + SLACK |k| with RHO = RHO_SERIES + SLACK and
//   SLACK = 2^-36, rounded twice and then added to L or taken from it, each
//   once more rounded (at most 2^-51 (|s| + |k|)), still holds more than
//   that: L + band >= log(u) >= L - band, as rounded.
// - The verdicts are then taken by the test's own expression, with
//   c = -4.0 * u * u rounded as the test rounds it: c <= 0, so c x falls as
//   x grows, and a rounded product never rises when the exact one falls. So
//   c (L + band), rounded, is at most the test's right-hand side and
//   c (L - band), rounded, at least: v * v at most the first is surely
//   accepted, v * v above the second surely rejected. (Needs
//   -ffp-contract=off, as the build sets, so that both are rounded alike.)
// - u = 0 has no logarithm: its word makes k = -1023 and m = 1, finite
//   bounds and a verdict that means nothing, which the caller drops with
//   the candidate (accepts_open).
#ifndef DRAVEL_RANDOM_LEVA_LOG_BOUND_H
#define DRAVEL_RANDOM_LEVA_LOG_BOUND_H

#include <cstdint>
#include <cstring>

#include "random/compiler.h"
#include "random/lanes.h"

namespace leva {

// The reduction's split of F, and the high word of (1 + SPLIT 2^-20) / 2.
constexpr std::uint32_t SPLIT = 0x6a09e;
constexpr std::uint32_t HALF_HIGH = (1022u << 20) + SPLIT;
// |s| at the ends of m's range, and the bound taken for it.
constexpr double M_LEAST = (1 + SPLIT * 0x1p-20) / 2;
constexpr double M_MOST = 1 + SPLIT * 0x1p-20;
constexpr double S_MOST = 0.17158;
static_assert((1 - M_LEAST) / (1 + M_LEAST) < S_MOST * (1 - 0x1p-40) &&
                  (M_MOST - 1) / (M_MOST + 1) < S_MOST * (1 - 0x1p-40),
              "|s| stays below S_MOST, computed s included");
// 2 S_MOST^6 / (7 (1 - S_MOST^2)), rounded up; the slack; and their sum.
constexpr double S_MOST_SQUARED = S_MOST * S_MOST;
constexpr double RHO_SERIES = 7.6e-6;
static_assert(2 * S_MOST_SQUARED * S_MOST_SQUARED * S_MOST_SQUARED /
                      (7 * (1 - S_MOST_SQUARED)) <
                  RHO_SERIES * (1 - 0x1p-40),
              "the remainder's factor is an upper bound");
constexpr double SLACK = 0x1p-36;
constexpr double RHO = RHO_SERIES + SLACK;
// ln 2, the nearest double.
constexpr double LN2 = 0x1.62e42fefa39efp-1;

// The bits of a double, or of each lane of a double4 or double2, and
// back.
inline std::uint64_t bits_of(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}
inline double real_of(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}
#if DRAVEL_LANES
typedef std::uint64_t bits4 __attribute__((vector_size(32)));
typedef std::uint64_t bits2 __attribute__((vector_size(16)));
inline bits4 bits_of(double4 x) { return (bits4)x; }
inline double4 real_of(bits4 bits) { return (double4)bits; }
inline bits2 bits_of(double2 x) { return (bits2)x; }
inline double2 real_of(bits2 bits) { return (double2)bits; }
#endif

// What the bounds say of the exact test: each true only if the test
// surely goes that way; neither says nothing. A lane mask each for
// double4 or double2.
template <class Mask>
struct ExactTestBounds {
  Mask surely_accepts;
  Mask surely_rejects;
};

// The bounds on exact_test_accepts(u, v) (leva.h) for u a multiple of
// 2^-32 in [0, 1). Real is double, or double4 or double2 for four or two
// candidates at once.
// k is had as a double without a conversion: the exponent field e of the
// carried word, put under the bits of 2^52, is the double 2^52 + e, and
// less 2^52 + 1023 it is e - 1023 exactly.
template <class Real>
DRAVEL_ALWAYS_INLINE auto exact_test_bounds(Real u, Real v)
    -> ExactTestBounds<decltype(u < u)> {
  const auto carried =
      bits_of(u) + (static_cast<std::uint64_t>((1u << 20) - SPLIT) << 32);
  const Real k =
      real_of((carried >> 52) | 0x4330000000000000ull) - (0x1p52 + 1023.0);
  const Real m = real_of((carried & 0x000fffffffffffffull) +
                         (static_cast<std::uint64_t>(HALF_HIGH) << 32));
  const Real s = (m - 1.0) / (m + 1.0);
  const Real s2 = s * s;
  const Real series = s * (2.0 + s2 * (2.0 / 3.0 + s2 * (2.0 / 5.0)));
  const Real log_u_near = series + k * LN2;
  const Real band = RHO * magnitude(s) - k * SLACK;
  const Real c = -4.0 * u * u;
  const Real vv = v * v;
  ExactTestBounds<decltype(u < u)> bounds;
  // Neither side is a NaN, so <= is !(>), the test's own comparison.
  bounds.surely_accepts = vv <= c * (log_u_near + band);
  bounds.surely_rejects = vv > c * (log_u_near - band);
  return bounds;
}

}  // namespace leva

#endif
