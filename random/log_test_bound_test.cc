// The bounds and the squeezes that settle the gamma method's logarithm
// test without a logarithm must never accept a candidate that the test
// itself rejects, nor reject one that it accepts. Random candidates almost
// never land next to the test's boundary, so these cases put u there on
// purpose: for each shape and normal, the last uniform (a multiple of
// 2^-32) that the logarithm test accepts is found by bisection, and the
// bounds are tried on the uniforms around it; each squeeze is tried on the
// largest uniform it accepts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "random/leva.h"
#include "random/log_test_bound.h"
#include "random/randg.h"
#include "random/randg_quick.h"

namespace {

// The wide squeeze's k, the paper's 0.0331: what fitted_squeeze_k gives
// where the tight squeeze is not exact, whatever c and z.
const double WIDE_K = fitted_squeeze_k(0.1, 1.0, false);

// The logarithm test as randg takes it.
bool log_test(double u, double z2, double v, double d) {
  return std::log(u) <= 0.5 * z2 + d * (1.0 - v + std::log(v));
}

bool surely_accepts(double u, double z2, double b, double v, double d) {
  return log_test_bounds(u, z2, b, v, d).surely_accepts;
}
bool surely_rejects(double u, double z2, double b, double v, double d) {
  return log_test_bounds(u, z2, b, v, d).surely_rejects;
}

double uniform(std::uint32_t k) { return k * (1.0 / 4294967296.0); }

struct Candidate {
  double z2, b, v, d;
};

// c of a working shape, as gamma_shape forms it.
double c_of_shape(double shape) {
  return 1.0 / std::sqrt(9.0 * (shape - 1.0 / 3.0));
}

// d, b, v = b^3 and z^2 as randg forms them from a working shape and a
// normal; false if randg would drop the normal.
bool make_candidate(double shape, double z, Candidate* out) {
  const double d = shape - 1.0 / 3.0;
  const double b = 1.0 + c_of_shape(shape) * z;
  if (b <= 0.0) return false;
  out->b = b;
  out->v = b * b * b;
  out->z2 = z * z;
  out->d = d;
  return true;
}

// Working shapes: shape 1, those of counts 0 (boosted to 1.5) to huge, and
// one that is no count's.
const double SHAPES[] = {1.0,        1.5,         2.5,         6.5,
                         30.5,       300.5,       20000.5,     1000000.5,
                         2147483647.5, 7.25};

TEST(LogTestBound, NeverDecidesPastTheBoundary) {
  std::mt19937 normals(12345u);
  std::normal_distribution<double> normal(0.0, 1.5);
  long boundaries = 0, low_boundaries = 0, settled_below = 0;
  long low_settled = 0, settled_above = 0;
  for (double shape : SHAPES) {
    SCOPED_TRACE(shape);
    for (int i = 0; i < 400; ++i) {
      // A few tiny normals, then normals that put b from 0.1 to 0.55,
      // where the bounds may take b' = 2 b or 4 b, then a spread of
      // normals, tails included.
      const double d = shape - 1.0 / 3.0;
      const double c = 1.0 / std::sqrt(9.0 * d);
      const double z = i < 8     ? std::ldexp(i - 3.5, -20)
                       : i < 100 ? (0.1 + 0.45 * (i - 8) / 92.0 - 1.0) / c
                                 : normal(normals);
      Candidate k;
      if (!make_candidate(shape, z, &k)) continue;
      // Every u accepts or none does: no boundary to probe.
      if (log_test(uniform(0xffffffffu), k.z2, k.v, k.d)) continue;
      if (!log_test(uniform(1), k.z2, k.v, k.d)) continue;
      std::uint32_t lo = 1, hi = 0xffffffffu;  // lo accepts, hi does not
      while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        (log_test(uniform(mid), k.z2, k.v, k.d) ? lo : hi) = mid;
      }
      ++boundaries;
      low_boundaries += k.b < 0.5;
      for (std::int64_t step = -64; step <= 64; ++step) {
        const std::int64_t at = static_cast<std::int64_t>(lo) + step;
        if (at < 0 || at > 0xffffffffLL) continue;
        const double u = uniform(static_cast<std::uint32_t>(at));
        if (surely_accepts(u, k.z2, k.b, k.v, k.d)) {
          ASSERT_TRUE(log_test(u, k.z2, k.v, k.d))
              << "z = " << z << ", u = " << u << ", " << step
              << " steps from the boundary";
        }
        if (surely_rejects(u, k.z2, k.b, k.v, k.d)) {
          ASSERT_FALSE(log_test(u, k.z2, k.v, k.d))
              << "z = " << z << ", u = " << u << ", " << step
              << " steps from the boundary";
        }
      }
      // Rejection is claimed from u = 1/2 on; a little above the boundary
      // it should be.
      const double above = uniform(hi) * (1.0 + 1e-6);
      if (uniform(hi) >= 0.5 && above < 1.0 &&
          surely_rejects(above, k.z2, k.b, k.v, k.d))
        ++settled_above;
      // A little below the boundary the bounds should already decide.
      const double below = uniform(lo) * (1.0 - 1e-6);
      if (surely_accepts(below, k.z2, k.b, k.v, k.d))
        ++settled_below;
      // Below b = 1/2 the series runs to |w| = 1/3, where its remainder is
      // near 10^-4; so this is looked at 10^-3 below the boundary.
      if (k.b < 0.5 &&
          surely_accepts(uniform(lo) * 0.999, k.z2, k.b, k.v, k.d))
        ++low_settled;
    }
  }
  EXPECT_GT(boundaries, 2000);
  // Below b = 1/2 too, the bounds settle.
  EXPECT_GT(low_boundaries, 500);
  EXPECT_GT(low_settled, low_boundaries / 5);
  // Not a matter of correctness but of use: bounds that never decide
  // would be exact too, and useless.
  EXPECT_GT(settled_below, boundaries / 2);
  EXPECT_GT(settled_above, boundaries / 4);
}

