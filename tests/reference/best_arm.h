// The exact probability that an arm's Beta draw is the largest of all arms',
// by numerical integration:
//   P_i = integral over (0, 1) of f_i(x) * product over j != i of F_j(x) dx
// with f and F the Beta density and distribution function. Header-only, over
// Boost.Math, so that anything that needs the exact shares can include it.
#ifndef DRAVEL_TESTS_REFERENCE_BEST_ARM_H
#define DRAVEL_TESTS_REFERENCE_BEST_ARM_H

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>

// Beta(a, b) for one arm; an arm with s successes of n trials under the
// Jeffreys prior is Beta(s + 0.5, n - s + 0.5).
struct BetaShapes {
  double a;
  double b;
};

inline BetaShapes jeffreys_posterior(int successes, int trials) {
  return BetaShapes{successes + 0.5, (trials - successes) + 0.5};
}

// P(arm i's draw exceeds every other arm's). A shape of 0.5 puts an
// integrable x^-1/2 singularity at an end of (0, 1); tanh-sinh quadrature
// never evaluates the ends and is made for such integrands. Near 1 the
// integrand is evaluated in terms of 1 - x, which the quadrature hands over
// exactly, so that the singularity there is resolved as well as the one at
// 0. *error gets the quadrature's error estimate.
inline double probability_best(const BetaShapes arms[], int count, int i,
                               double* error = nullptr) {
  auto integrand = [&](double x, double to_end) {
    // The quadrature passes x - 0 as -to_end below 1/2 and 1 - x as
    // to_end above it, exactly, where x itself may have rounded to 1.
    if (to_end > 0) {
      const double y = to_end;  // 1 - x
      // f_(a,b)(x) = f_(b,a)(1 - x); F_(a,b)(x) = 1 - I_(1-x)(b, a).
      double value = boost::math::ibeta_derivative(arms[i].b, arms[i].a, y);
      for (int j = 0; j < count; ++j)
        if (j != i) value *= boost::math::ibetac(arms[j].b, arms[j].a, y);
      return value;
    }
    double value = boost::math::ibeta_derivative(arms[i].a, arms[i].b, x);
    for (int j = 0; j < count; ++j)
      if (j != i) value *= boost::math::ibeta(arms[j].a, arms[j].b, x);
    return value;
  };
  boost::math::quadrature::tanh_sinh<double> quadrature;
  double estimate = 0.0;
  const double p = quadrature.integrate(integrand, 0.0, 1.0, 1e-10, &estimate);
  if (error) *error = estimate;
  return p;
}

#endif
