// The bounds that settle Leva's exact test without the logarithm must
// never accept a candidate that the test rejects, nor reject one that it
// accepts. Candidates of real blocks seldom come near the test's boundary,
// so these cases also put v there on purpose: for each divisor u, the
// largest v that the exact test accepts is found by bisection over the
// doubles, and the bounds are tried on the doubles around it; the same on
// the grid of second uniforms, by bisection in V. The divisors include both
// ends of their range, the powers of 2 and the ends of the reduction's
// ranges, where the series' argument is 0 or largest.
#include "random/leva_log_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "random/leva.h"
#include "random/mt19937.h"
#include "random/simd_path.h"

namespace {

using mt19937_state::N;

double uniform(std::uint32_t k) { return k * (1.0 / 4294967296.0); }

// What the bounds claim of (u, v) must be what the exact test says.
// Counts the candidates the bounds leave to the logarithm.
struct Tally {
  long tried = 0;
  long undecided = 0;
};

::testing::AssertionResult bounds_hold(double u, double v, Tally* tally) {
  const leva::ExactTestBounds<bool> bounds = leva::exact_test_bounds(u, v);
  const bool exact = leva::exact_test_accepts(u, v);
  ++tally->tried;
  if (bounds.surely_accepts && bounds.surely_rejects)
    return ::testing::AssertionFailure()
           << "both verdicts at u = " << u << ", v = " << v;
  if (bounds.surely_accepts && !exact)
    return ::testing::AssertionFailure()
           << "surely accepted, but the test rejects: u = " << u
           << ", v = " << v;
  if (bounds.surely_rejects && exact)
    return ::testing::AssertionFailure()
           << "surely rejected, but the test accepts: u = " << u
           << ", v = " << v;
  tally->undecided += !bounds.surely_accepts && !bounds.surely_rejects;
  return ::testing::AssertionSuccess();
}

// Divisors where the bounds are most likely to fail: the ends of the
// range, every power of 2 and its neighbours on the grid, and the ends of
// the reduction's two ranges of m (the split in the high word's fraction),
// in every binade; then a spread of uniforms.
std::vector<double> divisors() {
  std::vector<double> u = {uniform(1),           uniform(2),
                           uniform(3),           uniform(0xffffffffu),
                           uniform(0xfffffffeu), uniform(0x80000001u),
                           uniform(0x7fffffffu)};
  for (int e = 1; e <= 32; ++e) {
    const std::uint32_t power = static_cast<std::uint32_t>(1ull << (32 - e));
    for (std::int64_t step = -2; step <= 2; ++step) {
      const std::int64_t at = static_cast<std::int64_t>(power) + step;
      if (at > 0 && at < 0x100000000ll)
        u.push_back(uniform(static_cast<std::uint32_t>(at)));
    }
    // The least m of the upper range and the largest of the lower, as
    // far as the grid reaches in this binade.
    const double split = std::ldexp(1.0 + leva::SPLIT * 0x1p-20, -e);
    const double on_grid = std::floor(split * 4294967296.0);
    for (double step = -2; step <= 2; ++step)
      if (on_grid + step > 0 && on_grid + step < 4294967296.0)
        u.push_back(uniform(static_cast<std::uint32_t>(on_grid + step)));
  }
  std::mt19937 engine(26u);
  for (int i = 0; i < 3000; ++i) u.push_back(uniform(engine()));
  // Divisors near 1 and near 0, where ln u and s are smallest or ln u
  // largest.
  for (int i = 0; i < 300; ++i) {
    u.push_back(uniform(0xffffffffu - engine() % 65536u));
    u.push_back(uniform(1u + engine() % 65536u));
  }
  return u;
}

// The right-hand side's square root, where the boundary lies.
double boundary_guess(double u) {
  return std::sqrt(-4.0 * u * u * std::log(u));
}

TEST(LevaLogBound, NeverDecidesPastTheBoundaryInV) {
  Tally tally;
  long boundaries = 0, settled_near = 0;
  for (double u : divisors()) {
    SCOPED_TRACE(u);
    // The largest v >= 0 that the exact test accepts, by bisection over
    // the bit patterns of the positive doubles, which are in their order.
    std::uint64_t lo = 0, hi = leva::bits_of(2 * boundary_guess(u) + 1e-300);
    ASSERT_TRUE(leva::exact_test_accepts(u, 0.0));
    ASSERT_FALSE(leva::exact_test_accepts(u, leva::real_of(hi)));
    while (hi - lo > 1) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      (leva::exact_test_accepts(u, leva::real_of(mid)) ? lo : hi) = mid;
    }
    ++boundaries;
    for (std::int64_t step = -64; step <= 64; ++step) {
      const double v = leva::real_of(lo + step);
      ASSERT_TRUE(bounds_hold(u, v, &tally)) << step << " doubles from it";
      ASSERT_TRUE(bounds_hold(u, -v, &tally)) << step << " doubles from it";
    }
    // Not a matter of correctness but of use: a few parts in 10^5 from
    // the boundary, the bounds decide.
    const double v = leva::real_of(lo);
    const leva::ExactTestBounds<bool> inside =
        leva::exact_test_bounds(u, v * (1 - 2e-5));
    const leva::ExactTestBounds<bool> outside =
        leva::exact_test_bounds(u, v * (1 + 2e-5));
    settled_near += inside.surely_accepts && outside.surely_rejects;
  }
  EXPECT_GT(boundaries, 3000);
  EXPECT_EQ(settled_near, boundaries);
}