// Candidates as randg meets them: whatever reaches the logarithm test,
// settled by the bounds only the way the test goes.
TEST(LogTestBound, AgreesWithTheTestOnRandomCandidates) {
  std::mt19937 engine(777u);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_int_distribution<std::uint32_t> word;
  for (double shape : SHAPES) {
    SCOPED_TRACE(shape);
    long reached = 0, accepted = 0, settled = 0, rejections_settled = 0;
    for (int i = 0; i < 200000; ++i) {
      Candidate k;
      if (!make_candidate(shape, normal(engine), &k)) continue;
      const double u = uniform(word(engine));
      if (u <= 1.0 - 0.331 * k.z2 * k.z2) continue;  // squeezed
      ++reached;
      const bool exact = log_test(u, k.z2, k.v, k.d);
      const bool sure = surely_accepts(u, k.z2, k.b, k.v, k.d);
      if (sure) {
        ASSERT_TRUE(exact) << "u = " << u << ", z^2 = " << k.z2;
      }
      const bool sure_no = surely_rejects(u, k.z2, k.b, k.v, k.d);
      if (sure_no) {
        ASSERT_FALSE(exact) << "u = " << u << ", z^2 = " << k.z2;
      }
      accepted += exact;
      settled += sure;
      rejections_settled += sure_no;
    }
    ASSERT_GT(reached, 40000);
    // Not a matter of correctness but of use. Measured: 97.7% at shape 1,
    // 99.8% at 1.5 (a zero count), 99.97% at 2.5, and all but a few from
    // 6.5 on.
    const long percent = shape == 1.0 ? 85 : 95;
    EXPECT_GT(settled, accepted * percent / 100);
    // Rejections settled, measured: 73% at shape 1, 89% at 1.5, 97% at
    // 2.5, all but a few from 6.5 on.
    const long rejected_percent = shape == 1.0 ? 60 : 80;
    EXPECT_GE(rejections_settled,
              (reached - accepted) * rejected_percent / 100);

  }
}

