// The gamma draw of randg (randg.h) with quick tests before its
// logarithms: a squeeze fitted to the shape, and exact bounds on the
// logarithm test (log_test_bound.h). They accept only what the logarithm
// test accepts, so randg_quick(gamma_shape(a)) equals randg(a), draw for
// draw and position for position, and takes a logarithm only for the few
// candidates that the quick tests leave open.
#ifndef DRAVEL_RANDOM_RANDG_QUICK_H
#define DRAVEL_RANDOM_RANDG_QUICK_H

#include "random/lanes.h"
#include "random/log_test_bound.h"
#include "random/randg.h"
#include "random/randn_judged.h"

// Whether the candidate is accepted without a logarithm: by the method's
// squeeze, or by the bounds. For one candidate, or (double4) four side by
// side. Both are evaluated and combined without a branch: the squeeze
// alone would miss for 30% of candidates, unpredictably.
template <class Real>
DRAVEL_ALWAYS_INLINE auto quick_accept(Real u, Real z2, Real b, Real v,
                                       Real d) {
  return either(method_squeeze(u, z2),
                log_test_surely_accepts(u, z2, b, v, d));
}

// The paper's own squeeze, u <= 1 - 0.0331 z^4 (the wide one): it accepts
// only what the logarithm test accepts wherever c lies from
// WIDE_SQUEEZE_C_LOW to WIDE_SQUEEZE_C_HIGH (every working shape from 1.5
// to about 1.9e9), and it accepts nine candidates in ten where the
// method's squeeze accepts seven, so where it holds the bounds need not be
// computed.
//
// Why it is exact. With y = c z and d c^2 = 1/9, the margin
//   m = 0.5 z^2 + d (1 - (1 + y)^3 + 3 ln(1 + y)) - ln(1 - 0.0331 z^4)
// is at least 0.0228 z^4 wherever 1 + y > 0 and 0.0331 z^4 < 1, for every
// c up to 0.31: near z = 0 it is (0.0331 - c^2 / 12) z^4 + O(z^5), and the
// least of m / z^4, 0.0228, lies near z = -1.21 for c = 0.31 (checked on a
// grid in long double by log_test_bound_test). The computed test differs
// from the exact one by rounding: c, d, b and v carry relative errors of a
// few 2^-53, and the platform's log is assumed within 2^-42 relatively, as
// for the bounds; d times the error of log(v), with |ln v| about 3 c |z|,
// is the largest term, below K |z| with K = 2^-42 / (3 c), 9.9e-9 at
// c = 2^-17. Where |z| >= (2 K / 0.0228)^(1/3), 0.0228 z^4 covers twice
// that. Below, |z| < 0.0096, the right side is above -K |z| - c^2 z^4 / 6,
// above -1.0e-10 for every c in the range, and log(u) <= log(1 - 2^-32)
// < -2.3e-10 for every uniform: the logarithm test accepts every u there.
// The squeeze's own rounding moves ln(1 - 0.0331 z^4) by less than 2^-50
// until 1 - 0.0331 z^4 is tiny, where its logarithm lies far below the
// right side.
const double WIDE_SQUEEZE_C_LOW = 0x1p-17;
const double WIDE_SQUEEZE_C_HIGH = 0.31;
template <class Real>
inline auto wide_squeeze_is_exact(Real c) {
  return both(c >= WIDE_SQUEEZE_C_LOW, c <= WIDE_SQUEEZE_C_HIGH);
}
// u <= 1 - k z^4 for the k of fitted_squeeze_k, of one candidate or lane
// by lane.
template <class Real>
DRAVEL_ALWAYS_INLINE auto fitted_squeeze(Real u, Real z2, Real k) {
  return u <= 1.0 - k * z2 * z2;
}

// A squeeze fitted to the shape, u <= 1 - k z^4 with k = c^2 / 12 + 2^-20
// for z >= 0 and c^2 / 6 + 2^-20 for z < 0, for c from TIGHT_SQUEEZE_C_LOW
// to WIDE_SQUEEZE_C_HIGH (working shapes from 1.5 to about 7.4e6). The
// paper's constant serves the worst shape; at shape 1.5 this one leaves
// the bounds a third as many candidates, and for shapes in the hundreds
// almost none (about 3 c^2 / 8 of them, where the paper's leaves 1 in
// 10).
//
// Why it is exact. With y = c z and d c^2 = 1/9 the right side of the
// logarithm test is exactly 3 d (ln(1 + y) - y + y^2/2 - y^3/3), and the
// series in brackets is -y^4/4 + y^5/5 - ...: at least -y^4/4 for y >= 0
// (the series plus y^4/4 is 0 at y = 0 and has the derivative
// y^4 / (1 + y) >= 0), so the side is at least -c^2 z^4 / 12 there; and
// at least -y^4/4 - |y| y^4 / 2.5 for -1/2 <= y < 0, where every term is
// negative. With -ln(1 - k z^4) >= k z^4, the margin of the squeeze over
// the test is at least 2^-20 z^4 for z >= 0 and (c^2 / 60 + 2^-20) z^4
// for -1/2 <= y < 0. Below y = -1/2 the squeeze accepts nothing for
// c < 0.102 (k z^4 > 1), and for c up to 0.31 the margin stays above
// (0.0143 c^2 + 2^-20) z^4 (least near z = -2.32 at c = 0.31; checked on
// a grid in long double by log_test_bound_test).
// The rounding is that of the wide squeeze: with K = 2^-42 / (3 c), and
// twice it to cover d times the errors of v and b besides the log's, the
// computed side is within 2 K |z| + 2^-47 z^2 of the exact one (the second
// term the roundings of z^2, of 9 d c^2 about 1, and of the final sums),
// and the squeeze's own rounding moves 1 - k z^4 by at most 2^-53 beyond a
// relative 2^-50 of k z^4. Where the margin covers all that, the squeeze
// is exact; where it does not, |z| is so small that the side lies above
// -2^-32 (1 - 2^-42), above log(1 - 2^-32), and the test accepts every
// uniform. The two ranges of |z| overlap for every c of the range, on
// either side of 0; the narrowest is z >= 0, whose margin is 2^-20 z^4
// alone: the first holds from z = 0.11 on at c = 2^-13 (0.008 at c =
// 0.31), and the second up to 0.18 (0.013). log_test_bound_test also
// finds the largest uniform accepted and holds it to the logarithm test,
// across the range.
const double TIGHT_SQUEEZE_C_LOW = 0x1p-13;
template <class Real>
inline auto tight_squeeze_is_exact(Real c) {
  return both(c >= TIGHT_SQUEEZE_C_LOW, c <= WIDE_SQUEEZE_C_HIGH);
}