// The largest V in [1/2, 1), as its output, whose v the exact test
// accepts for divisor u, by bisection; false if it accepts every V there.
bool last_accepted_V(double u, std::uint32_t* last) {
  std::uint32_t lo = 0x80000000u, hi = 0xffffffffu;
  if (leva::exact_test_accepts(u, leva::numerator(uniform(hi)))) return false;
  while (hi - lo > 1) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    (leva::exact_test_accepts(u, leva::numerator(uniform(mid))) ? lo : hi) =
        mid;
  }
  *last = lo;
  return true;
}

// The same on the grid of second uniforms, as the numerator forms v.
TEST(LevaLogBound, NeverDecidesPastTheBoundaryInTheSecondUniform) {
  Tally tally;
  long boundaries = 0;
  for (double u : divisors()) {
    SCOPED_TRACE(u);
    std::uint32_t lo;
    if (!last_accepted_V(u, &lo)) continue;
    ++boundaries;
    for (std::int64_t step = -16; step <= 16; ++step) {
      const std::int64_t at = static_cast<std::int64_t>(lo) + step;
      if (at > 0xffffffffll) continue;
      const double V = uniform(static_cast<std::uint32_t>(at));
      ASSERT_TRUE(bounds_hold(u, leva::numerator(V), &tally)) << "V = " << V;
      // Its mirror below 1/2, as far as the grid has one.
      const double mirror =
          uniform(0xffffffffu - static_cast<std::uint32_t>(at));
      ASSERT_TRUE(bounds_hold(u, leva::numerator(mirror), &tally))
          << "V = " << mirror;
      ASSERT_EQ(leva::accepts(u, V), leva::accepts_open(u, V)) << "V = " << V;
      ASSERT_EQ(leva::accepts(u, mirror), leva::accepts_open(u, mirror))
          << "V = " << mirror;
    }
  }
  EXPECT_GT(boundaries, 2000);
}

struct Candidate {
  double u, V;
};

// The candidates just either side of the exact test's boundary in V, for
// each divisor, where the bounds leave the test to the logarithm.
std::vector<Candidate> boundary_candidates() {
  std::vector<Candidate> candidates;
  for (double u : divisors()) {
    std::uint32_t lo;
    if (!last_accepted_V(u, &lo)) continue;
    for (std::uint32_t step = 0; step < 4 && lo + step >= lo; ++step)
      candidates.push_back({u, uniform(lo + step)});
  }
  return candidates;
}

// The lanes' verdicts on four candidates, as lane bits, in double2 on the
// baseline and in double4 on AVX2, as the block's settling takes them.
template <class Real>
DRAVEL_ALWAYS_INLINE int lane_verdicts(const Candidate four[4]) {
  const int LANES = sizeof(Real) / sizeof(double);
  int bits = 0;
  for (int part = 0; part < 4; part += LANES) {
    Real u = {}, V = {};
    for (int lane = 0; lane < LANES; ++lane) {
      u[lane] = four[part + lane].u;
      V[lane] = four[part + lane].V;
    }
    bits |= lane_bits(leva::accepts_open(u, V)) << part;
  }
  return bits;
}
int lane_verdicts_baseline(const Candidate four[4]) {
  return lane_verdicts<double2>(four);
}
#if defined(DRAVEL_AVX2_PATH)
__attribute__((target("avx2"))) int lane_verdicts_avx2(
    const Candidate four[4]) {
  return lane_verdicts<double4>(four);
}
#endif
// The double4 forms on the baseline too, as another path could take them.
int lane_verdicts_in_halves(const Candidate four[4]) {
  return lane_verdicts<double4>(four);
}

