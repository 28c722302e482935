// The exact probability that an arm's Beta draw is the largest of all arms',
// by numerical integration:
//   P_i = integral over (0, 1) of f_i(x) * product over j != i of F_j(x) dx
// with f and F the Beta density and distribution function. Header-only, over
// Boost.Math, so that anything that needs the exact shares can include it.
#ifndef DRAVEL_TESTS_REFERENCE_BEST_ARM_H
#define DRAVEL_TESTS_REFERENCE_BEST_ARM_H

#include <algorithm>
#include <cmath>
#include <vector>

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
// 0. *error gets the quadrature's error estimate, summed over the pieces.
//
// A posterior of thousands of trials is a peak a few thousandths wide; over
// the whole of (0, 1) the quadrature can run out of refinements before it
// resolves one (for one arm of a realistic 20-arm table it returned a
// seventh of the value, with an error estimate to match). So (0, 1) is cut
// at every arm's mean and at 3, 6 and 12 of its standard deviations either
// side, and each piece, no wider than the structure in it, is integrated on
// its own.
inline double probability_best(const BetaShapes arms[], int count, int i,
                               double* error = nullptr) {
  std::vector<double> cuts{0.0, 1.0};
  const double widths[] = {-12.0, -6.0, -3.0, 0.0, 3.0, 6.0, 12.0};
  for (int j = 0; j < count; ++j) {
    const double n = arms[j].a + arms[j].b;
    const double mean = arms[j].a / n;
    const double sd = std::sqrt(arms[j].a * arms[j].b / (n * n * (n + 1.0)));
    for (double k : widths) {
      const double cut = mean + k * sd;
      if (cut > 0.0 && cut < 1.0) cuts.push_back(cut);
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  // The integrand at x, with y = 1 - x given separately so that it keeps
  // its digits where x has rounded to 1.
  auto integrand = [&](double x, double y) {
    if (x > 0.5) {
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
  double p = 0.0, total_error = 0.0;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const double lo = cuts[k], hi = cuts[k + 1];
    // The quadrature passes, beside x, its distance to the nearer end of
    // [lo, hi], exactly: lo - x (<= 0) in the left half, hi - x (>= 0) in
    // the right. At the ends 0 and 1 that is x or 1 - x itself.
    auto piece = [&](double x, double to_end) {
      if (to_end <= 0) {
        const double from_lo = -to_end;
        return lo == 0.0 ? integrand(from_lo, 1.0 - from_lo)
                         : integrand(x, 1.0 - x);
      }
      return hi == 1.0 ? integrand(1.0 - to_end, to_end)
                       : integrand(x, 1.0 - x);
    };
    double estimate = 0.0;
    p += quadrature.integrate(piece, lo, hi, 1e-10, &estimate);
    total_error += estimate;
  }
  if (error) *error = total_error;
  return p;
}

#endif
