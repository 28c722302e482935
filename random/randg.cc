// Gamma(a, 1) by G. Marsaglia and W. W. Tsang, "A simple method for
// generating gamma variables", ACM TOMS 26(3), 2000; shapes below 1 are
// drawn at a + 1 and boosted by w^(1/a), as that paper suggests.
#include <cmath>

#include "random/mt19937.h"
#include "random/variates.h"

double randg(double a) {
  // !(a > 0) also catches NaN.
  if (!(a > 0.0)) return NAN;
  const double shape = a < 1.0 ? a + 1.0 : a;
  const double d = shape - 1.0 / 3.0;
  const double c = 1.0 / std::sqrt(9.0 * d);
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
    // accepts less, so about 30% of candidates go on to the logarithms.
    // u = 0 gives log(u) = -inf, which accepts; never a NaN.
    if (u <= 1.0 - 0.331 * z2 * z2 ||
        std::log(u) <= 0.5 * z2 + d * (1.0 - v + std::log(v))) {
      if (shape == a) return d * v;
      double w;
      do w = realRand(); while (w == 0.0);
      return std::pow(w, 1.0 / a) * d * v;
    }
  }
}
