#include "command/rounds.h"

#include "command/limits.h"
#include "random/simd_path.h"
#include "random/variates.h"

namespace {

// The table reader guarantees 0 <= successes <= trials, so the failure
// count cannot overflow and both shapes are at least 0.5: betaFn's check
// for shapes that are not > 0 can be skipped.
double success_shape(const ArmRow& arm) {
  return static_cast<double>(arm.successes) + 0.5;
}
double failure_shape(const ArmRow& arm) {
  return static_cast<double>(arm.trials - arm.successes) + 0.5;
}

// What scratch keeps for each arm below `cached`, KEPT_PER_ARM doubles: d
// and c = 1 / sqrt(9 d) of the success shape, then of the failure shape.
// Both shapes of arm j. Arms below `cached` take d and c from scratch,
// which saves two square roots and two divisions per draw; the others work
// them out.
inline void arm_shapes(const ArmRow table[], std::int32_t j,
                       const double scratch[], std::int32_t cached,
                       GammaShape* success, GammaShape* failure) {
  const ArmRow& arm = table[j];
  if (j < cached) {
    const double* kept = scratch + KEPT_PER_ARM * j;
    *success = gammaShapeKept(success_shape(arm), kept[0], kept[1]);
    *failure = gammaShapeKept(failure_shape(arm), kept[2], kept[3]);
  } else {
    gammaShapes(success_shape(arm), failure_shape(arm), success, failure);
  }
}

// isBoosted of the arm's shapes, from the counts: a count plus 0.5 is
// below 1 only for a count of 0. Cheaper than the shapes themselves where
// only the course needs them.
inline bool success_boosted(const ArmRow& arm) { return arm.successes == 0; }
inline bool failure_boosted(const ArmRow& arm) {
  return arm.trials == arm.successes;
}

// The courses of the draws of two arms from where the stream stands.
inline void courses_from_here(const GammaShape& a1, const GammaShape& b1,
                              const GammaShape& a2, const GammaShape& b2,
                              CoursePair* courses) {
  courses->known = 0;
  if (mt19937_state::mti >= mt19937_state::N) return;
  leva_state::judge_current();
  coursePair(a1.boosted, b1.boosted, a2.boosted, b2.boosted,
             mt19937_state::mti, courses);
}

// One round's winner, or -1. Arms are drawn two at a time where both draws
// take the quick course, one at a time otherwise; either way in table
// order, from the same stream.
//
// The positions a step's draws read are found one step early, while the
// step before does its arithmetic, on the guess that it draws both of its
// arms (it does about 9 times in 10). Finding them is a chain of bitmap
// lookups, each waiting for the last; found early, it is off the path that
// the arithmetic waits on.
__attribute__((always_inline)) inline std::int32_t play_round(
    const ArmRow table[], std::int32_t row_count, const double scratch[],
    std::int32_t cached) {
  std::int32_t best = -1;
  double best_value = 0.0;
  std::int32_t j = 0;
  CoursePair ahead;
  bool ahead_known = false;
  while (j < row_count) {
    GammaShape success, failure;
    arm_shapes(table, j, scratch, cached, &success, &failure);
    double draws[2];
    int drawn = 1;
    if (j + 1 < row_count) {
      GammaShape next_success, next_failure;
      arm_shapes(table, j + 1, scratch, cached, &next_success, &next_failure);
      CoursePair courses;
      if (ahead_known)
        courses = ahead;
      else
        courses_from_here(success, failure, next_success, next_failure,
                          &courses);
      ahead_known = courses.known == 2 && j + 3 < row_count;
      if (ahead_known)
        coursePair(success_boosted(table[j + 2]),
                   failure_boosted(table[j + 2]),
                   success_boosted(table[j + 3]),
                   failure_boosted(table[j + 3]), courses.second.next, &ahead);
      drawn = betaPairedAlong(success, failure, next_success, next_failure,
                              courses, &draws[0], &draws[1]);
      // Else the stream stands elsewhere than the guess.
      if (drawn != 2) ahead_known = false;
      // What betaPairedAlong declines for the first arm, betaPaired would
      // decline too: the same checks on the same stream.
      if (drawn == 0) {
        draws[0] = betaPlain(success, failure);
        drawn = 1;
      }
    } else {
      draws[0] = betaShaped(success, failure);  // the last arm, alone
    }
    for (int k = 0; k < drawn; ++k) {
      // A NaN draw compares false and never leads.
      if (draws[k] > best_value) {
        best = j + k;
        best_value = draws[k];
      }
    }
    j += drawn;
  }
  return best;
}

// Inlined into each caller, so that each compiles it for its own target.
__attribute__((always_inline)) inline void play_rounds(const ArmRow table[],
                                                       std::int32_t row_count,
                                                       std::int32_t wins[],
                                                       const double scratch[],
                                                       std::int32_t cached) {
  for (std::int32_t round = 1; round <= ROUNDS; ++round) {
    const std::int32_t best = play_round(table, row_count, scratch, cached);
    if (best != -1) ++wins[best];
  }
}

#if defined(DRAVEL_AVX2_PATH)
// The same rounds compiled for AVX2: the same operations, in VEX encoding,
// which needs fewer instructions (three operands, constants broadcast from
// memory). No fused multiply-add: that is another target, never enabled.
__attribute__((target("avx2"))) void play_rounds_avx2(const ArmRow table[],
                                                      std::int32_t row_count,
                                                      std::int32_t wins[],
                                                      const double scratch[],
                                                      std::int32_t cached) {
  play_rounds(table, row_count, wins, scratch, cached);
}
#endif

}  // namespace

void run_rounds_caching(const ArmRow table[], std::int32_t row_count,
                        std::int32_t wins[], double scratch[],
                        std::int32_t cached) {
  if (cached > row_count) cached = row_count;
  for (std::int32_t j = 0; j < cached; ++j) {
    GammaShape success, failure;
    gammaShapes(success_shape(table[j]), failure_shape(table[j]), &success,
                &failure);
    double* kept = scratch + KEPT_PER_ARM * j;
    kept[0] = success.d;
    kept[1] = success.c;
    kept[2] = failure.d;
    kept[3] = failure.c;
  }
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2) {
    play_rounds_avx2(table, row_count, wins, scratch, cached);
    return;
  }
#endif
  play_rounds(table, row_count, wins, scratch, cached);
}

void run_rounds(const ArmRow table[], std::int32_t row_count,
                std::int32_t wins[], double scratch[]) {
  run_rounds_caching(table, row_count, wins, scratch, CACHED_ARMS);
}
