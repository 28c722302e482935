// Gamma(a, 1) by G. Marsaglia and W. W. Tsang, "A simple method for
// generating gamma variables", ACM TOMS 26(3), 2000; shapes below 1 are
// drawn at a + 1 and boosted by w^(1/a), as that paper suggests.
//
// randg is the method's steps as they stand, one candidate at a time over
// randn and realRand. randg_quick (randg_quick.h) draws the same gammas
// from the same uniforms with fewer logarithms.
#ifndef DRAVEL_RANDOM_RANDG_H
#define DRAVEL_RANDOM_RANDG_H

#include <cmath>

#include "random/lanes.h"
#include "random/mt19937.h"
#include "random/randn.h"

// What a gamma draw needs of its shape, worked out before any uniform is
// drawn. Splitting it off lets a caller that knows its shapes are valid
// skip the check, and keep the constants of many draws of one shape.
struct GammaShape {
  double a;      // the shape asked for; the boost's exponent is 1 / a
  double d;      // working shape - 1/3
  double c;      // 1 / sqrt(9 d)
  bool boosted;  // a < 1: drawn at a + 1, then boosted
};

// w^exponent by the library's pow. Out of line, so that the compiler never
// sees the exponent of a shape written as a literal and rewrites pow its
// own way: the draws must not depend on how a shape was written.
double library_power(double w, double exponent);

// Whether shape a's boost is a square: its exponent 1 / a is 2, as for
// shape 0.5. Of one shape, or lane by lane.
template <class Real>
inline auto boost_is_square(Real a) {
  return 1.0 / a == 2.0;
}

// w^(1/a), the shape boost's factor. For exponent 2 it is the correctly
// rounded square w * w on every platform, where pow may break the tie of
// an exact half its own way (glibc's does, for some uniforms); and the
// square costs a fraction of the call.
inline double boost_power(double w, double a) {
  if (boost_is_square(a)) return w * w;
  return library_power(w, 1.0 / a);
}

// The working shape: shapes below 1 are drawn at a + 1, then boosted.
// a + 0.0 is a for a > 0, so the working shape is a sum with 1 or 0,
// which the compiler forms without a branch on the shape. Of one shape, or
// lane by lane (the constants of many arms at once, beta_arms).
template <class Real>
inline auto is_boosted(Real a) {
  return a < 1.0;
}
template <class Real>
inline Real working_shape(Real a) {
  const Real zero = Real{};
  return a + choose(is_boosted(a), zero + 1.0, zero);
}
// d = working shape - 1/3, and c = 1 / sqrt(9 d).
template <class Real>
inline Real shape_d(Real a) {
  return working_shape(a) - 1.0 / 3.0;
}
template <class Real>
inline Real shape_c(Real d) {
  return 1.0 / square_root(9.0 * d);
}

// gamma_shape(a) for a caller that kept d and c from an earlier one.
inline GammaShape gamma_shape_kept(double a, double d, double c) {
  GammaShape g;
  g.a = a;
  g.boosted = is_boosted(a);
  g.d = d;
  g.c = c;
  return g;
}

// For a > 0 only.
inline GammaShape gamma_shape(double a) {
  const double d = shape_d(a);
  return gamma_shape_kept(a, d, shape_c(d));
}

// The method's squeeze, u <= 1 - 0.331 z^4 (0.331, ten times the paper's
// 0.0331): of one candidate or lane by lane.
template <class Real>
DRAVEL_ALWAYS_INLINE auto method_squeeze(Real u, Real z2) {
  return u <= 1.0 - 0.331 * z2 * z2;
}

// The logarithm test, with the platform's logarithms, for a candidate
// that the squeeze leaves open.
inline bool log_test_accepts(double u, double z2, double v, double d) {
  // u = 0 gives log(u) = -inf, which accepts; never a NaN.
  return std::log(u) <= 0.5 * z2 + d * (1.0 - v + std::log(v));
}

// The gamma of an accepted candidate with cube v: d v, boosted if the
// shape is, by a boost uniform drawn from the stream (0 is skipped).
inline double accepted_gamma(const GammaShape& g, double v) {
  if (!g.boosted) return g.d * v;
  double w;
  do w = realRand(); while (w == 0.0);
  return boost_power(w, g.a) * g.d * v;
}

// Gamma with shape a and scale 1; NaN, drawing nothing, unless a > 0.
inline double randg(double a) {
  // !(a > 0) also catches NaN.
  if (!(a > 0.0)) return NAN;
  const GammaShape g = gamma_shape(a);
  for (;;) {
    // A normal whose 1 + c z is not positive is dropped, with no uniform.
    double z, b;
    do {
      z = randn();
      b = 1.0 + g.c * z;
    } while (b <= 0.0);
    const double v = b * b * b;
    const double u = realRand();
    const double z2 = z * z;
    if (method_squeeze(u, z2) || log_test_accepts(u, z2, v, g.d))
      return accepted_gamma(g, v);
  }
}

#endif
