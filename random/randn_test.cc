// The block's lookup of accepted Leva candidates against the test of one
// candidate at a time, on blocks crowded with candidates between the two
// quadratic bounds, whose fate only the exact test settles, and with
// candidates just either side of the bounds, where the judging in fixed
// point must leave the candidate open.
#include "random/randn.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "random/leva.h"
#include "random/mt19937.h"
#include "tests/support/block_halves.h"
#include "tests/support/simd_choice.h"

namespace {

using mt19937_state::N;

// Leva's test of one candidate (divisor u, second uniform V), written out.
bool candidate_accepted(double u, double V) {
  if (u == 0.0) return false;
  const double v = 1.7156 * (V - 0.5);
  const double x = u - 0.449871;
  const double y = std::fabs(v) + 0.386595;
  const double Q = x * x + y * (0.196 * y - 0.25472 * x);
  if (Q <= 0.27597) return true;
  if (Q > 0.27846) return false;
  return v * v <= -4.0 * u * u * std::log(u);
}

// The first accepted candidate among p, p + 2, ..., p + LOOKUP_REACH
// inside the block, by the test above; -1 when none.
int first_accepted(int p) {
  const double* block = mt19937_state::block;
  for (int a = p; a <= p + mt19937_state::LOOKUP_REACH && a + 1 < N;
       a += 2)
    if (candidate_accepted(block[a], block[a + 1])) return a;
  return -1;
}

double grid(double x) { return std::floor(x * 4294967296.0) / 4294967296.0; }

// A block whose candidates at even positions lie between the bounds or close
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

// Q of the candidate at k, as the loop forms it.
double quadratic_at(int k) {
  const double* block = mt19937_state::block;
  const double x = block[k] - 0.449871;
  const double y = std::fabs(1.7156 * (block[k + 1] - 0.5)) + 0.386595;
  return x * x + y * (0.196 * y - 0.25472 * x);
}

// A block whose candidates at even positions have Q at a bound plus an offset
// from 1e-9 to 6e-4 either way, past the judgement's margin: for a divisor
// u, 0.196 y^2 - 0.25472 x y + x^2 = Q is solved for y, and V is taken from
// |v| = y - 0.386595 on either side of 0.5, then put on the grid of 2^-32.
// Every value is a uniform, in [0, 1).
void straddle_the_bounds(std::mt19937* engine) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double bounds[] = {0.27597, 0.27846};
  const double offsets[] = {1e-9,  1e-7,   1e-6,   4e-6,   8e-6, 1.5e-5,
                            1e-4,  1.5e-4, 2.5e-4, 4e-4,   6e-4};
  double* block = mt19937_state::block;
  for (int k = 0; k < N; ++k) block[k] = grid(uniform(*engine));
  for (int k = 0; k + 1 < N; k += 2) {
    const int n = static_cast<int>((*engine)() % 44u);
    const double Q =
        bounds[n % 2] + offsets[n / 4] * ((n / 2) % 2 ? 1.0 : -1.0);
    // A divisor whose V lies in [0, 1), as every uniform does.
    double u, V;
    do {
      u = 0.15 + 0.7 * uniform(*engine);
      const double x = u - 0.449871;
      const double disc =
          0.25472 * x * 0.25472 * x - 4 * 0.196 * (x * x - Q);
      const double y = (0.25472 * x + std::sqrt(disc)) / (2 * 0.196);
      const double v = (y - 0.386595) / 1.7156;
      V = grid(uniform(*engine) < 0.5 ? 0.5 + v : 0.5 - v);
    } while (!(V >= 0.0 && V < 1.0));
    block[k] = grid(u);
    block[k + 1] = V;
  }
}

// Whether the quadratic bounds leave the candidate at k open.
bool in_band(int k) {
  const double* block = mt19937_state::block;
  const double x = block[k] - 0.449871;
  const double y = std::fabs(1.7156 * (block[k + 1] - 0.5)) + 0.386595;
  const double Q = x * x + y * (0.196 * y - 0.25472 * x);
  return Q > 0.27597 && Q <= 0.27846;
}

TEST(RandnLookup, FindsTheCandidateThatTheCandidateTestAccepts) {
  std::mt19937 engine(20261220u);
  int band_accepted = 0, band_rejected = 0, none = 0;
  for (int round = 0; round < 40; ++round) {
    crowd_the_band(&engine);
    for (int k = 0; k + 1 < N; ++k)
      if (in_band(k)) {
        const double* block = mt19937_state::block;
        ++(candidate_accepted(block[k], block[k + 1]) ? band_accepted
                                                 : band_rejected);
      }
    // So that the crowded block is judged afresh.
    block_rewritten();
    mt19937_state::judge_current();
    // Lookups from every position, one past the last candidate too.
    for (int p = 0; p <= N; ++p) {
      const int expected = first_accepted(p);
      if (expected < 0) ++none;
      ASSERT_EQ(expected, mt19937_state::accepted_from(p)) << "from " << p;
    }
  }
  // The fixture must reach every case: open candidates that the logarithm
  // accepts and rejects, and lookups with no accepted candidate ahead.
  EXPECT_GT(band_accepted, 1000);
  EXPECT_GT(band_rejected, 1000);
  EXPECT_GT(none, 40);
}