// u = 0 accepts (log 0 is -inf); the bounds may say so or stay silent,
// and must not trip over the infinity-free arithmetic. Extreme v (a normal
// near the drop limit, or far out) leaves the bounds silent.
TEST(LogTestBound, EdgesOfTheRange) {
  Candidate k;
  ASSERT_TRUE(make_candidate(1.5, 2.0, &k));
  if (surely_accepts(0.0, k.z2, k.b, k.v, k.d)) {
    EXPECT_TRUE(log_test(0.0, k.z2, k.v, k.d));
  }
  const double d = 1.5 - 1.0 / 3.0;
  const double c = 1.0 / std::sqrt(9.0 * d);
  const double extremes[] = {-1.0 / c * (1.0 - 1e-12), -0.99 / c, 9.0, 40.0};
  for (double z : extremes) {
    ASSERT_TRUE(make_candidate(1.5, z, &k)) << z;
    for (std::uint32_t w : {0u, 1u, 0x80000000u, 0xffffffffu}) {
      const double u = uniform(w);
      if (surely_accepts(u, k.z2, k.b, k.v, k.d)) {
        EXPECT_TRUE(log_test(u, k.z2, k.v, k.d)) << "z = " << z;
      }
      if (surely_rejects(u, k.z2, k.b, k.v, k.d)) {
        EXPECT_FALSE(log_test(u, k.z2, k.v, k.d)) << "z = " << z;
      }
    }
  }
}

// The margin of the squeeze u <= 1 - k z^4 over the logarithm test, exactly
// as a function of z and c (d c^2 = 1/9), in long double; the squeeze's
// side 1 - k z^4 is given, and must be positive, as must 1 + c z.
long double squeeze_margin(long double z, long double c,
                           long double squeeze) {
  const long double d = 1.0L / (9.0L * c * c);
  const long double y = c * z;
  // 1 - (1 + y)^3 + 3 ln(1 + y), without forming 1 + y.
  const long double g =
      -(3.0L * y + 3.0L * y * y + y * y * y) + 3.0L * std::log1p(y);
  return 0.5L * z * z + d * g - std::log(squeeze);
}

// The margin of the wide squeeze over the logarithm test, exactly as a
// function of z and c (d c^2 = 1/9), in long double: at least 0.0228 z^4
// for c up to 0.31. For small c the margin tends to -ln(1 - 0.0331 z^4);
// c from 10^-3 on shows the shape of it without the cancellation that
// long double cannot carry below.
TEST(WideSqueeze, MarginOverTheLogarithmTest) {
  const long double cs[] = {1e-3L, 0.01L, 0.1L, 0.2L, 0.2266L, 0.3086L, 0.31L};
  long double least = 1.0L;
  for (long double c : cs) {
    for (int i = -20000; i <= 20000; ++i) {
      const long double z = 2.34L * i / 20000.0L;
      const long double squeeze = 1.0L - 0.0331L * z * z * z * z;
      if (i == 0 || c * z <= -1.0L || squeeze <= 0.0L) continue;
      least = std::min(least, squeeze_margin(z, c, squeeze) / (z * z * z * z));
    }
  }
  EXPECT_GE(least, 0.0228L);
  EXPECT_LE(least, 0.0229L);  // the figure the proof quotes
}

// The largest uniform (as its 32-bit word) that squeeze k accepts with this
// z^2, found by bisection, the squeeze being monotone in u; false if it
// accepts none.
bool largest_squeezed(double z2, double k, std::uint32_t* word) {
  if (!fitted_squeeze(uniform(0), z2, k)) return false;
  std::uint32_t lo = 0, hi = 0xffffffffu;  // lo accepted
  if (fitted_squeeze(uniform(hi), z2, k)) {
    lo = hi;
  } else {
    while (hi - lo > 1) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      (fitted_squeeze(uniform(mid), z2, k) ? lo : hi) = mid;
    }
  }
  *word = lo;
  return true;
}

