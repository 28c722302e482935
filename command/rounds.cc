#include "command/rounds.h"

#include <cstring>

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
// of the success shape and of the failure shape, then c = 1 / sqrt(9 d) of
// both, so that each pair loads as one.
inline void keep_constants(const ArmRow& arm, double kept[]) {
  GammaShape success, failure;
  gammaShapes(success_shape(arm), failure_shape(arm), &success, &failure);
  kept[0] = success.d;
  kept[1] = failure.d;
  kept[2] = success.c;
  kept[3] = failure.c;
}

// The shapes of arm j as GammaShapes, for the draws taken one at a time.
// Arms below `cached` take d and c from scratch, which saves two square
// roots and two divisions per draw; the others work them out.
inline void arm_shapes(const ArmRow table[], std::int32_t j,
                       const double scratch[], std::int32_t cached,
                       GammaShape* success, GammaShape* failure) {
  const ArmRow& arm = table[j];
  if (j < cached) {
    const double* kept = scratch + KEPT_PER_ARM * j;
    *success = gammaShapeKept(success_shape(arm), kept[0], kept[2]);
    *failure = gammaShapeKept(failure_shape(arm), kept[1], kept[3]);
  } else {
    gammaShapes(success_shape(arm), failure_shape(arm), success, failure);
  }
}

// isBoosted of the arm's shapes, from the counts: a count plus 0.5 is
// below 1 only for a count of 0.
inline bool success_boosted(const ArmRow& arm) { return arm.successes == 0; }
inline bool failure_boosted(const ArmRow& arm) {
  return arm.trials == arm.successes;
}

#if DRAVEL_DOUBLE2
// Arm j's d and c, each for both of its shapes, as arm_shapes finds them.
inline void arm_constants(const ArmRow table[], std::int32_t j,
                          const double scratch[], std::int32_t cached,
                          double2* d, double2* c) {
  if (j < cached) {
    // One load for each pair; scratch need not be aligned for it.
    const double* kept = scratch + KEPT_PER_ARM * j;
    std::memcpy(d, kept, sizeof *d);
    std::memcpy(c, kept + 2, sizeof *c);
  } else {
    workingConstants(success_shape(table[j]), failure_shape(table[j]), d, c);
  }
}

// The lanes of arms j and j + 1.
inline ShapeLanes arm_lanes(const ArmRow table[], std::int32_t j,
                            const double scratch[], std::int32_t cached) {
  double2 d1, c1, d2, c2;
  arm_constants(table, j, scratch, cached, &d1, &c1);
  arm_constants(table, j + 1, scratch, cached, &d2, &c2);
  ShapeLanes lanes;
  // Only a boosted lane reads its shape, and a count's shape is below 1
  // only for a count of 0: 0.5.
  lanes.a = double4{0.5, 0.5, 0.5, 0.5};
  lanes.d = __builtin_shufflevector(d1, d2, 0, 1, 2, 3);
  lanes.c = __builtin_shufflevector(c1, c2, 0, 1, 2, 3);
  const ArmRow& first = table[j];
  const ArmRow& second = table[j + 1];
  lanes.boosted = success_boosted(first) | failure_boosted(first) << 1 |
                  success_boosted(second) << 2 | failure_boosted(second) << 3;
  return lanes;
}

// The courses of the draws of arms j and j + 1, from `from` or from where
// the stream stands.
inline void arm_courses(const ArmRow table[], std::int32_t j,
                        std::ptrdiff_t from, CoursePair* courses) {
  coursePair(success_boosted(table[j]), failure_boosted(table[j]),
             success_boosted(table[j + 1]), failure_boosted(table[j + 1]), 2,
             from, courses);
}
inline void arm_courses_from_here(const ArmRow table[], std::int32_t j,
                                  CoursePair* courses) {
  coursesFromHere(success_boosted(table[j]), failure_boosted(table[j]),
                  success_boosted(table[j + 1]), failure_boosted(table[j + 1]),
                  2, courses);
}
#endif

// Counts a draw of arm j into the round's lead.
inline void lead(double draw, std::int32_t j, double* best_value,
                 std::int32_t* best) {
  // A NaN draw compares false and never leads.
  if (draw > *best_value) {
    *best = j;
    *best_value = draw;
  }
}

// One round's winner, or -1. Arms are drawn two at a time where both draws
// take the quick course, one at a time otherwise; either way in table
// order, from the same stream.
//
// The positions a step's draws read are found one step early, while the
// step before does its arithmetic, on the guess that it draws both of its
// arms (it does about 19 times in 20). Finding them is a chain of bitmap
// lookups, each waiting for the last; found early, it is off the path that
// the arithmetic waits on.
__attribute__((always_inline)) inline std::int32_t play_round(
    const ArmRow table[], std::int32_t row_count, const double scratch[],
    std::int32_t cached) {
  std::int32_t best = -1;
  double best_value = 0.0;
  std::int32_t j = 0;
#if DRAVEL_DOUBLE2
  CoursePair ahead;
  bool ahead_known = false;
  while (j + 1 < row_count) {
    const ShapeLanes lanes = arm_lanes(table, j, scratch, cached);
    CoursePair courses;
    if (ahead_known)
      courses = ahead;
    else
      arm_courses_from_here(table, j, &courses);
    ahead_known = courses.known == 2 && j + 3 < row_count;
    if (ahead_known) arm_courses(table, j + 2, courses.second.next, &ahead);
    double2 draws;
    const int drawn = betaPairedAlong(lanes, courses, &draws);
    // Else the stream stands elsewhere than the guess.
    if (drawn != 2) ahead_known = false;
    if (drawn == 0) {
      // What betaPairedAlong declines for the first arm, betaPaired would
      // decline too: the same checks on the same stream.
      lead(betaPlain(gammaShapeKept(success_shape(table[j]), lanes.d[0],
                                    lanes.c[0]),
                     gammaShapeKept(failure_shape(table[j]), lanes.d[1],
                                    lanes.c[1])),
           j, &best_value, &best);
      j += 1;
      continue;
    }
    lead(draws[0], j, &best_value, &best);
    if (drawn == 2) lead(draws[1], j + 1, &best_value, &best);
    j += drawn;
  }
#endif
  // The last arm alone, or every arm where there are no lanes.
  for (; j < row_count; ++j) {
    GammaShape success, failure;
    arm_shapes(table, j, scratch, cached, &success, &failure);
    lead(betaShaped(success, failure), j, &best_value, &best);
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
  for (std::int32_t j = 0; j < cached; ++j)
    keep_constants(table[j], scratch + KEPT_PER_ARM * j);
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
