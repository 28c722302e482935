// Whole runs of the rounds loop against the reference loop, over many
// generated tables and seeds: every arm's wins and the generator's place
// afterwards. The tables run from 1 to 10,000 arms and mix the counts that
// take different paths: zeros (the boosted shape 0.5), all successes,
// small and realistic counts, and counts up to 2^31 - 1.
#include <cstdint>

#include "command/arm_row.h"
#include "command/limits.h"
#include "command/rounds.h"
#include "gtest/gtest.h"
#include "random/beta_run.h"
#include "random/mt19937.h"
#include "tests/reference/reference_variates.h"
#include "tests/support/reference_rounds_check.h"
#include "tests/support/simd_choice.h"

namespace {

const int MOST_ARMS = 1000;

// A small generator of its own for the tables, so that they do not depend
// on a library's distributions.
struct TableMaker {
  std::uint32_t state;
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 4;
  }
  // 0 .. n - 1, n >= 1
  std::int32_t below(std::int32_t n) {
    return static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(n));
  }
};

// Kind 0: tiny counts, zeros frequent. 1: realistic campaign counts.
// 2: huge counts, up to INT32_MAX, with all-success and all-failure rows.
// 3: a mixture of the three, row by row.
void make_table(int kind, int arms, std::uint32_t seed, ArmRow rows[]) {
  TableMaker m{seed};
  for (int j = 0; j < arms; ++j) {
    const int k = kind == 3 ? m.below(3) : kind;
    std::int32_t trials, successes;
    if (k == 0) {
      trials = m.below(4);
      successes = m.below(trials + 1);
    } else if (k == 1) {
      trials = 200 + m.below(50000);
      successes = m.below(20) == 0 ? 0 : m.below(trials / 16 + 1);
    } else {
      trials = m.below(2) ? 2147483647 : 1000000 + m.below(1 << 30);
      const int pick = m.below(4);
      successes = pick == 0 ? 0 : pick == 1 ? trials : m.below(trials);
    }
    rows[j].id = j;
    rows[j].successes = successes;
    rows[j].trials = trials;
    rows[j].weight = 1;
  }
}

TEST(RoundsOverManyTables, SameWinsAndSameStreamPosition) {
  static ArmRow rows[MOST_ARMS];
  const struct {
    int arms;
    int seeds;
    int first_kind;  // the largest table only as the mixture, for time
  } sizes[] = {// Up to 5 arms, each way a round's last steps can fall.
               {1, 12, 0},  {2, 12, 0}, {3, 12, 0}, {4, 12, 0},
               {5, 12, 0},  {40, 6, 0}, {MOST_ARMS, 1, 3}};
  int runs = 0;
  for (const auto& size : sizes) {
    for (int kind = size.first_kind; kind < 4; ++kind) {
      for (int s = 0; s < size.seeds; ++s) {
        const std::uint32_t seed = 1000u * kind + 7919u * s + size.arms;
        SCOPED_TRACE(testing::Message() << size.arms << " arms, kind " << kind
                                        << ", seed " << seed);
        make_table(kind, size.arms, seed, rows);
        expect_reference_rounds(rows, size.arms, seed);
        if (HasFailure()) return;
        ++runs;
      }
    }
  }
  EXPECT_EQ(4 * (5 * 12 + 6) + 1, runs);
}

// The supply keeps the constants of some 8,700 arms (what fits in 512 KiB)
// and works out those of further arms in every round, 256 arms at a time,
// or copies them for arms of few trials; past that point, across spans and
// in a short last span, the draws are still those of one run over the
// whole table. The table mixes arms of few trials with large counts.
TEST(RoundsOverManyTables, SameResultPastTheKeptArms) {
  const int arms = 10000;
  static ArmRow rows[arms];
  static std::int32_t wins[arms], reference_wins[arms];
  const std::uint32_t seed = 20261220u;
  make_table(3, arms, seed, rows);
  for (int j = 0; j < arms; ++j) wins[j] = reference_wins[j] = 0;
  init_genrand(seed);
  run_rounds(rows, arms, wins);
  const std::uint32_t after = genrand_int32();
  // One run of beta_run over the whole table, every arm's constants kept:
  // beta_run is held to the plain draws for runs of every length and
  // alignment elsewhere, so this checks how the rounds split a table into
  // spans, keep constants or work them out, and keep the lead across spans.
  static BetaArm all[arms];
  static double draws[arms];
  for (int j = 0; j < arms; ++j)
    beta_arm(rows[j].successes + 0.5, rows[j].trials - rows[j].successes + 0.5,
             &all[j]);
  init_genrand(seed);
  for (int round = 0; round < ROUNDS; ++round) {
    beta_run(all, arms, draws);
    int best = -1;
    double best_value = 0.0;
    for (int j = 0; j < arms; ++j) {
      if (draws[j] > best_value) {
        best = j;
        best_value = draws[j];
      }
    }
    if (best != -1) ++reference_wins[best];
  }
  for (int j = 0; j < arms; ++j)
    ASSERT_EQ(reference_wins[j], wins[j]) << "arm " << j;
  EXPECT_EQ(genrand_int32(), after);
}

// The test above runs the program's own choice of path (AVX2 rounds, and
// AVX-512 block loops where the CPU has them); these runs hold every path
// that this CPU has to the reference.
TEST(RoundsOverManyTables, SameResultOnEveryPath) {
  static ArmRow rows[MOST_ARMS];
  const int sizes[] = {3, 40, MOST_ARMS};
  for (Simd path : EVERY_SIMD) {
  if (!use_simd(path)) continue;
  SCOPED_TRACE(simd_name(path));
  for (int arms : sizes) {
    // The largest table only as the mixture, for time.
    for (int kind = arms == MOST_ARMS ? 3 : 0; kind < 4; ++kind) {
      const std::uint32_t seed = 555u + 10u * kind + arms;
      SCOPED_TRACE(testing::Message() << arms << " arms, kind " << kind);
      make_table(kind, arms, seed, rows);
      expect_reference_rounds(rows, arms, seed);
    }
  }
  }
  use_program_simd();
}

}  // namespace