// For each working shape, 200,000 normals (tiny ones at every scale, then
// those that `normal` draws from `engine`): the largest uniform that the
// squeeze of coefficient k_of(c, z) accepts is one that the logarithm test
// accepts, and so is every smaller one. Returns how many were tried.
template <class Coefficient, class Normal>
long largest_squeezed_pass(const std::vector<double>& shapes,
                           Coefficient k_of, Normal normal,
                           std::mt19937& engine) {
  long tried = 0;
  for (double shape : shapes) {
    SCOPED_TRACE(shape);
    const double c = c_of_shape(shape);
    for (int i = 0; i < 200000; ++i) {
      const double z =
          i < 2000 ? std::ldexp((i % 2 ? 1.0 : -1.0), -(i % 1000) / 20)
                   : normal(engine, i);
      Candidate candidate;
      if (!make_candidate(shape, z, &candidate)) continue;
      std::uint32_t lo;
      if (!largest_squeezed(candidate.z2, k_of(c, z), &lo)) continue;
      EXPECT_TRUE(log_test(uniform(lo), candidate.z2, candidate.v,
                           candidate.d))
          << "z = " << z << ", u = " << uniform(lo);
      if (::testing::Test::HasFailure()) return tried;
      ++tried;
    }
  }
  return tried;
}

// The wide squeeze, for shapes whose c spans the range where it is used
// (c = 0.3086 at 1.5 down to c = 2^-17 near 1.9e9), and normals from tiny
// to the end of the squeeze.
TEST(WideSqueeze, AcceptsOnlyWhatTheLogarithmTestAccepts) {
  const std::vector<double> shapes = {1.5,   1.6,     2.5,       6.5,
                                      30.5,  20000.5, 1000000.5, 1.5e8,
                                      1.9e9, 1908874353.0};
  for (double shape : shapes)
    ASSERT_TRUE(wide_squeeze_is_exact(c_of_shape(shape))) << shape;
  std::mt19937 engine(4242u);
  std::uniform_real_distribution<double> spread(-2.4, 2.4);
  const long tried = largest_squeezed_pass(
      shapes, [](double, double) { return 0.0331; },
      [&](std::mt19937& e, int) { return spread(e); }, engine);
  EXPECT_GT(tried, 1500000);
}

// Not a matter of correctness but of use: the share of candidates that
// the wide squeeze accepts at shape 1.5, and that it holds for c up to
// WIDE_SQUEEZE_C_HIGH only.
TEST(WideSqueeze, AcceptsMostCandidates) {
  std::mt19937 engine(99u);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_int_distribution<std::uint32_t> word;
  long accepted = 0, drawn = 0;
  for (int i = 0; i < 200000; ++i) {
    Candidate k;
    if (!make_candidate(1.5, normal(engine), &k)) continue;
    ++drawn;
    accepted += fitted_squeeze(uniform(word(engine)), k.z2, WIDE_K);
  }
  EXPECT_GT(accepted, drawn * 88 / 100);  // 1 - 3 (0.0331): about 90%
  const double c_of_shape_1_25 = 1.0 / std::sqrt(9.0 * (1.25 - 1.0 / 3.0));
  EXPECT_FALSE(wide_squeeze_is_exact(c_of_shape_1_25));
  EXPECT_FALSE(wide_squeeze_is_exact(1.0 / std::sqrt(9.0 * 2147483647.5)));
}