// In the lanes, each candidate's verdict is accepts() on it, whatever the
// other lanes hold: candidates at the boundary, which take the logarithm,
// shuffled among candidates of real blocks and divisors of 0.
TEST(LevaLogBound, EachLaneIsItsCandidatesVerdict) {
  std::vector<Candidate> candidates = boundary_candidates();
  const std::size_t at_boundary = candidates.size();
  init_genrand(424242u);
  for (std::size_t i = 0; i < at_boundary; ++i) {
    const double u = i % 50 == 0 ? 0.0 : genrand_real2();
    candidates.push_back({u, genrand_real2()});
  }
  std::mt19937 engine(11u);
  std::shuffle(candidates.begin(), candidates.end(), engine);
  ASSERT_GT(at_boundary, 8000u);
  long with_log = 0;
  for (std::size_t first = 0; first + 4 <= candidates.size(); first += 4) {
    const Candidate* four = &candidates[first];
    int expected = 0;
    for (int lane = 0; lane < 4; ++lane) {
      expected |= leva::accepts(four[lane].u, four[lane].V) << lane;
      const leva::ExactTestBounds<bool> bounds =
          leva::exact_test_bounds(four[lane].u, leva::numerator(four[lane].V));
      with_log += !bounds.surely_accepts && !bounds.surely_rejects;
    }
    ASSERT_EQ(expected, lane_verdicts_baseline(four)) << "group " << first;
    ASSERT_EQ(expected, lane_verdicts_in_halves(four)) << "group " << first;
#if defined(DRAVEL_AVX2_PATH)
    if (simd_path::avx2_available()) {
      ASSERT_EQ(expected, lane_verdicts_avx2(four)) << "group " << first;
    }
#endif
  }
  // Most candidates at the boundary need the logarithm.
  EXPECT_GT(with_log, static_cast<long>(at_boundary / 2));
}

// The candidates of real blocks that the judgement leaves open, and every
// other candidate too: the bounds as the test says, accepts_open as
// accepts, and the logarithm seldom needed.
TEST(LevaLogBound, AgreesWithTheTestOnRealBlocks) {
  Tally open_tally, all_tally;
  long open = 0;
  for (std::uint32_t seed : {5489u, 1u, 20261220u, 0xfffffffeu}) {
    init_genrand(seed);
    for (int round = 0; round < 700; ++round) {
      mt19937_state::regenerate();
      const double* block = mt19937_state::block;
      leva::Verdicts words[mt19937_state::JUDGED_WORDS];
      leva::judge(mt19937_state::high_halves, N - 1, words);
      for (int k = 0; k + 1 < N; ++k) {
        const double u = block[k], V = block[k + 1];
        const bool is_open = (words[k / 64].open >> (k % 64)) & 1;
        ASSERT_TRUE(bounds_hold(u, leva::numerator(V),
                                is_open ? &open_tally : &all_tally))
            << "seed " << seed << ", block " << round << ", candidate " << k;
        if (is_open) {
          ++open;
          ASSERT_EQ(leva::accepts(u, V), leva::accepts_open(u, V))
              << "seed " << seed << ", block " << round << ", candidate " << k;
        }
      }
    }
  }
  EXPECT_GT(open, 10000);
  // Bounds a few parts in 10^6 wide leave about 1 open candidate in 7,000
  // to the logarithm (117 of 818,322 in the blocks of seeds 1 to 199).
  EXPECT_LT(open_tally.undecided * 1000, open_tally.tried);
}

// u = 0 has no logarithm; its bounds are finite and mean nothing, and
// accepts_open drops the candidate whatever V is.
TEST(LevaLogBound, ADivisorOfZeroIsDropped) {
  for (std::uint32_t V :
       {0u, 1u, 0x7fffffffu, 0x80000000u, 0x80000001u, 0xffffffffu}) {
    EXPECT_FALSE(leva::accepts_open(0.0, uniform(V))) << V;
    EXPECT_FALSE(leva::accepts(0.0, uniform(V))) << V;
  }
}

}  // namespace
