// The draws of a run of arms, two arms at a time in the four lanes of a
// double4 (four at a time in the eight lanes of a double8 on the AVX-512
// path) wherever their courses are known, one at a time by randg_quick
// where they are not (at the end of a block).
//
// A beta draw X / (X + Y) draws X completely, then Y, so Y's uniforms start
// where X's end, and where that is depends on X's accept and reject
// decisions. In most draws those decisions are the first ones possible:
// each gamma takes the first Leva candidate that the block's judgement
// accepts, and a quick test (squeeze or bounds) accepts that candidate.
// Then every position is known before any arithmetic, and the gammas of
// successive arms' draws, among them their divisions, run one instruction
// per operation. Lane by lane they are the operations of
// betaFn's draw, so the values are betaFn's bit for bit. Where a lane's
// quick test fails, the lanes are settled one by one, each gamma from its
// lane as far as the courses hold and by randg_quick from where they stop
// holding, so nothing already computed is drawn again.
#include "random/beta_run.h"

#include <cstddef>
#include <cstring>

#include "random/beta_course.h"
#include "random/lanes.h"
#include "random/mt19937.h"
#include "random/randg.h"
#include "random/randg_quick.h"
#include "random/simd_path.h"

#if defined(DRAVEL_AVX2_PATH)
#include <immintrin.h>
#endif

// Eight lanes where the AVX-512 path has its 32 vector registers: in
// 32-bit code it has 8, too few to hold a step's lanes.
#if defined(DRAVEL_AVX512_PATH) && defined(__x86_64__)
#define DRAVEL_EIGHT_LANES 1
#endif

void beta_arm(double first_shape, double second_shape, BetaArm* arm) {
  const GammaShape first = gamma_shape(first_shape);
  const GammaShape second = gamma_shape(second_shape);
  arm->a[0] = first.a;
  arm->a[1] = second.a;
  arm->d[0] = first.d;
  arm->d[1] = second.d;
  arm->c[0] = first.c;
  arm->c[1] = second.c;
  // Each property's two bits, shape 0's and shape 1's.
  const auto both_shapes = [&](bool of_first, bool of_second) {
    return static_cast<unsigned>(of_first) | static_cast<unsigned>(of_second)
                                                 << 1;
  };
  arm->flags =
      both_shapes(first.boosted, second.boosted) << BOOSTED_BITS_AT |
      both_shapes(first.boosted && boost_is_square(first.a),
                  second.boosted && boost_is_square(second.a))
          << SQUARED_BITS_AT |
      both_shapes(wide_squeeze_is_exact(first.c),
                  wide_squeeze_is_exact(second.c))
          << WIDE_SQUEEZE_BITS_AT |
      both_shapes(tight_squeeze_is_exact(first.c),
                  tight_squeeze_is_exact(second.c))
          << TIGHT_SQUEEZE_BITS_AT;
}