// The tight squeeze's margin over the logarithm test, exactly as a
// function of z and c (d c^2 = 1/9), in long double, over every z whose
// base is positive and whose squeeze accepts some uniform: at least
// (0.0143 c^2 + 2^-20) z^4 for z < 0, the least near z = -2.32 at
// c = 0.31, and at least 2^-20 z^4 for z > 0, where k is c^2 / 12 + 2^-20
// and the margin over 2^-20 z^4, about c^3 z^5 / 15, tends to 0 with z.
// Positive z are taken from 0.05 on: below, long double does not resolve
// so small an excess.
TEST(TightSqueeze, MarginOverTheLogarithmTest) {
  const long double cs[] = {1e-3L, 0.01L, 0.05L, 0.1L, 0.102L, 0.15L,
                            1.0L / 6.0L, 0.2L, 0.25L, 0.3086L, 0.31L};
  long double least_negative = 1.0L, least_positive = 1.0L;
  for (long double c : cs) {
    for (int i = -40000; i <= 40000; ++i) {
      if (i == 0) continue;
      const long double k = c * c / (i < 0 ? 6.0L : 12.0L) + 0x1p-20L;
      const long double reach = std::pow(1.0L / k, 0.25L);
      // Negative z down to b = 0, positive z from 0.05 up to the
      // squeeze's end.
      const long double z =
          i < 0 ? i / (40000.0L * c) : 0.05L + (reach - 0.05L) * i / 40000.0L;
      const long double squeeze = 1.0L - k * z * z * z * z;
      if (c * z <= -1.0L || squeeze <= 0.0L) continue;
      const long double z4 = z * z * z * z;
      const long double over =
          (squeeze_margin(z, c, squeeze) / z4 - 0x1p-20L) / (c * c);
      (i < 0 ? least_negative : least_positive) =
          std::min(i < 0 ? least_negative : least_positive, over);
    }
  }
  EXPECT_GE(least_negative, 0.0143L);
  EXPECT_LE(least_negative, 0.0144L);  // the figure the proof quotes
  EXPECT_GE(least_positive, 0.0L);
  EXPECT_LE(least_positive, 1e-5L);
}

// The tight squeeze, for shapes whose c spans its range, from c = 0.3086
// at shape 1.5 to just above 2^-13, and normals from tiny to past any that
// Leva's method gives (|z| < 9.5).
TEST(TightSqueeze, AcceptsOnlyWhatTheLogarithmTestAccepts) {
  const std::vector<double> shapes = {1.5,     2.5,       4.3,      6.5,
                                      30.5,    300.5,     20000.5,  1000000.5,
                                      1.6,     7456540.5};
  for (double shape : shapes)
    ASSERT_TRUE(tight_squeeze_is_exact(c_of_shape(shape))) << shape;
  std::mt19937 engine(4343u);
  std::uniform_real_distribution<double> near(-2.6, 2.6);
  std::uniform_real_distribution<double> far(-9.5, 9.5);
  const long tried = largest_squeezed_pass(
      shapes,
      [](double c, double z) { return fitted_squeeze_k(c, z, true); },
      [&](std::mt19937& e, int i) { return i % 4 ? near(e) : far(e); },
      engine);
  EXPECT_GT(tried, 1500000);
  // Past its ends the tight squeeze is not used.
  EXPECT_FALSE(tight_squeeze_is_exact(c_of_shape(7456541.5)));
  EXPECT_FALSE(tight_squeeze_is_exact(0.3101));
}

// What the tight squeeze is for: it accepts nearly every candidate of a
// large shape, and more than the wide one at shape 1.5.
TEST(TightSqueeze, AcceptsMoreCandidates) {
  std::mt19937 engine(98u);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_int_distribution<std::uint32_t> word;
  for (double shape : {1.5, 300.5}) {
    const double c = c_of_shape(shape);
    long tight = 0, wide = 0, drawn = 0;
    for (int i = 0; i < 200000; ++i) {
      const double z = normal(engine);
      Candidate candidate;
      if (!make_candidate(shape, z, &candidate)) continue;
      ++drawn;
      const double u = uniform(word(engine));
      tight += fitted_squeeze(u, candidate.z2, fitted_squeeze_k(c, z, true));
      wide += fitted_squeeze(u, candidate.z2, WIDE_K);
    }
    SCOPED_TRACE(shape);
    // 1 - 3 k at most, k the mean of the two, where z^4 k stays below 1:
    // about 96.6% at 1.5.
    EXPECT_GT(tight, shape < 2.0 ? drawn * 96 / 100 : drawn * 999 / 1000);
    EXPECT_GT(tight, wide);
  }
}

