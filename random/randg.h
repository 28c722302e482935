// Gamma(a, 1) by G. Marsaglia and W. W. Tsang, "A simple method for
// generating gamma variables", ACM TOMS 26(3), 2000; shapes below 1 are
// drawn at a + 1 and boosted by w^(1/a), as that paper suggests.
#ifndef DRAVEL_RANDOM_RANDG_H
#define DRAVEL_RANDOM_RANDG_H

#include <cmath>

#include "random/log_test_bound.h"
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

// w^(1/a), the shape boost's factor: the square w * w for exponent 2
// (shape 0.5), else the library's pow. Out of line, so that the compiler
// never sees the exponent of a shape written as a literal and rewrites pow
// its own way: the draws must not depend on how a shape was written.
double boost_power(double w, double a);

// The working shape: shapes below 1 are drawn at a + 1, then boosted.
// a + 0.0 is a for a > 0, so the working shape is a sum with 1 or 0,
// which the compiler forms without a branch on the shape.
inline bool is_boosted(double a) { return a < 1.0; }
inline double working_shape(double a) {
  return a + (is_boosted(a) ? 1.0 : 0.0);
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
  const double d = working_shape(a) - 1.0 / 3.0;
  return gamma_shape_kept(a, d, 1.0 / std::sqrt(9.0 * d));
}

// Whether the candidate is accepted without a logarithm: by the squeeze,
// or by the bounds. For one candidate, or (double4) four side by side.
//
// The squeeze constant is 0.331, ten times the paper's 0.0331: it accepts
// less, so about 30% of candidates go on to the logarithm test, and most of
// those are settled by bounds without a logarithm. Both quick tests are
// evaluated and combined without a branch: the squeeze alone would miss
// for 30% of candidates, unpredictably.
template <class Real>
inline auto quick_accept(Real u, Real z2, Real b, Real v, Real d) {
  return either(u <= 1.0 - 0.331 * z2 * z2,
                log_test_surely_accepts(u, z2, b, v, d));
}

// One gamma draw for a prepared shape, the plain way: randg(a) is
// randg_shaped(gamma_shape(a)).
inline double randg_shaped(const GammaShape& g) {
  const double d = g.d;
  const double c = g.c;
  for (;;) {
    double z, b;
    do {
      z = randn();
      b = 1.0 + c * z;
    } while (b <= 0.0);
    const double v = b * b * b;
    const double u = realRand();
    const double z2 = z * z;
    // u = 0 gives log(u) = -inf, which accepts; never a NaN.
    if (quick_accept(u, z2, b, v, d) ||
        std::log(u) <= 0.5 * z2 + d * (1.0 - v + std::log(v))) {
      if (!g.boosted) return d * v;
      double w;
      do w = realRand(); while (w == 0.0);
      return boost_power(w, g.a) * d * v;
    }
  }
}

// Gamma with shape a and scale 1; NaN, drawing nothing, unless a > 0.
inline double randg(double a) {
  // !(a > 0) also catches NaN.
  if (!(a > 0.0)) return NAN;
  return randg_shaped(gamma_shape(a));
}

#endif
