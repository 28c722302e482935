// The shares are what they estimate: averaged over many seeds, each arm's
// share (all weights 1) is its exact probability of having the highest
// Beta draw, computed by integrating the posteriors; and from seed to seed
// it spreads like a win count of 5,000 rounds, sqrt(p (1 - p) / 5000).
#include <cmath>
#include <cstdint>
#include <vector>

#include "command/arm_row.h"
#include "command/limits.h"
#include "command/report.h"
#include "command/rounds.h"
#include "gtest/gtest.h"
#include "random/mt19937.h"
#include "tests/reference/best_arm.h"

namespace {

const int SEEDS = 200;

struct Counts {
  int successes;
  int trials;
};

struct AccuracyCase {
  const char* name;
  int arms;
  Counts counts[4];
};

// Zero counts give the 0.5 shapes, whose densities are unbounded at 0 or 1.
const AccuracyCase CASES[] = {
    {"no data against none in 20", 2, {{0, 0}, {0, 20}}},
    {"close rates and an unknown arm", 3, {{3, 10}, {5, 12}, {0, 0}}},
    {"four arms, one without successes", 4,
     {{10, 100}, {12, 100}, {8, 90}, {0, 20}}},
    {"two equal arms", 2, {{1, 2}, {1, 2}}},
};

// One whole allocation as the program runs it after seeding; the shares.
std::vector<double> allocate_shares(const AccuracyCase& c,
                                    std::uint32_t seed) {
  ArmRow table[4];
  std::int32_t wins[4];
  for (int j = 0; j < c.arms; ++j) {
    table[j] = ArmRow{j + 1, c.counts[j].successes, c.counts[j].trials, 1};
    wins[j] = 0;
  }
  init_genrand(seed);
  run_rounds(table, c.arms, wins);
  const double total = static_cast<double>(weigh(table, wins, c.arms));
  std::vector<double> shares(static_cast<std::size_t>(c.arms));
  for (int j = 0; j < c.arms; ++j) shares[j] = static_cast<double>(weighted_wins(table[j], wins[j])) / total;
  return shares;
}

TEST(Accuracy, MeanSharesAreTheProbabilitiesOfBeingBest) {
  for (const AccuracyCase& c : CASES) {
    SCOPED_TRACE(c.name);
    BetaShapes posteriors[4];
    for (int j = 0; j < c.arms; ++j)
      posteriors[j] =
          jeffreys_posterior(c.counts[j].successes, c.counts[j].trials);
    double exact[4], exact_sum = 0.0;
    for (int j = 0; j < c.arms; ++j) {
      double error = 1.0;
      exact[j] = probability_best(posteriors, c.arms, j, &error);
      ASSERT_LT(error, 1e-8) << "arm " << j;
      exact_sum += exact[j];
    }
    // The integrals must account for every outcome between them.
    ASSERT_NEAR(1.0, exact_sum, 1e-9);

    double sum[4] = {0}, sum_sq[4] = {0};
    for (int s = 1; s <= SEEDS; ++s) {
      const std::vector<double> shares =
          allocate_shares(c, static_cast<std::uint32_t>(s));
      for (int j = 0; j < c.arms; ++j) {
        sum[j] += shares[j];
        sum_sq[j] += shares[j] * shares[j];
      }
    }
    for (int j = 0; j < c.arms; ++j) {
      SCOPED_TRACE(testing::Message() << "arm " << j << ", exact "
                                      << exact[j]);
      const double mean = sum[j] / SEEDS;
      const double spread = std::sqrt(
          (sum_sq[j] - SEEDS * mean * mean) / (SEEDS - 1));
      const double standard_error = spread / std::sqrt(double(SEEDS));
      EXPECT_NEAR(exact[j], mean, 4.0 * standard_error)
          << "mean share " << mean << ", standard error " << standard_error;
      // Each seed's share is a binomial fraction of 5,000 rounds; the
      // sample spread of 200 of them is within about 5 % of its own.
      const double binomial =
          std::sqrt(exact[j] * (1.0 - exact[j]) / ROUNDS);
      EXPECT_NEAR(1.0, spread / binomial, 0.25)
          << "spread " << spread << " against " << binomial;
    }
  }
}

// The quadrature against closed forms, so that a wrong exact value cannot
// pass the comparison above by luck. Against a uniform arm, P(X is best) =
// E[F_U(X)] = E[X] = a / (a + b), here with the singular shape 0.5 at
// either end; and among equal arms each is best with probability 1 / arms.
TEST(Accuracy, IntegrationMatchesClosedForms) {
  const BetaShapes against_flat[] = {{2.0, 1.0}, {0.5, 0.5}, {0.5, 20.5},
                                     {20.5, 0.5}, {30.5, 970.5},
                                     {231.5, 4979.5}};
  for (const BetaShapes& x : against_flat) {
    SCOPED_TRACE(testing::Message() << "Beta(" << x.a << ", " << x.b << ")");
    const BetaShapes arms[] = {x, {1.0, 1.0}};
    EXPECT_NEAR(x.a / (x.a + x.b), probability_best(arms, 2, 0), 1e-11);
    EXPECT_NEAR(x.b / (x.a + x.b), probability_best(arms, 2, 1), 1e-11);
  }
  const BetaShapes three_alike[] = {{0.5, 20.5}, {0.5, 20.5}, {0.5, 20.5}};
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(1.0 / 3.0, probability_best(three_alike, 3, j), 1e-10);
}

// Posteriors of thousands of trials are peaks a few thousandths wide, which
// a quadrature over the whole of (0, 1) can fail to resolve; whatever it
// loses shows as probabilities of being best that no longer add up to 1
// (over (0, 1) in one piece these six summed to 0.84).
TEST(Accuracy, IntegrationResolvesNarrowPosteriors) {
  const BetaShapes arms[] = {
      jeffreys_posterior(231, 5210), jeffreys_posterior(87, 2400),
      jeffreys_posterior(95, 2310),  jeffreys_posterior(150, 4100),
      jeffreys_posterior(166, 3900), jeffreys_posterior(58, 1300)};
  const int count = sizeof arms / sizeof arms[0];
  double sum = 0.0;
  for (int j = 0; j < count; ++j) {
    double error = 1.0;
    sum += probability_best(arms, count, j, &error);
    EXPECT_LT(error, 1e-8) << "arm " << j;
  }
  EXPECT_NEAR(1.0, sum, 1e-9);
}

}  // namespace
