#include "tests/reference/reference_variates.h"

#include <cmath>
#include <limits>

#include "command/limits.h"

double reference_randn(ReferenceStream* s) {
  for (;;) {
    // Step 1: u first, then V.
    const double u = reference_uniform(s);
    const double V = reference_uniform(s);
    // A u of 0 gives no ratio; the program drops such a pair whole.
    if (u == 0.0) {
      ++s->paths.normal_zero_u;
      continue;
    }
    // Steps 2 to 4.
    const double v = 1.7156 * (V - 0.5);
    const double x = u - 0.449871;
    const double y = std::fabs(v) + 0.386595;
    const double Q = x * x + y * (0.196 * y - 0.25472 * x);
    // Step 5: inner bound.
    if (Q <= 0.27597) {
      ++s->paths.normal_inner;
      return v / u;
    }
    // Step 6: outer bound.
    if (Q > 0.27846) {
      ++s->paths.normal_outer;
      continue;
    }
    // Step 7: exact test; equality accepts.
    if (v * v > -4.0 * (u * u) * std::log(u)) {
      ++s->paths.normal_exact_reject;
      continue;
    }
    ++s->paths.normal_exact_accept;
    return v / u;
  }
}

double reference_randg(ReferenceStream* s, double shape) {
  // The program's choice for shapes outside the method: NaN, nothing drawn.
  if (!(shape > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  // Step 1: working shape.
  double working = shape;
  if (shape < 1.0) working = shape + 1.0;
  // Step 2.
  const double d = working - 1.0 / 3.0;
  const double c = 1.0 / std::sqrt(9.0 * d);
  for (;;) {
    // Step 3: normals until 1 + c z is positive.
    double z = reference_randn(s);
    double v = 1.0 + c * z;
    while (v <= 0.0) {
      ++s->paths.gamma_dropped_normal;
      z = reference_randn(s);
      v = 1.0 + c * z;
    }
    // Step 4.
    v = v * v * v;
    // Step 5.
    const double u = reference_uniform(s);
    // Steps 6 and 7.
    bool accepted = false;
    if (u <= 1.0 - 0.331 * ((z * z) * (z * z))) {
      ++s->paths.gamma_squeeze;
      accepted = true;
    } else if (std::log(u) <= 0.5 * (z * z) + d * (1.0 - v + std::log(v))) {
      ++s->paths.gamma_log_accept;
      accepted = true;
    } else {
      ++s->paths.gamma_log_reject;
    }
    if (!accepted) continue;
    // Step 8: boost with the given shape's reciprocal.
    if (working != shape) {
      ++s->paths.gamma_boosted;
      double w = reference_uniform(s);
      while (w == 0.0) {
        ++s->paths.gamma_boost_zero;
        w = reference_uniform(s);
      }
      // For shape 0.5 the exponent is 2, and w^2 is the square, rounded
      // once.
      const double exponent = 1.0 / shape;
      return (exponent == 2.0 ? w * w : std::pow(w, exponent)) * d * v;
    }
    return d * v;
  }
}

double reference_beta(ReferenceStream* s, double a, double b) {
  if (!(a > 0.0) || !(b > 0.0))
    return std::numeric_limits<double>::quiet_NaN();
  const double x = reference_randg(s, a);
  const double y = reference_randg(s, b);
  return x / (x + y);
}

void reference_rounds(ReferenceStream* s, const ArmRow table[],
                      std::int32_t row_count, std::int32_t wins[]) {
  for (int round = 1; round <= ROUNDS; ++round) {
    int best = -1;
    double best_value = 0.0;
    for (int j = 0; j < row_count; ++j) {
      const double success_shape = table[j].successes + 0.5;
      const double failure_shape = (table[j].trials - table[j].successes) + 0.5;
      const double draw = reference_beta(s, success_shape, failure_shape);
      if (draw > best_value) {
        best = j;
        best_value = draw;
      }
    }
    if (best != -1) wins[best] += 1;
  }
}
