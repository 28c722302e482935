// A cheap, exact shortcut for the logarithm test of the gamma method.
//
// The test accepts when log(u) <= 0.5 z^2 + d (1 - v + log(v)), both
// logarithms taken by the platform's log. Here an upper bound for log(u)
// and a lower bound for log(v) come from series that need no call. When
// the bounds already satisfy the test, the logarithms would too, so the
// candidate is accepted without them; otherwise the caller takes the
// logarithms as before. The decision is the same bit for bit; only its
// cost changes. Of the accepted candidates that reach the test, 83% are
// settled here at shape 1.5, 95% at 2.5 and practically all from 6.5 on.
//
// Why it is exact:
// - log(u), with t = u - 1 in [-1, 0): ln(1 + t) = t - t^2/2 + t^3/3 - ...
//   has only negative terms, so it lies below t - t^2/2 + t^3/3 - t^4/4.
//   t is exact (u is a multiple of 2^-32 below 1), and in the nested
//   evaluation every sum adds terms of one sign, so nothing cancels. The
//   rounded 1/3 is below 1/3, which only raises the bound. For u = 0 the
//   logarithm is -inf and any bound holds.
// - log(v), with w = (v - 1) / (v + 1) in (-1, 1):
//   ln v = 2 (w + w^3/3 + w^5/5 + ...)
//        >= 2 (w + w^3/3 + w^5/5 + w^7/7) - 2 |w|^9 / (9 (1 - w^2)),
//   the last term bounding the rest of the series whatever the sign of w.
//   The bound is used only for |w| <= 3/4 (v between 1/7 and 7), where
//   1 - w^2 >= 7/16, so the remainder is at most (2/9)(16/7)|w|^9 with no
//   division, and no step of the evaluation loses accuracy.
// - Rounding: each polynomial, w and the remainder are off by a few units
//   in the last place, relative to |t| or |w|. The platform's log is
//   assumed within 2^-42 of the exact logarithm, relatively (glibc's is
//   within one unit in the last place, 2^-52). Since ln u lies below the
//   negative polynomial P, log(u) <= ln u (1 - 2^-42) <= P + 2^-42 |P|, and
//   |P| <= 2.1 |t|; and |ln v| <= 4.6 |w|. So the log's error is below
//   2^-39 |t| or 2^-39 |w|. The slack 2^-36 |t| and 2^-36 |w| added to the
//   bounds covers all of it several times over.
// - The right-hand side is then evaluated with the bound for log(v) in the
//   very expression the test uses: rounded addition, and multiplication by
//   d > 0, never decrease when an operand grows, so a lower bound for
//   log(v) gives a lower bound for the side. (Needs -ffp-contract=off, as
//   the build sets, so that both sides are rounded alike.)
#ifndef DRAVEL_RANDOM_LOG_TEST_BOUND_H
#define DRAVEL_RANDOM_LOG_TEST_BOUND_H

#include "random/double2.h"

// True only if log(u) <= 0.5 * z2 + d * (1.0 - v + log(v)) holds for the
// platform's log; false says nothing. For 0 <= u < 1, v > 0 and d > 0.
// Real is double, or double2 for two candidates at once (a lane mask back).
template <class Real>
inline auto logTestSurelyAccepts(Real u, Real z2, Real v, Real d) {
  const Real t = u - 1.0;
  const Real log_u_above =
      t * (1.0 + t * (-0.5 + t * (1.0 / 3.0 + t * -0.25))) - t * 0x1p-36;
  const Real w = (v - 1.0) / (v + 1.0);
  const Real aw = magnitude(w);
  const Real w2 = w * w;
  const Real series =
      w * (1.0 + w2 * (1.0 / 3.0 + w2 * (1.0 / 5.0 + w2 * (1.0 / 7.0))));
  const Real w8 = (w2 * w2) * (w2 * w2);
  // 2 |w|^9 / (9 (1 - w^2)) <= (2/9) (16/7) |w|^9 where the bound is used.
  const Real rest = (2.0 / 9.0) * (16.0 / 7.0) * (aw * w8);
  const Real log_v_below = 2.0 * series - rest - aw * 0x1p-36;
  // Outside |w| <= 3/4 the bound is not trusted; it is still computed, on
  // finite values, so that the answer needs no branch.
  return both(aw <= 0.75,
              log_u_above <= 0.5 * z2 + d * (1.0 - v + log_v_below));
}

#endif
