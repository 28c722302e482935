// A cheap, exact shortcut for the logarithm test of the gamma method.
//
// The test accepts when log(u) <= 0.5 z^2 + d (1 - v + log(v)), both
// logarithms taken by the platform's log, where v = b^3 is the cube (as
// the caller rounds it) of b = 1 + c z. Here an upper bound for log(u) and
// a lower bound for log(v) come from series that need no call. When the
// bounds already satisfy the test, the logarithms would too, so the
// candidate is accepted without them; otherwise the caller takes the
// logarithms. The decision is the same bit for bit; only its cost changes.
// The bounds settle most of the accepted candidates that reach the test,
// the more the larger the shape, and the same series with their
// remainders taken the other way settle most rejections too. settle_lanes
// asks for both, since most of the candidates that the squeeze leaves open
// in the lanes are ones the test rejects (docs/performance.md has the
// shares).
//
// Why it is exact:
// - log(u), with t = u - 1 in [-1, 0): ln(1 + t) = t - t^2/2 + t^3/3 - ...
//   has only negative terms, so it lies below t - t^2/2 + t^3/3 - t^4/4.
//   t is exact (u is a multiple of 2^-32 below 1), and in the nested
//   evaluation every sum adds terms of one sign, so nothing cancels. The
//   rounded 1/3 is below 1/3, which only raises the bound. For u = 0 the
//   logarithm is -inf and any bound holds.
// - log(v) through ln b. Where b is below 1/2, b' = 2 b, or 4 b below
//   1/4 (exact scalings), and
//   ln b = ln b' - k ln 2 with k = 1 or 2; else b' = b and k = 0. With
//   w = (b' - 1) / (b' + 1):
//   ln b' = 2 (w + w^3/3 + w^5/5 + ...)
//         >= 2 (w + w^3/3 + w^5/5) - 2 |w|^7 / (7 (1 - w^2)),
//   the last term bounding the rest of the series whatever the sign of w.
//   The bound is used only for |w| <= 1/3 (b' between 1/2 and 2: b
//   between 1/8 and 2, v between 1/512 and 8), where 1 - w^2 >= 8/9, so
//   the remainder is at most (2/7)(9/8)|w|^7 with no division. There
//   b' - 1 is exact, and every sum of the series adds terms of one sign.
//   k ln 2 is taken with ln 2 rounded up, so it is subtracted in full; for
//   k > 0, b' < 1, so the series is negative and that subtraction adds a
//   term of the same sign.
// - The cube: v = b^3 (1 + e1)(1 + e2) with |e1|, |e2| <= 2^-53, so
//   ln v >= 3 ln b - 2^-51.
// - Rounding: w, the series and the remainder are off by a few units in
//   the last place, relative to |w|; 3 (2 series - remainder) by less than
//   2^-46 |w|. The platform's log is assumed within 2^-42 of the exact
//   logarithm, relatively (glibc's is within one unit in the last place,
//   2^-52). Since ln u lies below the negative polynomial P,
//   log(u) <= ln u (1 - 2^-42) <= P + 2^-42 |P|, and |P| <= 2.1 |t|; and
//   |ln v| <= 3 |ln b| + 2^-51 <= 6.75 |w| + 2.08 k + 2^-51. So the log's
//   error is below 2^-39 |t|, or 2^-39 (|w| + k) + 2^-93, and the
//   rounding of the k ln 2 term below 2^-50 k. The slack 2^-36 |t| added
//   to the one bound, and 2^-36 (|w| + k) + 2^-49 taken from the other,
//   covers all of it several times over.
// - The right-hand side is then evaluated with the bound for log(v) in the
//   very expression the test uses: rounded addition, and multiplication by
//   d > 0, never decrease when an operand grows, so a lower bound for
//   log(v) gives a lower bound for the side. (Needs -ffp-contract=off, as
//   the build sets, so that both sides are rounded alike.)
// - The bound for log(v) starts from b, not from v: the cube is then off
//   the path that every gamma draw waits on, and the series in w, three
//   times smaller than the same series in v, needs fewer terms.
#ifndef DRAVEL_RANDOM_LOG_TEST_BOUND_H
#define DRAVEL_RANDOM_LOG_TEST_BOUND_H

#include "random/lanes.h"

// ln 2 rounded up and down: 0x1.62e42fefa39efp-1 is the nearest double,
// and below.
const double LN2_ABOVE = 0x1.62e42fefa39f0p-1;
const double LN2_BELOW = 0x1.62e42fefa39efp-1;

