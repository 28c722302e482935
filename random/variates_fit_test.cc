// The variates have the distributions they claim: large fixed-seed samples
// against the exact distribution functions (Boost.Math), by the
// Kolmogorov-Smirnov statistic. The seeds are fixed, so each test gives the
// same verdict on every run; a test fails when the sample would be that far
// from the distribution with probability below 1e-4.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/normal.hpp>

#include "gtest/gtest.h"
#include "random/mt19937.h"
#include "random/variates.h"

namespace {

const double ALARM = 1e-4;
const long SAMPLE = 500000;

// P(D_n >= d) for the Kolmogorov-Smirnov statistic of a sample of n from a
// continuous distribution: the limiting series with Stephens' correction
// for finite n, good to a few per cent at the small p that matter here.
double ks_p_value(double d, long n) {
  const double rn = std::sqrt(static_cast<double>(n));
  const double lambda = (rn + 0.12 + 0.11 / rn) * d;
  double sum = 0.0;
  for (int k = 1; k <= 100; ++k) {
    const double term = std::exp(-2.0 * k * k * lambda * lambda);
    sum += (k % 2 == 1) ? term : -term;
    if (term < 1e-17) break;
  }
  return std::min(1.0, std::max(0.0, 2.0 * sum));
}

// sup |F_n - F| of the sample (sorted here) against the distribution, taken
// at 10,000 evenly spaced order statistics: some distribution functions
// cost microseconds each. That is at most the full statistic, so the test
// errs towards passing, by less than 10^-4 in distance, against critical
// distances of a few 10^-3.
template <class Distribution>
double ks_distance(std::vector<double>& sample, const Distribution& dist) {
  std::sort(sample.begin(), sample.end());
  const std::size_t size = sample.size();
  const double n = static_cast<double>(size);
  const std::size_t stride = size > 10000 ? size / 10000 : 1;
  double d = 0.0;
  for (std::size_t i = 0; i < size; i += stride) {
    const double f = boost::math::cdf(dist, sample[i]);
    d = std::max(d, std::max(f - i / n, (i + 1) / n - f));
  }
  return d;
}

template <class Distribution>
void expect_fits(std::vector<double>& sample, const Distribution& dist) {
  const double d = ks_distance(sample, dist);
  const double p = ks_p_value(d, static_cast<long>(sample.size()));
  EXPECT_GE(p, ALARM) << "KS distance " << d << " over " << sample.size()
                      << " draws";
}

TEST(VariatesFit, RandnIsStandardNormal) {
  init_genrand(1001u);
  std::vector<double> sample(2 * SAMPLE);
  for (double& x : sample) {
    x = randn();
    ASSERT_TRUE(std::isfinite(x));
  }
  expect_fits(sample, boost::math::normal_distribution<double>(0.0, 1.0));
}

TEST(VariatesFit, RandgIsGammaAtTheShapesTheRoundsUse) {
  // 0.5 is boosted, 1 is the smallest unshifted shape, 1e6 + 0.5 is a
  // count far beyond any squeeze trouble.
  const double shapes[] = {0.5, 1.0, 1.5, 20.5, 1e6 + 0.5};
  std::uint32_t seed = 2001u;
  for (double a : shapes) {
    SCOPED_TRACE(testing::Message() << "shape " << a);
    init_genrand(seed++);
    std::vector<double> sample(SAMPLE);
    for (double& x : sample) {
      x = randg(a);
      ASSERT_GT(x, 0.0);
    }
    expect_fits(sample, boost::math::gamma_distribution<double>(a, 1.0));
  }
}

TEST(VariatesFit, BetaFnIsBeta) {
  // Both shapes boosted; a success and a long failure record; a real
  // looking rate; the boost on the second shape only.
  const double pairs[][2] = {
      {0.5, 0.5}, {1.5, 100.5}, {30.5, 970.5}, {20.5, 0.5}};
  std::uint32_t seed = 3001u;
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::Message() << "Beta(" << p[0] << ", " << p[1] << ")");
    init_genrand(seed++);
    std::vector<double> sample(SAMPLE);
    for (double& x : sample) {
      x = betaFn(p[0], p[1]);
      ASSERT_GE(x, 0.0);
      ASSERT_LE(x, 1.0);
    }
    expect_fits(sample, boost::math::beta_distribution<double>(p[0], p[1]));
  }
}

// The statistic itself: a sample from the wrong distribution must fail it.
// A gamma of shape 1.5 looks much like one of shape 1.48; the sample size
// tells them apart, as they must if a fault in the boost or the squeeze is
// to be seen.
TEST(VariatesFit, TheCheckRejectsANearbyDistribution) {
  init_genrand(4001u);
  std::vector<double> sample(SAMPLE);
  for (double& x : sample) x = randg(1.5);
  const double d =
      ks_distance(sample, boost::math::gamma_distribution<double>(1.48, 1.0));
  EXPECT_LT(ks_p_value(d, SAMPLE), ALARM) << "KS distance " << d;
}

}  // namespace