// The squeeze decided before the division, fitted_squeeze_undivided,
// against the squeeze of the quotient as the lanes compute it, with the
// b > 0 that the lanes took with it: for a candidate (its divisor u1 and
// numerator n) the old test accepts the uniforms up to a last one, so the
// new test, also monotone in u, accepts only what the old one accepts
// exactly where it rejects the uniform after that last one, or every
// uniform where the old one accepts none. It may give up at most the last
// uniform itself, where its margin's rounding falls across it.
struct UndividedTally {
  long boundaries = 0;   // candidates whose old test accepts some uniform
  long past_last = 0;    // the uniform past the old test's last accepted
  long gave_up_last = 0; // the old test's last accepted, left open
  long gave_up_more = 0; // an earlier one left open
  long at_bound = 0;     // 1 - u one double below k z^4
};
void undivided_squeeze_case(double c, std::uint32_t u1_word,
                            std::uint32_t v_word, UndividedTally* tally) {
  const bool tight = tight_squeeze_is_exact(c);
  const double u1 = uniform(u1_word);
  const double n = leva::numerator(uniform(v_word));
  const double z = n / u1;
  const double k = fitted_squeeze_k(c, z, tight);
  ASSERT_EQ(fitted_squeeze_k(c, n, tight), k) << "n = " << n;
  const double base = 1.0 + c * z;
  const double z2 = z * z;
  const double last = 1.0 - k * z2 * z2;  // fitted_squeeze's bound on u
  const auto undivided = [&](std::uint32_t word) {
    return fitted_squeeze_undivided(uniform(word), u1, n, k);
  };
  if (!(base > 0.0) || last < 0.0) {
    EXPECT_FALSE(undivided(0))
        << "c = " << c << ", u1 = " << u1 << ", n = " << n;
    return;
  }
  ++tally->boundaries;
  // The old test's last uniform, as a word: last times 2^32, rounded down
  // (an exact scaling and an exact floor).
  const double scaled = std::floor(last * 4294967296.0);
  const std::uint32_t word =
      scaled >= 4294967295.0 ? 0xffffffffu : static_cast<std::uint32_t>(scaled);
  if (word != 0xffffffffu) {
    ++tally->past_last;
    EXPECT_FALSE(undivided(word + 1))
        << "c = " << c << ", u1 = " << u1 << ", n = " << n
        << ", u = " << uniform(word + 1);
  }
  if (!undivided(word)) {
    ++tally->gave_up_last;
    if (word == 0 || !undivided(word - 1)) ++tally->gave_up_more;
  }
  // The proof's own step, at a double's resolution rather than a
  // uniform's: the test accepts only where 1 - u >= k z^4 as computed, for
  // any u whose 1 - u is exact. For k z^4 from 1/2 to 1, 1 - w is exact for
  // the double w just below k z^4, so u = 1 - w lies next to the bound.
  const double k_z4 = k * z2 * z2;
  if (k_z4 >= 0.5 && k_z4 <= 1.0) {
    ++tally->at_bound;
    const double u = 1.0 - std::nextafter(k_z4, 0.0);
    EXPECT_FALSE(fitted_squeeze_undivided(u, u1, n, k))
        << "c = " << c << ", u1 = " << u1 << ", n = " << n << ", u = " << u;
  }
}