// What the bounds say of the logarithm test: each verdict true only if the
// test surely goes that way; neither says nothing. A lane mask each for
// double4.
template <class Mask>
struct LogTestBounds {
  Mask surely_accepts;
  Mask surely_rejects;
};

// The bounds for log(u) <= 0.5 * z2 + d * (1.0 - v + log(v)) with the
// platform's log, v being the caller's b * b * b. For 0 <= u < 1, b > 0 and
// d > 0. Real is double, or double4 for four candidates at once. b is
// bounded from 1/8 on, not only from 1/2, at the cost of a few more
// operations, which pay where b falls below 1/2 often: at small shapes,
// where c is large.
//
// The rejection mirrors the acceptance, each bound turned the other way:
// - log(u) from below, for u from 1/2 on: with s = -t in (0, 1/2], the
//   terms after t^4 sum to -(s^5/5 + s^6/6 + ...) >= -s^5 / (5 (1 - s))
//   >= -(2/5) s^5, so ln u >= t - t^2/2 + t^3/3 - t^4/4 + (2/5) t^5.
//   Nested, every sum again adds terms of one sign; |ln u| <= 1.39 s
//   there, so the log's error and the rounding are below 2^-41 s, and the
//   slack 2^-36 s taken from the bound covers them.
// - log(v) from above: ln b' <= 2 (w + w^3/3 + w^5/5) + (2/7)(9/8)|w|^7
//   for |w| <= 1/3, k ln 2 taken with ln 2 rounded down, so that less is
//   subtracted, and ln v <= 3 ln b + 2^-51; the errors are those of the
//   lower bound, and the same slack is added instead of taken.
// - The right-hand side, formed by the test's own expression from the
//   upper bound, is then at least the test's.
// Rejection is claimed only from u = 1/2 on and for |w| <= 1/3.
template <class Real>
DRAVEL_ALWAYS_INLINE auto log_test_bounds(Real u, Real z2, Real b, Real v,
                                          Real d)
    -> LogTestBounds<decltype(u < u)> {
  const Real t = u - 1.0;
  const Real log_u_above =
      t * (1.0 + t * (-0.5 + t * (1.0 / 3.0 + t * -0.25))) - t * 0x1p-36;
  const Real log_u_below =
      t * (1.0 + t * (-0.5 + t * (1.0 / 3.0 + t * (-0.25 + t * 0.4)))) +
      t * 0x1p-36;
  // b' = 2^k b, and k.
  const auto below_half = b < 0.5;
  const auto below_quarter = b < 0.25;
  const Real doubled = choose(below_half, b + b, b);
  const Real scaled = choose(below_quarter, doubled + doubled, doubled);
  const Real one = Real() + 1.0;
  const Real k =
      choose(below_half, one, Real()) + choose(below_quarter, one, Real());
  const Real w = (scaled - 1.0) / (scaled + 1.0);
  const Real aw = magnitude(w);
  const Real w2 = w * w;
  const Real w4 = w2 * w2;
  const Real series = w * ((1.0 + w2 * (1.0 / 3.0)) + w4 * (1.0 / 5.0));
  // 2 |w|^7 / (7 (1 - w^2)) <= (2/7) (9/8) |w|^7 where the bound is used.
  const Real rest = (2.0 / 7.0) * (9.0 / 8.0) * (aw * (w2 * w4));
  const Real log_v_below = 3.0 * ((2.0 * series - rest) - k * LN2_ABOVE) -
                           (aw + k) * 0x1p-36 - 0x1p-49;
  const Real log_v_above = 3.0 * ((2.0 * series + rest) - k * LN2_BELOW) +
                           (aw + k) * 0x1p-36 + 0x1p-49;
  // Outside |w| <= 1/3 the bounds are not trusted; they are still
  // computed, on finite values, so that the answer needs no branch.
  const auto trusted = aw <= 1.0 / 3.0;
  LogTestBounds<decltype(u < u)> bounds;
  bounds.surely_accepts =
      both(trusted, log_u_above <= 0.5 * z2 + d * (1.0 - v + log_v_below));
  bounds.surely_rejects =
      both(both(trusted, u >= 0.5),
           log_u_below > 0.5 * z2 + d * (1.0 - v + log_v_above));
  return bounds;
}

// True only if the logarithm test surely accepts; false says nothing.
template <class Real>
DRAVEL_ALWAYS_INLINE auto log_test_surely_accepts(Real u, Real z2, Real b,
                                                  Real v, Real d) {
  return log_test_bounds(u, z2, b, v, d).surely_accepts;
}

#endif