TEST(RandnLookup, SeesExactlyItsReach) {
  // Every candidate rejected (a divisor of 0) but a few, placed at gaps
  // around the reach, at both parities and at every offset within a byte
  // of the bitmap: lookups must find the accepted one at p + LOOKUP_REACH
  // and must not see one at p + LOOKUP_REACH + 2.
  const int reach = mt19937_state::LOOKUP_REACH;
  double* block = mt19937_state::block;
  int at_reach = 0, past_reach = 0;
  for (int start = 0; start < 8; ++start) {
    std::fill(block, block + N, 0.0);
    const int gaps[] = {reach - 2, reach, reach + 2, reach + 1, reach - 1,
                        reach + 3, 64, 66, reach, reach + 2};
    int k = start;
    for (int g = 0; k + 1 < N; k += gaps[g++ % 10]) {
      // v = 0 with x near 0: far inside the inner bound.
      block[k] = 0.5;
      block[k + 1] = 0.5;
      ASSERT_TRUE(candidate_accepted(block[k], block[k + 1]));
    }
    block_rewritten();
    mt19937_state::judge_current();
    for (int p = 0; p <= N; ++p) {
      const int expected = first_accepted(p);
      ASSERT_EQ(expected, mt19937_state::accepted_from(p))
          << "start " << start << ", from " << p;
      if (expected == p + reach) ++at_reach;
      if (expected < 0 && p + reach + 2 + 1 < N &&
          candidate_accepted(block[p + reach + 2], block[p + reach + 3]))
        ++past_reach;
    }
  }
  EXPECT_GT(at_reach, 20);
  EXPECT_GT(past_reach, 20);
}

// A divisor of 0 has no ratio and is dropped; the judgement has no test
// of its own for it, and relies on its Q, least at V = 1/2, lying above
// the inner bound. Candidates with u = 0 and V around 1/2, on every path:
// never surely accepted, left open where Q lies in the band, and never in
// the block's accepted bits.
TEST(RandnLookup, ADivisorOfZeroIsNeverSurelyAccepted) {
  double* block = mt19937_state::block;
  for (Simd path : EVERY_SIMD) {
    if (!use_simd(path)) continue;
    SCOPED_TRACE(simd_name(path));
    int open = 0;
    for (int shift = 0; shift <= 14; ++shift) {
      for (int k = 0; k < N; ++k)
        block[k] = k % 2 == 0 ? 0.0 : 0.5 + (k / 2 - 156) * std::ldexp(1.0, shift - 32);
      block_rewritten();
      mt19937_state::judge_current();
      const std::vector<std::uint16_t> halves = block_halves();
      leva::Verdicts words[mt19937_state::JUDGED_WORDS];
      leva::judge(halves.data(), N - 1, words);
      for (int w = 0; w < mt19937_state::JUDGED_WORDS; ++w) {
        const leva::Verdicts& verdicts = words[w];
        const std::uint64_t zeros = 0x5555555555555555ull;
        ASSERT_EQ(0u, verdicts.passing & ~verdicts.open & zeros)
            << "shift " << shift << ", word " << w;
        ASSERT_EQ(0u, mt19937_state::accepted[w] & zeros)
            << "shift " << shift << ", word " << w;
        open += __builtin_popcountll(verdicts.open & zeros);
      }
    }
    EXPECT_GT(open, 1000);
  }
  use_program_simd();
}

TEST(RandnLookup, CandidatesJustEitherSideOfABoundGoTheirOwnWay) {
  std::mt19937 engine(7u);
  // Candidates within 2^-16 of a bound, on either side of either bound,
  // and candidates more than 2^-11 from both, beyond the margin (which
  // reaches less than 3e-4 past either bound), which the bounds must settle.
  int near[2][2] = {{0, 0}, {0, 0}};
  int far = 0;
  for (int round = 0; round < 40; ++round) {
    straddle_the_bounds(&engine);
    for (int k = 0; k + 1 < N; k += 2) {
      const double Q = quadratic_at(k);
      for (int i = 0; i < 2; ++i) {
        const double bound = i == 0 ? 0.27597 : 0.27846;
        if (std::fabs(Q - bound) < 0x1p-16) ++near[i][Q > bound];
      }
    }
    block_rewritten();
    mt19937_state::judge_current();
    // Whatever the judging settles by the bounds alone lies on that side of
    // the bound as the loop forms Q: a candidate is surely accepted only inside
    // the inner bound, surely rejected only outside the outer one.
    const std::vector<std::uint16_t> halves = block_halves();
    leva::Verdicts words[mt19937_state::JUDGED_WORDS];
    leva::judge(halves.data(), N - 1, words);
    for (int k = 0; k + 1 < N; ++k) {
      const int first = k / 64 * 64;
      const leva::Verdicts& verdicts = words[k / 64];
      const bool passing = (verdicts.passing >> (k - first)) & 1;
      const bool open = (verdicts.open >> (k - first)) & 1;
      const double Q = quadratic_at(k);
      if (passing && !open) {
        ASSERT_LE(Q, 0.27597) << "candidate " << k;
      }
      if (!passing) {
        ASSERT_GT(Q, 0.27846) << "candidate " << k;
      }
      if (Q <= 0.27597 - 0x1p-11 || Q > 0.27846 + 0x1p-11) {
        ASSERT_FALSE(open) << "candidate " << k << ", Q " << Q;
        far += k % 2 == 0;
      }
    }
    for (int p = 0; p < N; ++p)
      ASSERT_EQ(first_accepted(p), mt19937_state::accepted_from(p))
          << "from " << p;
  }
  for (int i = 0; i < 2; ++i)
    for (int side = 0; side < 2; ++side)
      EXPECT_GT(near[i][side], 1000) << "bound " << i << ", side " << side;
  EXPECT_GT(far, 300);
}

}  // namespace
