// The draws of a run of arms, two arms at a time in the four lanes of a
// double4 where both take the common course, one at a time by beta_plain
// otherwise.
//
// A beta draw X / (X + Y) draws X completely, then Y, so Y's uniforms start
// where X's end, and where that is depends on X's accept and reject
// decisions. In most draws those decisions are the first ones possible:
// each gamma takes the first Leva candidate that the block's judgement
// accepts, and a quick test (squeeze or bounds) accepts that candidate.
// Then every position is known before any arithmetic, and the four gammas
// of two successive arms' draws, among them four divisions, run one
// instruction per operation. Lane by lane they are the operations of the
// plain draw, so the values are those of the plain draw bit for bit.
#include "random/beta_run.h"

#include <cstddef>
#include <cstring>

#include "random/beta.h"
#include "random/beta_course.h"
#include "random/lanes.h"
#include "random/mt19937.h"
#include "random/randg.h"
#include "random/randn.h"
#include "random/simd_path.h"

void beta_arm(double first_shape, double second_shape, BetaArm* arm) {
  const GammaShape first = gamma_shape(first_shape);
  const GammaShape second = gamma_shape(second_shape);
  arm->a[0] = first.a;
  arm->a[1] = second.a;
  arm->d[0] = first.d;
  arm->d[1] = second.d;
  arm->c[0] = first.c;
  arm->c[1] = second.c;
  arm->boosted = first.boosted | second.boosted << 1;
}