// The squeeze's k for a candidate's z: the tight one where the shape's c
// has it (`tight`, from tight_squeeze_is_exact), else the paper's 0.0331.
// Of one candidate or lane by lane.
template <class Real, class Mask>
DRAVEL_ALWAYS_INLINE Real fitted_squeeze_k(Real c, Real z, Mask tight) {
  const Real zero = Real{};
  const Real share = choose(z >= zero, zero + 1.0 / 12.0, zero + 1.0 / 6.0);
  return choose(tight, c * c * share + 0x1p-20, zero + 0.0331);
}

// fitted_squeeze(u, z * z, k) for a z that is the quotient n / u1 of a
// numerator and a positive divisor, decided from n and u1 without the
// division: (1 - u) u1^4 >= k n^4 (1 + 2^-48). Sufficient, not equal: every
// candidate it accepts is one that the squeeze of the computed z accepts,
// so where it is used the quotient is off the path to the verdict, and a
// candidate it leaves open is settled by the tests that follow the squeeze.
// For k, fitted_squeeze_k may be given n for z: it takes z only through
// its sign, which is n's.
//
// Why it accepts only what the squeeze accepts. Let e = 2^-53, A the exact
// (n / u1)^4 of the doubles n and u1, and K the squeeze's computed
// (k * z2) * z2 from z = n / u1 and z2 = z * z. 1 - u is exact (u is a
// multiple of 2^-32 in [0, 1)). Nothing underflows or overflows: u1 >=
// 2^-32, and n is 0 or about 1.7156 * 2^-32 or more in magnitude (Leva's
// v_scale times a multiple of 2^-32, below 1 in magnitude), so that |n| <=
// |z| < 2^32 and every product is normal; where n = 0 every term is 0 and
// both tests accept. So each rounding is relative:
// - K <= k A (1 + e)^8 (z2 is at most A^(1/2) (1 + e)^3, z's rounding
//   twice and its own; K has it twice, and two roundings of its own);
// - the right side here is at least k n^4 (1 + 2^-48) (1 - e)^5, and
//   (1 - u) u1^4 as computed at most (1 - u) u1^4 (1 + e)^4.
// So where this test accepts, 1 - u >= K (1 + 2^-48) (1 - e)^5 / (1 + e)^12
// >= K, since 2^-48 = 32 e covers the 17 e. Then u <= 1 - K, and u, a
// double, is at most the largest double not above 1 - K, so at most the
// rounded 1 - K: the squeeze accepts u.
// The squeeze of a lane where the wide squeeze is exact also implies
// b = 1 + c z > 0: it accepts some u >= 0 only where K <= 1, so k A <=
// (1 - e)^-8, and for c <= WIDE_SQUEEZE_C_HIGH and z < 0, with k at least
// 0.0331 or c^2 / 6 (1 - 4 e), (c |z|)^4 <= (c^4 / k) (1 + 14 e) < 0.58:
// c |z| < 0.88, and b as computed is above 0.1.
const double UNDIVIDED_SQUEEZE_MARGIN = 1.0 + 0x1p-48;
template <class Real>
DRAVEL_ALWAYS_INLINE auto fitted_squeeze_undivided(Real u, Real u1, Real n,
                                                   Real k) {
  const Real n2 = n * n;
  const Real u1_2 = u1 * u1;
  return (1.0 - u) * (u1_2 * u1_2) >=
         k * (n2 * n2 * UNDIVIDED_SQUEEZE_MARGIN);
}

// randg for a prepared shape, its quick tests first: the fitted squeeze
// where it is exact for c (it accepts at least 9 candidates in 10 and
// spares them the bounds and their division), then the method's squeeze
// or the bounds, then the logarithms. Its loop carries nothing from one
// candidate to the next, so a draw whose first candidate was rejected goes
// on as randg_quick from where that candidate left the stream.
inline double randg_quick(const GammaShape& g) {
  const double d = g.d;
  const double c = g.c;
  for (;;) {
    double z, b;
    do {
      z = randn_judged();
      b = 1.0 + c * z;
    } while (b <= 0.0);
    const double v = b * b * b;
    const double u = realRand();
    const double z2 = z * z;
    if ((wide_squeeze_is_exact(c) &&
         fitted_squeeze(u, z2, fitted_squeeze_k(c, z,
                                                tight_squeeze_is_exact(c)))) ||
        quick_accept(u, z2, b, v, d) || log_test_accepts(u, z2, v, d))
      return accepted_gamma(g, v);
  }
}

#endif
