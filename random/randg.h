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
// skip the check and form both shapes of a beta draw side by side.
struct GammaShape {
  double a;      // the shape asked for; the boost's exponent is 1 / a
  double d;      // working shape - 1/3
  double c;      // 1 / sqrt(9 d)
  bool boosted;  // a < 1: drawn at a + 1, then boosted
};

// w^(1/a), the shape boost's factor, by the library's pow. Out of line on
// purpose: were the exponent visible to the compiler as the constant 2.0
// (shape 0.5 written as a literal), GCC would form w * w instead, which
// differs from pow(w, 2.0) for about 1.35% of the uniforms w, and the
// draws would depend on how the shape was written.
double boostPower(double w, double a);

// For a > 0 only.
inline GammaShape gammaShape(double a) {
  GammaShape g;
  g.a = a;
  g.boosted = a < 1.0;
  const double shape = g.boosted ? a + 1.0 : a;
  g.d = shape - 1.0 / 3.0;
  g.c = 1.0 / std::sqrt(9.0 * g.d);
  return g;
}

// One gamma draw for a prepared shape; randg(a) is randgShaped(gammaShape(a)).
inline double randgShaped(const GammaShape& g) {
  const double d = g.d;
  const double c = g.c;
  for (;;) {
    double z, v;
    do {
      z = randn();
      v = 1.0 + c * z;
    } while (v <= 0.0);
    v = v * v * v;
    const double u = realRand();
    const double z2 = z * z;
    // The squeeze constant is 0.331, ten times the paper's 0.0331: it
    // accepts less, so about 30% of candidates go on to the logarithm
    // test, and most of those are settled by bounds without a logarithm.
    // u = 0 gives log(u) = -inf, which accepts; never a NaN.
    if (u <= 1.0 - 0.331 * z2 * z2 || logTestSurelyAccepts(u, z2, v, d) ||
        std::log(u) <= 0.5 * z2 + d * (1.0 - v + std::log(v))) {
      if (!g.boosted) return d * v;
      double w;
      do w = realRand(); while (w == 0.0);
      return boostPower(w, g.a) * d * v;
    }
  }
}

// Gamma with shape a and scale 1; NaN, drawing nothing, unless a > 0.
inline double randg(double a) {
  // !(a > 0) also catches NaN.
  if (!(a > 0.0)) return NAN;
  return randgShaped(gammaShape(a));
}

#endif