namespace {

#if defined(DRAVEL_AVX2_PATH)
// beta_arm of two arms in the lanes: lanes 0 and 1 are the first arm's
// shapes, 2 and 3 the second's, so each property's lane bits are both
// arms' flags at once. Always inlined, so that it is compiled for the path
// of its caller.
DRAVEL_ALWAYS_INLINE void arm_pair_in_lanes(const double shapes[4],
                                            BetaArm* first, BetaArm* second) {
  double4 a;
  std::memcpy(&a, shapes, sizeof a);
  const mask4 boosted = is_boosted(a);
  const double4 d = shape_d(a);
  const double4 c = shape_c(d);
  const unsigned boosted_lanes = lane_bits(boosted);
  // The square's test divides, and shapes of 1 or more are never boosted.
  const unsigned squared_lanes =
      boosted_lanes != 0 ? lane_bits(both(boosted, boost_is_square(a))) : 0;
  const unsigned flags = boosted_lanes << BOOSTED_BITS_AT |
                    squared_lanes << SQUARED_BITS_AT |
                    static_cast<unsigned>(lane_bits(wide_squeeze_is_exact(c)))
                        << WIDE_SQUEEZE_BITS_AT |
                    static_cast<unsigned>(lane_bits(tight_squeeze_is_exact(c)))
                        << TIGHT_SQUEEZE_BITS_AT;
  const double2 a_low = __builtin_shufflevector(a, a, 0, 1);
  const double2 a_high = __builtin_shufflevector(a, a, 2, 3);
  const double2 d_low = __builtin_shufflevector(d, d, 0, 1);
  const double2 d_high = __builtin_shufflevector(d, d, 2, 3);
  const double2 c_low = __builtin_shufflevector(c, c, 0, 1);
  const double2 c_high = __builtin_shufflevector(c, c, 2, 3);
  std::memcpy(first->a, &a_low, sizeof a_low);
  std::memcpy(second->a, &a_high, sizeof a_high);
  std::memcpy(first->d, &d_low, sizeof d_low);
  std::memcpy(second->d, &d_high, sizeof d_high);
  std::memcpy(first->c, &c_low, sizeof c_low);
  std::memcpy(second->c, &c_high, sizeof c_high);
  // The two low bits of each byte are the first arm's.
  const unsigned FIRST_ARM_BITS = 0x03030303;
  first->flags = flags & FIRST_ARM_BITS;
  second->flags = flags >> 2 & FIRST_ARM_BITS;
}

// Compiled for AVX2 alone, where the lanes' tests are single instructions;
// the baseline's emulated wide registers would test them lane by lane, no
// faster than beta_arm itself. One arm pair after another with nothing
// between them, so that the lanes' square roots and divisions overlap from
// pair to pair.
__attribute__((target("avx2"))) void beta_arms_avx2(const double shapes[],
                                                    const std::int32_t at[],
                                                    std::int32_t count,
                                                    BetaArm arms[]) {
  std::int32_t i = 0;
  for (; i + 2 <= count; i += 2)
    arm_pair_in_lanes(shapes + 2 * i, &arms[at[i]], &arms[at[i + 1]]);
  if (i < count) beta_arm(shapes[2 * i], shapes[2 * i + 1], &arms[at[i]]);
}
#endif

}  // namespace

void beta_arms(const double shapes[], const std::int32_t at[],
               std::int32_t count, BetaArm arms[]) {
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2) {
    beta_arms_avx2(shapes, at, count, arms);
    return;
  }
#endif
  for (std::int32_t i = 0; i < count; ++i)
    beta_arm(shapes[2 * i], shapes[2 * i + 1], &arms[at[i]]);
}

