// The block's lookup of accepted Leva pairs against the pair test applied
// one pair at a time, on blocks crowded with pairs between the two
// quadratic bounds, whose fate is settled only when a lookup needs it.
#include "random/randn.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "random/mt19937.h"

namespace {

using mt19937_state::N;

// Leva's test of one pair (divisor u, second uniform V), written out.
bool pair_accepted(double u, double V) {
  if (u == 0.0) return false;
  const double v = 1.7156 * (V - 0.5);
  const double x = u - 0.449871;
  const double y = std::fabs(v) + 0.386595;
  const double Q = x * x + y * (0.196 * y - 0.25472 * x);
  if (Q <= 0.27597) return true;
  if (Q > 0.27846) return false;
  return v * v <= -4.0 * u * u * std::log(u);
}

// The first accepted pair among p, p + 2, ... in p's 64-pair word and the
// next, by the test above; -1 when none.
int first_accepted(int p) {
  const double* block = mt19937_state::block;
  for (int a = p; a >> 6 <= (p >> 6) + 1 && a + 1 < N; a += 2)
    if (pair_accepted(block[a], block[a + 1])) return a;
  return -1;
}

double grid(double x) { return std::floor(x * 4294967296.0) / 4294967296.0; }

// A block whose pairs at even positions lie between the bounds or close
// to them one time in three, with zero divisors sprinkled in.
void crowd_the_band(std::mt19937* engine) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  double* block = mt19937_state::block;
  for (int k = 0; k < N; ++k) block[k] = grid(uniform(*engine));
  for (int k = 0; k + 1 < N; k += 2) {
    if (k % 6 == 4) continue;
    if (k % 50 == 10) {
      block[k] = 0.0;
      continue;
    }
    for (;;) {
      const double u = grid(uniform(*engine));
      const double V = grid(uniform(*engine));
      const double v = 1.7156 * (V - 0.5);
      const double x = u - 0.449871;
      const double y = std::fabs(v) + 0.386595;
      const double Q = x * x + y * (0.196 * y - 0.25472 * x);
      if (Q > 0.2755 && Q < 0.2790) {
        block[k] = u;
        block[k + 1] = V;
        break;
      }
    }
  }
}

// Whether the quadratic bounds leave the pair at k open.
bool in_band(int k) {
  const double* block = mt19937_state::block;
  const double x = block[k] - 0.449871;
  const double y = std::fabs(1.7156 * (block[k + 1] - 0.5)) + 0.386595;
  const double Q = x * x + y * (0.196 * y - 0.25472 * x);
  return Q > 0.27597 && Q <= 0.27846;
}

TEST(RandnLookup, FindsThePairThatThePairTestAccepts) {
  std::mt19937 engine(20261220u);
  int band_accepted = 0, band_rejected = 0, none = 0;
  for (int round = 0; round < 40; ++round) {
    crowd_the_band(&engine);
    for (int k = 0; k + 1 < N; ++k)
      if (in_band(k)) {
        const double* block = mt19937_state::block;
        ++(pair_accepted(block[k], block[k + 1]) ? band_accepted
                                                 : band_rejected);
      }
    // A new serial, so the crowded block is judged afresh.
    ++mt19937_state::block_serial;
    leva_state::judge_current();
    // Lookups in a random order, so that open pairs are settled by lookups
    // from either side of them, then all again on the settled bitmaps.
    std::vector<int> order(N);
    for (int p = 0; p < N; ++p) order[p] = p;
    std::shuffle(order.begin(), order.end(), engine);
    for (int pass = 0; pass < 2; ++pass)
      for (int p : order) {
        const int expected = first_accepted(p);
        if (expected < 0) ++none;
        ASSERT_EQ(expected, leva_state::accepted_from(p))
            << "from " << p << ", pass " << pass;
      }
  }
  // The fixture must reach every case: open pairs that the logarithm
  // accepts and rejects, and words with no accepted pair ahead.
  EXPECT_GT(band_accepted, 1000);
  EXPECT_GT(band_rejected, 1000);
  EXPECT_GT(none, 100);
}

}  // namespace