// Over c at both ends of each squeeze's range (the wide one alone from
// 2^-17 to just below 2^-13, the tight one from 2^-13 to 0.31) and that of
// shape 1.5, a dense spread of candidates whose bound 1 - k z^4 lies in
// [0, 1], where the tests could disagree, then the edges: z near 0 (V next
// to one half), the smallest and largest divisors, the ends of V, z where
// b nears 0 and where the squeeze ends.
TEST(UndividedSqueeze, AcceptsOnlyWhatTheSqueezeOfTheQuotientAccepts) {
  const double cs[] = {0x1p-17, 0x1.0p-14, 0x1.fffffp-14, 0x1p-13,
                       0.01,    0.1,       0.3086,        0.31};
  std::mt19937 engine(2627u);
  std::uniform_int_distribution<std::uint32_t> word;
  UndividedTally tally;
  for (double c : cs) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(wide_squeeze_is_exact(c));
    // The dense spread: a V at random, and a divisor from the one that
    // puts k z^4 at 1 (or the squeeze's end where b would not be
    // positive) to 1.
    for (int i = 0; i < 1000000; ++i) {
      const std::uint32_t v_word = word(engine);
      const double n = leva::numerator(uniform(v_word));
      const double k = fitted_squeeze_k(c, n, tight_squeeze_is_exact(c));
      const double reach = std::max(std::sqrt(std::sqrt(k)), c);
      const double low = std::min(std::fabs(n) * reach, 1.0);
      const double u1 = low + (1.0 - low) * uniform(word(engine));
      const double u1_scaled = std::floor(u1 * 4294967296.0);
      undivided_squeeze_case(
          c,
          u1_scaled < 1.0 ? 1u
          : u1_scaled > 4294967295.0
              ? 0xffffffffu
              : static_cast<std::uint32_t>(u1_scaled),
          v_word, &tally);
    }
    // The edges.
    const std::uint32_t u1_words[] = {1u,          2u,          3u,
                                      0x10000u,    0x7fffffffu, 0x80000000u,
                                      0xfffffffeu, 0xffffffffu};
    for (std::uint32_t u1_word : u1_words) {
      for (std::uint32_t j = 0; j < 2000; ++j) {
        undivided_squeeze_case(c, u1_word, 0x80000000u + j, &tally);
        undivided_squeeze_case(c, u1_word, 0x80000000u - j, &tally);
        undivided_squeeze_case(c, u1_word, j, &tally);
        undivided_squeeze_case(c, u1_word, 0xffffffffu - j, &tally);
      }
    }
    for (int i = 0; i < 100000; ++i) {
      // z near -1 / c (b near 0) and near the squeeze's end
      // -(1 / k)^(1/4), for a V at random below one half.
      const std::uint32_t v_word = word(engine) >> 1;
      const double n = leva::numerator(uniform(v_word));
      const double k = fitted_squeeze_k(c, n, tight_squeeze_is_exact(c));
      const double end = i % 2 ? c : std::sqrt(std::sqrt(k));
      const double u1 = -n * end * (1.0 + (uniform(word(engine)) - 0.5) * 1e-6);
      if (u1 * 4294967296.0 < 1.0 || u1 >= 1.0) continue;
      undivided_squeeze_case(c, static_cast<std::uint32_t>(u1 * 4294967296.0),
                             v_word, &tally);
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(tally.past_last, 7000000);
  EXPECT_GT(tally.at_bound, 100000);
  // The margin, 2^-48 of k z^4 and the roundings, is far below a
  // uniform's step of 2^-32: the last uniform is given up only where the
  // old test's bound lies that close above it, and never one before.
  EXPECT_EQ(tally.gave_up_more, 0);
  EXPECT_LT(tally.gave_up_last, tally.boundaries / 10000);
  std::printf(
      "undivided squeeze: %ld boundaries, %ld at a double's resolution, %ld "
      "last uniforms given up\n",
      tally.boundaries, tally.at_bound, tally.gave_up_last);
}

}  // namespace