namespace {

// An arm's draw one gamma after the other, by randg_quick: betaFn of the
// arm's shapes. Inlined, so that it is compiled for the path of its
// caller.
DRAVEL_ALWAYS_INLINE double draw_one(const BetaArm& arm) {
  const double x = randg_quick(gamma_shape_kept(arm.a[0], arm.d[0], arm.c[0]));
  const double y = randg_quick(gamma_shape_kept(arm.a[1], arm.d[1], arm.c[1]));
  return x / (x + y);
}

// Two of an arm's doubles as one value; the arms need not be aligned for
// it.
inline double2 two(const double values[2]) {
  double2 v;
  std::memcpy(&v, values, sizeof v);
  return v;
}

// All ones in lane `lane` where that bit of the index is set.
#define DRAVEL_LANE(bits, lane) (((bits) >> (lane) & 1) ? -1LL : 0LL)
#define DRAVEL_MASK_OF(bits)                                            \
  mask4 {                                                               \
    DRAVEL_LANE(bits, 0), DRAVEL_LANE(bits, 1), DRAVEL_LANE(bits, 2), \
        DRAVEL_LANE(bits, 3)                                            \
  }
const mask4 MASK_OF[16] = {
    DRAVEL_MASK_OF(0),  DRAVEL_MASK_OF(1),  DRAVEL_MASK_OF(2),
    DRAVEL_MASK_OF(3),  DRAVEL_MASK_OF(4),  DRAVEL_MASK_OF(5),
    DRAVEL_MASK_OF(6),  DRAVEL_MASK_OF(7),  DRAVEL_MASK_OF(8),
    DRAVEL_MASK_OF(9),  DRAVEL_MASK_OF(10), DRAVEL_MASK_OF(11),
    DRAVEL_MASK_OF(12), DRAVEL_MASK_OF(13), DRAVEL_MASK_OF(14),
    DRAVEL_MASK_OF(15)};
#undef DRAVEL_MASK_OF
#undef DRAVEL_LANE

// The lanes of a step: Real holds two lanes for each of its DRAWS draws,
// X then Y, and Half one lane for each draw. The arithmetic of a step is
// written once over these types, which differ only in width and in how
// they do the few operations below:
// - bits: bit k set where lane k's test holds;
// - pairs: the pair of doubles at each of DRAWS addresses, in lanes 2 k
//   and 2 k + 1;
// - mask_of: all ones in the lanes whose bits are set.
// PortableLanes is the baseline's, in the portable forms of lanes.h;
// Avx2Lanes does the same in one instruction each where those take
// several; Avx512Lanes has eight lanes, the draws of four arms. Through
// pointers, which a caller compiled for another target may pass where it
// may not pass a wide vector; the compiler inlines them where the target
// allows.
struct PortableLanes {
  typedef double4 Real;
  typedef mask4 Mask;
  typedef double2 Half;
  static const int DRAWS = 2;
  static unsigned bits(const Mask* m) { return lane_bits(*m); }
  static void pairs(const double* const at[DRAWS], Real* out) {
    *out = __builtin_shufflevector(two(at[0]), two(at[1]), 0, 1, 2, 3);
  }
  static void mask_of(unsigned bits, Mask* out) { *out = MASK_OF[bits]; }
};
#if defined(DRAVEL_AVX2_PATH)
struct Avx2Lanes {
  typedef double4 Real;
  typedef mask4 Mask;
  typedef double2 Half;
  static const int DRAWS = 2;
  __attribute__((target("avx2"))) static unsigned bits(const Mask* m) {
    return _mm256_movemask_pd((__m256d)*m);
  }
  __attribute__((target("avx2"))) static void pairs(
      const double* const at[DRAWS], Real* out) {
    *out = (Real)_mm256_loadu2_m128d(at[1], at[0]);
  }
  static void mask_of(unsigned bits, Mask* out) { *out = MASK_OF[bits]; }
};
#endif
#if defined(DRAVEL_EIGHT_LANES)
struct Avx512Lanes {
  typedef double8 Real;
  typedef mask8 Mask;
  typedef double4 Half;
  static const int DRAWS = 4;
  __attribute__((target("avx512f,avx512dq"))) static unsigned bits(
      const Mask* m) {
    return _mm512_movepi64_mask((__m512i)*m);
  }
  __attribute__((target("avx512f,avx512dq"))) static void pairs(
      const double* const at[DRAWS], Real* out) {
    const double4 low = (double4)_mm256_loadu2_m128d(at[1], at[0]);
    const double4 high = (double4)_mm256_loadu2_m128d(at[3], at[2]);
    *out = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
  }
  // Computed rather than looked up: a table of the 256 masks would take
  // 16 KiB of the data cache.
  __attribute__((target("avx512f,avx512dq"))) static void mask_of(
      unsigned bits, Mask* out) {
    const mask8 lane_bit = {1, 2, 4, 8, 16, 32, 64, 128};
    *out = (lane_bit & static_cast<long long>(bits)) != 0;
  }
};
#endif

// The shapes of a step's draws, X1, Y1, X2, Y2, ... lane by lane: each
// shape's d and c, and the arms' flags combined (flag_bits gives each
// property's lane bits).
template <class Lanes>
struct ShapeLanes {
  typename Lanes::Real d;
  typename Lanes::Real c;
  unsigned flags;
};

// The lane bits of the arms' flags, draw k's in bits 2 k and 2 k + 1 of
// each property's byte.
template <int DRAWS>
DRAVEL_ALWAYS_INLINE unsigned lane_flags(const BetaArm* const arm[DRAWS]) {
  unsigned flags = 0;
  for (int k = 0; k < DRAWS; ++k) flags |= arm[k]->flags << 2 * k;
  return flags;
}

template <class Lanes>
DRAVEL_ALWAYS_INLINE ShapeLanes<Lanes> shape_lanes(
    const BetaArm* const arm[Lanes::DRAWS]) {
  const int D = Lanes::DRAWS;
  const double* d_at[D];
  const double* c_at[D];
  for (int k = 0; k < D; ++k) {
    d_at[k] = arm[k]->d;
    c_at[k] = arm[k]->c;
  }
  ShapeLanes<Lanes> shapes;
  Lanes::pairs(d_at, &shapes.d);
  Lanes::pairs(c_at, &shapes.c);
  shapes.flags = lane_flags<D>(arm);
  return shapes;
}

// What one step of the lanes did: the draws it made, in order, 0 to
// DRAWS, and whether the stream stands where the courses end, so that the
// courses found ahead from there hold. The stream is always past exactly
// the draws made. A step makes fewer draws than its courses know where a
// lane leaves its course:
// - where a first gamma's candidate is rejected, that gamma's loop would
//   go on from where the candidate left the stream with nothing carried
//   over, which is where a fresh draw of its arm starts. So the step ends
//   with the draws before it, and the next step makes that draw afresh,
//   in the lanes again;
// - otherwise the lane's draw goes on by randg_quick from where the lane
//   left its course, and the step ends with that draw.
// Nothing is drawn twice.
struct Step {
  int drawn;
  bool on_course;
};

// What the lanes computed, for settle_lanes to take lane by lane. Held as
// vectors and filled only on the way to settle_lanes, so that the common
// course's arithmetic keeps them in registers.
template <class Real>
struct LaneValues {
  Real base;
  Real cube;
  Real u;
  Real z2;
  // The gamma that each lane's candidate gives if accepted, boosted by the
  // square of the course's boost uniform: the plain draw's own except in
  // the lanes of `gammas_inexact`, those boosted by the library's pow or
  // whose boost uniform is 0.
  Real gamma;
  unsigned gammas_inexact;
};

// Whether the candidate of lane `lane`, which the squeeze left open, is
// one that the logarithm test accepts: by the quick tests (the method's
// squeeze, or the bounds, whose one evaluation says both ways), else by
// the test itself. Settling them here, one by one, costs less than the
// bounds in all the lanes of every step whose squeeze misses, and it
// spares the lanes a second unpredictable branch.
template <class Real>
inline bool lane_accepted(const LaneValues<Real>& values, int lane, double d) {
  const double u = values.u[lane], z2 = values.z2[lane];
  const LogTestBounds<bool> bounds =
      log_test_bounds(u, z2, values.base[lane], values.cube[lane], d);
  if (method_squeeze(u, z2) || bounds.surely_accepts) return true;
  return !bounds.surely_rejects &&
         log_test_accepts(u, z2, values.cube[lane], d);
}

// The draws of a step whose lanes did not all take the common course,
// lane by lane in the plain order X1, Y1, X2, Y2, ..., over the first
// `lane_count` of them (two for each known course), into draws[0] onwards
// (as many as the step makes). While the stream keeps to the courses, a
// lane's gamma comes from its candidate: accepted by the squeeze (its bit
// of `squeezed`) or else as lane_accepted finds, its boost then drawn as
// the plain draw draws it. The lanes looked at one by one are those of
// `unsettled`, which the squeeze left open or whose gamma the lanes could
// not form; the others are taken as they stand. The first lane whose
// candidate is rejected, or whose boost uniform is 0, leaves its course
// and ends the step as Step says. Out of line: about one step in six on
// new arms in four lanes, fewer on others.
template <class Real>
DRAVEL_NEVER_INLINE Step settle_lanes(const BetaArm* const arm[],
                                      const Courses& courses, int lane_count,
                                      unsigned squeezed, unsigned unsettled,
                                      const LaneValues<Real>& values,
                                      double draws[]) {
  const int LANES = sizeof(Real) / sizeof(double);
  std::ptrdiff_t candidates[LANES];
  for (int lane = 0; lane < lane_count; ++lane)
    candidates[lane] = lane & 1 ? courses.of[lane / 2].candidate_y
                                : courses.of[lane / 2].candidate_x;
  // The lanes not in `unsettled` need no branch of their own; the stream
  // is moved past them at the end, or by the next lane looked at.
  double gammas[LANES];
  std::memcpy(gammas, &values.gamma, sizeof gammas);
  bool restart = false;
  int lane = 0;
  for (unsigned open = unsettled;; open &= open - 1) {
    lane = open != 0 ? mt19937_state::lowest_bit(open) : lane_count;
    if (lane == lane_count) {
      mt19937_state::move_to(courses.of[lane_count / 2 - 1].next);
      break;
    }
    const BetaArm& of_lane = *arm[lane / 2];
    const int s = lane & 1;
    const GammaShape g =
        gamma_shape_kept(of_lane.a[s], of_lane.d[s], of_lane.c[s]);
    // b <= 0: randg draws a new normal right after the candidate.
    const bool dropped = !(values.base[lane] > 0.0);
    mt19937_state::move_to(candidates[lane] + (dropped ? 2 : 3));
    if (dropped || (((squeezed >> lane) & 1) == 0 &&
                    !lane_accepted(values, lane, g.d))) {
      if (s == 0) {
        restart = true;
        break;
      }
      gammas[lane] = randg_quick(g);
      break;
    }
    if (((values.gammas_inexact >> lane) & 1) == 0) continue;
    // A boost uniform of 0 is skipped, and the uniforms after it with it.
    // While on course the block is the lanes' block.
    const bool boost_zero =
        g.boosted && mt19937_state::block[candidates[lane] + 3] == 0.0;
    gammas[lane] = accepted_gamma(g, values.cube[lane]);
    if (boost_zero) break;
  }
  Step step;
  step.on_course = lane == lane_count;
  // The draws before the lane's own are complete; a lane that left its
  // course at a first gamma has its draw's second gamma still to come,
  // unless the draw starts again (restart).
  step.drawn = lane / 2;
  if (!restart && lane < lane_count) {
    if ((lane & 1) == 0) {
      const BetaArm& of_lane = *arm[lane / 2];
      gammas[lane + 1] = randg_quick(
          gamma_shape_kept(of_lane.a[1], of_lane.d[1], of_lane.c[1]));
    }
    step.drawn += 1;
  }
  for (int k = 0; k < step.drawn; ++k)
    draws[k] = gammas[2 * k] / (gammas[2 * k] + gammas[2 * k + 1]);
  return step;
}

// Two successive uniforms of each lane, from each lane's position plus
// `offset`: the firsts in `first`, the seconds in `second`. Loaded as
// pairs and regrouped, which takes fewer instructions than the uniforms
// one by one.
template <class Real>
struct LanePairs {
  Real first;
  Real second;
};
template <class Lanes>
DRAVEL_ALWAYS_INLINE LanePairs<typename Lanes::Real> lane_pairs(
    const Courses& courses, int offset) {
  using mt19937_state::block;
  const int D = Lanes::DRAWS;
  const double* x_at[D];
  const double* y_at[D];
  for (int k = 0; k < D; ++k) {
    x_at[k] = block + courses.of[k].candidate_x + offset;
    y_at[k] = block + courses.of[k].candidate_y + offset;
  }
  typename Lanes::Real of_x, of_y;
  Lanes::pairs(x_at, &of_x);
  Lanes::pairs(y_at, &of_y);
  LanePairs<typename Lanes::Real> pairs;
  pairs.first = firsts_of_pairs(of_x, of_y);
  pairs.second = seconds_of_pairs(of_x, of_y);
  return pairs;
}

// The beta draws of the step's arms, arm[0] to arm[DRAWS - 1], in the
// lanes along their courses, into draws[0] onwards, and what the step did
// into *step: as many draws as the courses know, unless a lane leaves its
// course, and none when no course is known. Always inlined, so that it is
// compiled for the SIMD path of its caller; the result through a pointer,
// which compiles to fewer instructions than a returned one
// (docs/performance.md).
template <class Lanes>
DRAVEL_ALWAYS_INLINE void draw_along(const BetaArm* const arm[],
                                     const ShapeLanes<Lanes>& shapes,
                                     const Courses& courses, double draws[],
                                     Step* step) {
  typedef typename Lanes::Real Real;
  typedef typename Lanes::Mask Mask;
  if (courses.known == 0) {
    step->drawn = 0;
    step->on_course = false;
    return;
  }
  // Without a known course the lanes of a draw repeat the last known one
  // (courses_along copies it), so all lanes compute without a branch.
  // Each lane's four uniforms, as two pairs: the candidate's (u, V), then
  // the gamma's (u, w). The second pair lies inside the block: a course ends
  // at N at the latest, and an unboosted lane's w is the word after its u,
  // still the course's (or block[N]).
  const LanePairs<Real> candidate = lane_pairs<Lanes>(courses, 0);
  const LanePairs<Real> gamma_uniforms = lane_pairs<Lanes>(courses, 2);
  const Real z = leva::numerator(candidate.second) / candidate.first;
  const Real base = 1.0 + shapes.c * z;
  const Real cube = base * base * base;
  const Real u = gamma_uniforms.first;
  const Real z2 = z * z;
  // The lanes of the draws whose courses are known.
  const unsigned course_lanes = (1u << 2 * courses.known) - 1;
  // The squeeze accepts nearly every lane; settle_lanes takes the steps
  // where it does not accept every lane.
  const unsigned boosted_lanes = flag_bits(shapes.flags, BOOSTED_BITS_AT);
  Mask tight;
  Lanes::mask_of(flag_bits(shapes.flags, TIGHT_SQUEEZE_BITS_AT), &tight);
  const Real squeeze_k = fitted_squeeze_k(shapes.c, z, tight);
  const Mask squeeze_holds =
      both(base > 0.0, fitted_squeeze(u, z2, squeeze_k));
  const unsigned squeezed = Lanes::bits(&squeeze_holds) &
                            flag_bits(shapes.flags, WIDE_SQUEEZE_BITS_AT);
  unsigned unsettled = ~squeezed & course_lanes;
  // boost_power(w, a) * d * v as the plain draw forms it; the factor
  // before v, 1 * d = d in the lanes without a boost. Skipped where no lane
  // is boosted, as where every shape is 1 or more, where it is never
  // taken.
  Real scaled_d = shapes.d;
  unsigned gammas_inexact = 0;
  if (boosted_lanes != 0) {
    const Real w = gamma_uniforms.second;
    const unsigned squared_lanes = flag_bits(shapes.flags, SQUARED_BITS_AT);
    Mask squared;
    Lanes::mask_of(squared_lanes, &squared);
    const Real one = Real{} + 1.0;
    scaled_d = choose(squared, w * w, one) * scaled_d;
    const Mask w_zero = w == 0.0;
    // Lanes boosted by the library's pow, or whose boost uniform is 0, are
    // settled one by one.
    gammas_inexact = (boosted_lanes & ~squared_lanes) |
                     (Lanes::bits(&w_zero) & boosted_lanes);
    unsettled |= gammas_inexact & course_lanes;
  }
  const Real gammas = scaled_d * cube;
  if (DRAVEL_UNLIKELY(unsettled != 0)) {
    const LaneValues<Real> values = {base, cube, u, z2, gammas,
                                     gammas_inexact};
    *step = settle_lanes(arm, courses, 2 * courses.known, squeezed,
                         unsettled, values, draws);
    return;
  }
  // X / (X + Y) for every draw, X in the even lanes and Y in the odd.
  const typename Lanes::Half x = even_lanes(gammas), y = odd_lanes(gammas);
  const typename Lanes::Half ratios = x / (x + y);
  std::memcpy(draws, &ratios, sizeof ratios);
  mt19937_state::move_to(courses.of[courses.known - 1].next);
  step->drawn = courses.known;
  step->on_course = true;
}

// The run DRAWS arms at a time where the draws take the common course,
// fewer or one at a time otherwise; either way in order, from the same
// stream. Draws arms from the first while at least DRAWS are left, and
// returns how many it drew.
//
// The positions a step's draws read are found one step early, while the
// step before does its arithmetic, on the guess that it draws all of its
// arms and ends on course (most steps do). Finding them is a chain of
// bitmap lookups, each waiting for the last; found early, it is off the
// path that the arithmetic waits on. That is safe because a course depends
// on the block's judgement alone, never on the arithmetic of an earlier
// draw.
template <class Lanes>
DRAVEL_ALWAYS_INLINE std::int32_t run_in_steps(const BetaArm arms[],
                                               std::int32_t count,
                                               double draws[]) {
  const int D = Lanes::DRAWS;
  std::int32_t j = 0;
  // This step's courses and the next step's, found while this one
  // computes; the two trade places instead of being copied.
  Courses found[2];
  Courses* courses = &found[0];
  Courses* ahead = &found[1];
  bool ahead_known = false;
  while (j + D <= count) {
    const BetaArm* arm[D];
    for (int k = 0; k < D; ++k) arm[k] = &arms[j + k];
    const ShapeLanes<Lanes> shapes = shape_lanes<Lanes>(arm);
    if (ahead_known) {
      Courses* const next = ahead;
      ahead = courses;
      courses = next;
    } else {
      courses_from_here(flag_bits(shapes.flags, BOOSTED_BITS_AT), D, courses);
    }
    ahead_known = courses->known == D && j + 2 * D <= count;
    if (ahead_known) {
      const BetaArm* next_arm[D];
      for (int k = 0; k < D; ++k) next_arm[k] = &arms[j + D + k];
      courses_along(flag_bits(lane_flags<D>(next_arm), BOOSTED_BITS_AT), D,
                    courses->of[D - 1].next, ahead);
    }
    // Every draw that the step makes is written; a draw not made is made
    // by a later step.
    Step step;
    draw_along<Lanes>(arm, shapes, *courses, draws + j, &step);
    // Else the stream stands elsewhere than the guess.
    if (step.drawn != D || !step.on_course) ahead_known = false;
    // No course: the draw one gamma after the other. (None made on a
    // course: the step's first draw starts again, in the lanes.)
    if (step.drawn == 0 && courses->known == 0) {
      draws[j] = draw_one(arms[j]);
      j += 1;
      continue;
    }
    j += step.drawn;
  }
  return j;
}

// The whole run in steps of Lanes, and the last arm, if one is left,
// alone: its draw in the first two lanes, repeated in the others.
template <class Lanes>
DRAVEL_ALWAYS_INLINE void run_in_lanes(const BetaArm arms[],
                                       std::int32_t count, double draws[]) {
  static_assert(Lanes::DRAWS == 2, "steps of two draws leave one arm over");
  const std::int32_t j = run_in_steps<Lanes>(arms, count, draws);
  if (j == count) return;
  const BetaArm* const arm[2] = {&arms[j], &arms[j]};
  const ShapeLanes<Lanes> shapes = shape_lanes<Lanes>(arm);
  Courses last;
  courses_from_here(flag_bits(shapes.flags, BOOSTED_BITS_AT), 1, &last);
  if (last.known == 1) last.of[1] = last.of[0];
  double one_draw[2];
  Step step;
  draw_along<Lanes>(arm, shapes, last, one_draw, &step);
  draws[j] = step.drawn == 1 ? one_draw[0] : draw_one(arms[j]);
}

#if defined(DRAVEL_AVX2_PATH)
// The same run compiled for AVX2: the same operations, in VEX encoding,
// which needs fewer instructions (three operands, constants broadcast from
// memory). No fused multiply-add: that is another target, never enabled.
__attribute__((target("avx2"))) void run_in_lanes_avx2(const BetaArm arms[],
                                                       std::int32_t count,
                                                       double draws[]) {
  run_in_lanes<Avx2Lanes>(arms, count, draws);
}
#endif

#if defined(DRAVEL_EIGHT_LANES)
// Four arms a step in eight lanes, the last one to three arms of the run
// in four. The AVX-512 target also enables fused multiply-add, which
// -ffp-contract=off keeps the compiler from forming, so the lanes still
// perform the scalar operations one rounding each.
__attribute__((target("avx512f,avx512dq"))) void run_in_lanes_avx512(
    const BetaArm arms[], std::int32_t count, double draws[]) {
  const std::int32_t j = run_in_steps<Avx512Lanes>(arms, count, draws);
  run_in_lanes<Avx2Lanes>(arms + j, count - j, draws + j);
}
#endif

}  // namespace

void beta_run(const BetaArm arms[], std::int32_t count, double draws[]) {
#if defined(DRAVEL_EIGHT_LANES)
  if (simd_path::avx512) {
    run_in_lanes_avx512(arms, count, draws);
    return;
  }
#endif
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2) {
    run_in_lanes_avx2(arms, count, draws);
    return;
  }
#endif
  run_in_lanes<PortableLanes>(arms, count, draws);
}