namespace {

// An arm's draw the plain way, inlined so that it is compiled for the
// path of its caller.
DRAVEL_ALWAYS_INLINE double plain_draw(const BetaArm& arm) {
  return beta_plain(gamma_shape_kept(arm.a[0], arm.d[0], arm.c[0]),
                    gamma_shape_kept(arm.a[1], arm.d[1], arm.c[1]));
}

#if DRAVEL_LANES
// The four shapes of two beta draws, X1, Y1, X2 and Y2 lane by lane: each
// shape (read only where boosted, for the boost's exponent), its d and c,
// and in bit k whether lane k is boosted.
struct ShapeLanes {
  double4 a;
  double4 d;
  double4 c;
  int boosted;
};

// Two of an arm's doubles as one value; the arms need not be aligned for
// it.
inline double2 two(const double values[2]) {
  double2 v;
  std::memcpy(&v, values, sizeof v);
  return v;
}

// The lanes of two arms' draws, the first arm's in lanes 0 and 1.
inline ShapeLanes shape_lanes(const BetaArm& first, const BetaArm& second) {
  ShapeLanes lanes;
  lanes.a = __builtin_shufflevector(two(first.a), two(second.a), 0, 1, 2, 3);
  lanes.d = __builtin_shufflevector(two(first.d), two(second.d), 0, 1, 2, 3);
  lanes.c = __builtin_shufflevector(two(first.c), two(second.c), 0, 1, 2, 3);
  lanes.boosted = first.boosted | second.boosted << 2;
  return lanes;
}

// Lane k of *gammas boosted if its shape is; false if the boost uniform
// is 0, which the plain draw skips.
inline bool boost_lane(const ShapeLanes& shapes, int k,
                       std::ptrdiff_t candidate, double4 cube,
                       double4* gammas) {
  if (((shapes.boosted >> k) & 1) == 0) return true;
  const double w = mt19937_state::block[candidate + 3];
  if (w == 0.0) return false;
  (*gammas)[k] = boost_power(w, shapes.a[k]) * shapes.d[k] * cube[k];
  return true;
}

// Two successive beta draws along their courses, in the four lanes.
// Returns how many of them took the common course, in order, with the
// stream moved past exactly those; *draws holds them.
inline int draw_two_along(const ShapeLanes& shapes, const TwoCourses& courses,
                        double2* draws) {
  using mt19937_state::block;
  if (courses.known == 0) return 0;
  const BetaCourse& first = courses.first;
  // Without a known second course the lanes repeat the first: positions
  // inside the block, so all four lanes compute without a branch.
  const BetaCourse& second = courses.known == 2 ? courses.second : first;
  const std::ptrdiff_t x1 = first.candidate_x, y1 = first.candidate_y;
  const std::ptrdiff_t x2 = second.candidate_x, y2 = second.candidate_y;
  const double4 z =
      leva::numerator(
          double4{block[x1 + 1], block[y1 + 1], block[x2 + 1], block[y2 + 1]}) /
      double4{block[x1], block[y1], block[x2], block[y2]};
  const double4 base = 1.0 + shapes.c * z;
  const double4 cube = base * base * base;
  const double4 u = {block[x1 + 2], block[y1 + 2], block[x2 + 2],
                     block[y2 + 2]};
  const int usable =
      lane_bits(both(base > 0.0, quick_accept(u, z * z, base, cube, shapes.d)));
  double4 gammas = shapes.d * cube;
  if ((usable & 3) != 3 || !boost_lane(shapes, 0, x1, cube, &gammas) ||
      !boost_lane(shapes, 1, y1, cube, &gammas))
    return 0;
  const bool both_drawn = courses.known == 2 && usable == 15 &&
                          boost_lane(shapes, 2, x2, cube, &gammas) &&
                          boost_lane(shapes, 3, y2, cube, &gammas);
  // X / (X + Y) for both draws in lanes 0 and 2; Y + X is X + Y.
  const double4 ratios =
      __builtin_shufflevector(gammas, gammas, 0, 0, 2, 2) /
      (gammas + __builtin_shufflevector(gammas, gammas, 1, 0, 3, 2));
  *draws = __builtin_shufflevector(ratios, ratios, 0, 2);
  mt19937_state::move_to(both_drawn ? second.next : first.next);
  return both_drawn ? 2 : 1;
}

// The run two arms at a time where both draws take the common course, one
// at a time otherwise; either way in order, from the same stream.
//
// The positions a step's draws read are found one step early, while the
// step before does its arithmetic, on the guess that it draws both of its
// arms (it does about 19 times in 20). Finding them is a chain of bitmap
// lookups, each waiting for the last; found early, it is off the path that
// the arithmetic waits on. That is safe because a course depends on the
// block's judgement alone, never on the arithmetic of an earlier draw.
DRAVEL_ALWAYS_INLINE void run_in_lanes(const BetaArm arms[],
                                       std::int32_t count, double draws[]) {
  std::int32_t j = 0;
  TwoCourses ahead;
  bool ahead_known = false;
  while (j + 1 < count) {
    const ShapeLanes lanes = shape_lanes(arms[j], arms[j + 1]);
    TwoCourses courses;
    if (ahead_known)
      courses = ahead;
    else
      courses_from_here(lanes.boosted, 2, &courses);
    ahead_known = courses.known == 2 && j + 3 < count;
    if (ahead_known)
      two_courses(arms[j + 2].boosted | arms[j + 3].boosted << 2, 2,
                  courses.second.next, &ahead);
    double2 two_draws;
    const int drawn = draw_two_along(lanes, courses, &two_draws);
    // Else the stream stands elsewhere than the guess.
    if (drawn != 2) ahead_known = false;
    if (drawn == 0) {
      draws[j] = plain_draw(arms[j]);
      j += 1;
      continue;
    }
    draws[j] = two_draws[0];
    if (drawn == 2) draws[j + 1] = two_draws[1];
    j += drawn;
  }
  if (j < count) {
    // The last arm alone: its draw in lanes 0 and 1, repeated in 2 and 3.
    const ShapeLanes lanes = shape_lanes(arms[j], arms[j]);
    TwoCourses courses;
    courses_from_here(lanes.boosted, 1, &courses);
    double2 two_draws;
    draws[j] = draw_two_along(lanes, courses, &two_draws) == 1
                   ? two_draws[0]
                   : plain_draw(arms[j]);
  }
}

#if defined(DRAVEL_AVX2_PATH)
// The same run compiled for AVX2: the same operations, in VEX encoding,
// which needs fewer instructions (three operands, constants broadcast from
// memory). No fused multiply-add: that is another target, never enabled.
__attribute__((target("avx2"))) void run_in_lanes_avx2(const BetaArm arms[],
                                                       std::int32_t count,
                                                       double draws[]) {
  run_in_lanes(arms, count, draws);
}
#endif
#endif

}  // namespace

void beta_run(const BetaArm arms[], std::int32_t count, double draws[]) {
#if DRAVEL_LANES
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2) {
    run_in_lanes_avx2(arms, count, draws);
    return;
  }
#endif
  run_in_lanes(arms, count, draws);
#else
  for (std::int32_t j = 0; j < count; ++j) draws[j] = plain_draw(arms[j]);
#endif
}
