// The draws of a run of arms, two arms at a time in the four lanes of a
// double4 wherever their courses are known, one at a time by randg_quick
// where they are not (at the end of a block).
//
// A beta draw X / (X + Y) draws X completely, then Y, so Y's uniforms start
// where X's end, and where that is depends on X's accept and reject
// decisions. In most draws those decisions are the first ones possible:
// each gamma takes the first Leva candidate that the block's judgement
// accepts, and a quick test (squeeze or bounds) accepts that candidate.
// Then every position is known before any arithmetic, and the four gammas
// of two successive arms' draws, among them four divisions, run one
// instruction per operation. Lane by lane they are the operations of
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
    return static_cast<int>(of_first) | static_cast<int>(of_second) << 1;
  };
  keep_flags(both_shapes(first.boosted, second.boosted) << BOOSTED_BITS_AT |
                 both_shapes(first.boosted && !boost_is_square(first.a),
                             second.boosted && !boost_is_square(second.a))
                     << POW_BOOSTED_BITS_AT |
                 both_shapes(wide_squeeze_is_exact(first.c),
                             wide_squeeze_is_exact(second.c))
                     << WIDE_SQUEEZE_BITS_AT |
                 both_shapes(tight_squeeze_is_exact(first.c),
                             tight_squeeze_is_exact(second.c))
                     << TIGHT_SQUEEZE_BITS_AT,
             arm);
}

namespace {
// course_words for each pair of boosted bits: 3, and 4 where boosted. A
// lookup, since the arms past the kept ones have their flags kept anew in
// every round, two to a group of lanes.
const std::uint8_t COURSE_WORDS[4][2] = {{3, 3}, {4, 3}, {3, 4}, {4, 4}};
}  // namespace

void keep_flags(int flags, BetaArm* arm) {
  arm->flags = static_cast<std::uint16_t>(flags);
  std::memcpy(arm->course_words,
              COURSE_WORDS[flag_bits(flags, BOOSTED_BITS_AT) & 3],
              sizeof arm->course_words);
}

namespace {

// Two of an arm's doubles as one value; the arms need not be aligned for
// it.
inline double2 two(const double values[2]) {
  double2 v;
  std::memcpy(&v, values, sizeof v);
  return v;
}

// The lane operations that the AVX2 path does in one instruction each
// where the portable forms of lanes.h take several: the lane bits of a
// test (one movemask, not one per half) and two pairs of doubles loaded
// into one double4 (a load and an insert from memory). The lanes'
// arithmetic is written once over a LaneOps type, PortableLaneOps or
// Avx2LaneOps, which give the same values; FOUR_LANES_AT_ONCE says whether
// a double4 is one register, whose operations are one instruction each.
// Through pointers, which a caller compiled for another target may pass
// where it may not pass a wide vector; the compiler inlines them where the
// target allows.
//
// SQUEEZE_BEFORE_QUOTIENT says whether the lanes' squeeze is decided
// before their division (squeeze_verdict): on x86, where the division is
// long and the branch on the verdict waits for it otherwise; not on
// aarch64, measured under qemu-user alone, where the few more operations
// of that form cost more than the wait (docs/performance.md).
struct PortableLaneOps {
  static const bool FOUR_LANES_AT_ONCE = false;
#if defined(DRAVEL_X86_LANES)
  static const bool SQUEEZE_BEFORE_QUOTIENT = true;
#else
  static const bool SQUEEZE_BEFORE_QUOTIENT = false;
#endif
  static int bits(const mask4* m) { return lane_bits(*m); }
  static void pairs(const double* low, const double* high, double4* out) {
    *out = __builtin_shufflevector(two(low), two(high), 0, 1, 2, 3);
  }
};
#if defined(DRAVEL_AVX2_PATH)
struct Avx2LaneOps {
  static const bool FOUR_LANES_AT_ONCE = true;
  static const bool SQUEEZE_BEFORE_QUOTIENT = true;
  __attribute__((target("avx2"))) static int bits(const mask4* m) {
    return _mm256_movemask_pd((__m256d)*m);
  }
  __attribute__((target("avx2"))) static void pairs(const double* low,
                                                    const double* high,
                                                    double4* out) {
    *out = (double4)_mm256_loadu2_m128d(high, low);
  }
};

// The four lanes' square roots with AVX's, one instruction for the four,
// where lanes.h's portable root takes two of SSE2's and the divider takes
// each of those as long as the one; the same correctly rounded roots.
// Through pointers, which a caller compiled for another target may pass
// where it may not pass a wide vector.
__attribute__((target("avx2"))) inline void square_roots_avx2(
    const double4* x, double4* roots) {
  *roots = (double4)_mm256_sqrt_pd((__m256d)*x);
}

// beta_arm of two arms in the lanes: lanes 0 and 1 are the first arm's
// shapes, 2 and 3 the second's, so each property's lane bits are both
// arms' flags at once. Always inlined, so that it is compiled for the path
// of its caller, beta_arms_avx2.
DRAVEL_ALWAYS_INLINE void arm_pair_in_lanes(const double shapes[4],
                                            BetaArm* first, BetaArm* second) {
  double4 a;
  std::memcpy(&a, shapes, sizeof a);
  const mask4 boosted = is_boosted(a);
  const double4 d = shape_d(a);
  // shape_c(d), its root by square_roots_avx2.
  const double4 nine_d = 9.0 * d;
  double4 root;
  square_roots_avx2(&nine_d, &root);
  const double4 c = 1.0 / root;
  // Each test's lane bits by one AVX movemask, where lanes.h's portable
  // lane_bits takes one for each half and joins them.
  const int boosted_lanes = Avx2LaneOps::bits(&boosted);
  // The square's test divides, and shapes of 1 or more are never boosted.
  int pow_lanes = 0;
  if (boosted_lanes != 0) {
    const mask4 squared = boost_is_square(a);
    pow_lanes = boosted_lanes & ~Avx2LaneOps::bits(&squared);
  }
  const mask4 wide = wide_squeeze_is_exact(c);
  const mask4 tight = tight_squeeze_is_exact(c);
  const int flags = boosted_lanes << BOOSTED_BITS_AT |
                    pow_lanes << POW_BOOSTED_BITS_AT |
                    Avx2LaneOps::bits(&wide) << WIDE_SQUEEZE_BITS_AT |
                    Avx2LaneOps::bits(&tight) << TIGHT_SQUEEZE_BITS_AT;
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
  // The two low bits of each nibble are the first arm's.
  const int FIRST_ARM_BITS = 0x3333;
  keep_flags(flags & FIRST_ARM_BITS, first);
  keep_flags(flags >> 2 & FIRST_ARM_BITS, second);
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

// The four shapes of two beta draws, X1, Y1, X2 and Y2 lane by lane: each
// shape's d and c, and the two arms' flags combined (flag_bits gives each
// property's lane bits).
struct ShapeLanes {
  double4 d;
  double4 c;
  int flags;
};

// The shapes of two arms' draws, the first arm's in lanes 0 and 1.
template <class LaneOps>
DRAVEL_ALWAYS_INLINE ShapeLanes shape_lanes(const BetaArm& first,
                                            const BetaArm& second) {
  ShapeLanes shapes;
  LaneOps::pairs(first.d, second.d, &shapes.d);
  LaneOps::pairs(first.c, second.c, &shapes.c);
  shapes.flags = first.flags | second.flags << 2;
  return shapes;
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

// MASK_OF[flag_bits(flags, at)] of combined flags: the entry's offset is
// the property's nibble masked out in place and shifted to a multiple of
// the entry's size, which the compiler does not find from the index (it
// takes the nibble down, then scales it back up). On the path of every
// step.
DRAVEL_ALWAYS_INLINE const mask4& lane_mask(int flags, int at) {
  static_assert(sizeof(mask4) == 32, "an entry is 2^5 bytes");
  const int nibble = flags & 15 << at;
  const int offset = at <= 5 ? nibble << (5 - at) : nibble >> (at - 5);
  return *reinterpret_cast<const mask4*>(
      reinterpret_cast<const unsigned char*>(MASK_OF) + offset);
}

// What one step of the lanes did: the draws it made, in order, 0 to 2, and
// whether the stream stands where the courses end, so that the courses
// found ahead from there hold. The stream is always past exactly the draws
// made. A step makes fewer draws than its courses know where a lane leaves
// its course:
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
struct LaneValues {
  double4 base;
  double4 cube;
  double4 u;
  double4 z2;
  // The gamma that each lane's candidate gives if accepted, boosted by the
  // square of the course's boost uniform: the plain draw's own except in
  // the lanes of `gammas_inexact`, those boosted by the library's pow or
  // whose boost uniform is 0.
  double4 gamma;
  int gammas_inexact;
};

// The quick tests of lane_accepted for all four lanes at once, a bit per
// lane: accepted by the method's squeeze or the bounds, or rejected by the
// bounds; a lane in neither is for the logarithm test. Only where a
// double4 is one register (AVX2): there one pass over the four lanes costs
// what one lane's scalar pass costs, and it starts as soon as settle_lanes
// does, where a lane's own bounds wait for the lanes before it to be
// looked at (docs/performance.md). Bits of lanes whose b is not positive
// say nothing.
struct QuickVerdicts {
  int accepted;
  int rejected;
};
template <class LaneOps>
DRAVEL_ALWAYS_INLINE QuickVerdicts quick_verdicts(const BetaArm& first,
                                                  const BetaArm& second,
                                                  const LaneValues& values) {
  double4 d;
  LaneOps::pairs(first.d, second.d, &d);
  const LogTestBounds<mask4> bounds =
      log_test_bounds(values.u, values.z2, values.base, values.cube, d);
  const mask4 quick =
      either(method_squeeze(values.u, values.z2), bounds.surely_accepts);
  QuickVerdicts verdicts;
  verdicts.accepted = LaneOps::bits(&quick);
  verdicts.rejected =
      LaneOps::bits(&bounds.surely_rejects) & ~verdicts.accepted;
  return verdicts;
}

// Whether the candidate of lane `lane`, which the squeeze left open and
// whose b is positive, is one that the logarithm test accepts: by the
// quick tests (the method's squeeze, or the bounds, whose one evaluation
// says both ways), else by the test itself. The quick tests' answers come
// from `verdicts` where the path has them (FOUR_LANES_AT_ONCE); elsewhere
// a double4 is two registers or more and its choices several instructions
// each, so the bounds are the lane's own, taken here for the lane looked
// at (nearly always the only one the squeeze left open).
template <class LaneOps>
DRAVEL_ALWAYS_INLINE bool lane_accepted(const QuickVerdicts& verdicts,
                                        const LaneValues& values, int lane,
                                        double d) {
  const double u = values.u[lane], z2 = values.z2[lane];
  const double v = values.cube[lane];
  if constexpr (LaneOps::FOUR_LANES_AT_ONCE) {
    const int bit = 1 << lane;
    if ((verdicts.accepted & bit) != 0) return true;
    return (verdicts.rejected & bit) == 0 && log_test_accepts(u, z2, v, d);
  } else {
    const LogTestBounds<bool> bounds =
        log_test_bounds(u, z2, values.base[lane], v, d);
    if (method_squeeze(u, z2) || bounds.surely_accepts) return true;
    return !bounds.surely_rejects && log_test_accepts(u, z2, v, d);
  }
}

// The draws of a step whose lanes did not all take the common course,
// lane by lane in the plain order X1, Y1, X2, Y2, over the first
// `lane_count` of them (2 or 4), into draws[0] and draws[1] (both
// written). While the stream keeps to the courses, a lane's gamma comes
// from its candidate: accepted by the squeeze (its bit of `squeezed`) or
// else as lane_accepted finds, its boost then drawn as the plain draw
// draws it. The lanes looked at one by one are those of `unsettled`, which
// the squeeze left open or whose gamma the lanes could not form; the
// others are taken as they stand. The first lane whose candidate is
// rejected, or whose boost uniform is 0, leaves its course and ends the
// step as Step says. Inlined into settle_lanes, once for each path.
template <class LaneOps>
DRAVEL_ALWAYS_INLINE Step settle_lanes_in_order(
    const BetaArm& first, const BetaArm& second, const TwoCourses& courses,
    int lane_count, int squeezed, int unsettled, const LaneValues& values,
    double draws[2]) {
  const std::uint32_t candidates[4] = {
      courses.first.candidate_x, courses.first.candidate_y,
      courses.second.candidate_x, courses.second.candidate_y};
  // The lanes not in `unsettled` need no branch of their own; the stream
  // is moved past them at the end, or by the next lane looked at.
  double gammas[4];
  std::memcpy(gammas, &values.gamma, sizeof gammas);
  // Unused where the path takes each lane's own bounds.
  QuickVerdicts verdicts = {0, 0};
  if constexpr (LaneOps::FOUR_LANES_AT_ONCE)
    verdicts = quick_verdicts<LaneOps>(first, second, values);
  bool restart = false;
  int lane = 0;
  for (int open = unsettled;; open &= open - 1) {
    lane = open != 0 ? mt19937_state::lowest_bit(open) : lane_count;
    if (lane == lane_count) {
      mt19937_state::move_to(lane_count == 4 ? courses.second.next
                                             : courses.first.next);
      break;
    }
    const BetaArm& arm = lane < 2 ? first : second;
    const int s = lane & 1;
    const GammaShape g = gamma_shape_kept(arm.a[s], arm.d[s], arm.c[s]);
    // b <= 0: randg draws a new normal right after the candidate.
    const bool dropped = !(values.base[lane] > 0.0);
    mt19937_state::move_to(candidates[lane] + (dropped ? 2 : 3));
    if (dropped || (((squeezed >> lane) & 1) == 0 &&
                    !lane_accepted<LaneOps>(verdicts, values, lane, g.d))) {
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
  if (restart) {
    draws[0] = lane == 2 ? gammas[0] / (gammas[0] + gammas[1]) : 0.0;
    draws[1] = draws[0];
    step.drawn = lane / 2;
    return step;
  }
  // Off course at a first gamma: the second gamma of its draw.
  if (lane < lane_count && (lane & 1) == 0) {
    const BetaArm& arm = lane < 2 ? first : second;
    gammas[lane + 1] =
        randg_quick(gamma_shape_kept(arm.a[1], arm.d[1], arm.c[1]));
  }
  draws[0] = gammas[0] / (gammas[0] + gammas[1]);
  step.drawn = lane < 2 && lane_count == 4 ? 1 : lane_count / 2;
  draws[1] = step.drawn == 2 ? gammas[2] / (gammas[2] + gammas[3]) : draws[0];
  return step;
}

// settle_lanes_in_order for the lanes of each path, chosen by the caller's
// LaneOps. Out of line: about one step in eight on new arms, fewer on
// others. Compiled for the path of its caller, as the draws' loop is, so
// that on AVX2 quick_verdicts takes a double4 in one register, and the
// scalar arithmetic (the gamma that randg_quick finishes) the VEX
// encoding.
DRAVEL_NEVER_INLINE Step settle_lanes(PortableLaneOps, const BetaArm& first,
                                      const BetaArm& second,
                                      const TwoCourses& courses,
                                      int lane_count, int squeezed,
                                      int unsettled, const LaneValues& values,
                                      double draws[2]) {
  return settle_lanes_in_order<PortableLaneOps>(
      first, second, courses, lane_count, squeezed, unsettled, values, draws);
}
#if defined(DRAVEL_AVX2_PATH)
__attribute__((target("avx2"))) DRAVEL_NEVER_INLINE Step settle_lanes(
    Avx2LaneOps, const BetaArm& first, const BetaArm& second,
    const TwoCourses& courses, int lane_count, int squeezed, int unsettled,
    const LaneValues& values, double draws[2]) {
  return settle_lanes_in_order<Avx2LaneOps>(
      first, second, courses, lane_count, squeezed, unsettled, values, draws);
}
#endif

// The fitted squeeze of each lane's candidate, z = n / u1, and b > 0, as
// one lane mask: fitted_squeeze_undivided where the path decides it before
// the quotient, which accepts only lanes that the squeeze of z accepts,
// whose b is positive (randg_quick.h), and gives up only a lane whose u is
// the very last uniform that the squeeze of z accepts, where its margin's
// rounding falls across that uniform; settle_lanes would settle such a
// lane exactly. Elsewhere the squeeze of z itself; the quotient and b are
// the caller's own, formed again by the same operations.
template <class LaneOps>
DRAVEL_ALWAYS_INLINE mask4 squeeze_verdict(const double4& u,
                                           const double4& u1,
                                           const double4& n,
                                           const double4& c,
                                           const mask4& tight) {
  if constexpr (LaneOps::SQUEEZE_BEFORE_QUOTIENT) {
    // fitted_squeeze_k takes z only through its sign, which is n's.
    return fitted_squeeze_undivided(u, u1, n, fitted_squeeze_k(c, n, tight));
  } else {
    const double4 z = n / u1;
    return both(1.0 + c * z > 0.0,
                fitted_squeeze(u, z * z, fitted_squeeze_k(c, z, tight)));
  }
}

// Two successive uniforms of each of the four lanes, from each lane's
// position plus `offset`: the firsts in `first`, the seconds in `second`.
// Where a double4 is one register, loaded as pairs and regrouped, which
// takes fewer instructions than the eight uniforms one by one.
struct LanePairs {
  double4 first;
  double4 second;
};
template <class LaneOps>
DRAVEL_ALWAYS_INLINE LanePairs lane_pairs(std::ptrdiff_t x1, std::ptrdiff_t y1,
                                          std::ptrdiff_t x2, std::ptrdiff_t y2,
                                          int offset) {
  using mt19937_state::block;
  // Where a double4 is two registers, GCC makes the regrouping shuffles
  // across its halves of stores and reloads through the stack, each
  // reload waiting on its stores; loaded one by one, each uniform goes
  // straight into its lane.
  if constexpr (!LaneOps::FOUR_LANES_AT_ONCE) {
    LanePairs pairs;
    pairs.first = double4{block[x1 + offset], block[y1 + offset],
                          block[x2 + offset], block[y2 + offset]};
    pairs.second = double4{block[x1 + offset + 1], block[y1 + offset + 1],
                           block[x2 + offset + 1], block[y2 + offset + 1]};
    return pairs;
  }
  double4 of_x, of_y;
  LaneOps::pairs(block + x1 + offset, block + x2 + offset, &of_x);
  LaneOps::pairs(block + y1 + offset, block + y2 + offset, &of_y);
  LanePairs pairs;
  pairs.first = __builtin_shufflevector(of_x, of_y, 0, 4, 2, 6);
  pairs.second = __builtin_shufflevector(of_x, of_y, 1, 5, 3, 7);
  return pairs;
}

// Two successive beta draws of `first` and `second`, in the four lanes
// along their courses, into draws[0] and draws[1], both written, and what
// the step did into *step: as many draws as the courses know, unless a
// lane leaves its course, and none when no course is known. Always
// inlined, so that it is compiled for the SIMD path of its caller; the
// result through a pointer, which compiles to fewer instructions than a
// returned one (docs/performance.md).
template <class LaneOps>
DRAVEL_ALWAYS_INLINE void draw_two_along(const BetaArm& first_arm,
                                         const BetaArm& second_arm,
                                         const ShapeLanes& shapes,
                                         const TwoCourses& courses,
                                         double draws[2], Step* step) {
  using mt19937_state::block;
  if (courses.known == 0) {
    step->drawn = 0;
    step->on_course = false;
    return;
  }
  const BetaCourse& first = courses.first;
  // Without a known second course the lanes repeat the first (two_courses
  // copies it), so all four lanes compute without a branch.
  const BetaCourse& second = courses.second;
  const std::ptrdiff_t x1 = first.candidate_x, y1 = first.candidate_y;
  const std::ptrdiff_t x2 = second.candidate_x, y2 = second.candidate_y;
  // Each lane's four uniforms, as two pairs: the candidate's (u, V), then
  // the gamma's (u, w). The second pair lies inside the block: a course ends
  // at N at the latest, and an unboosted lane's w is the word after its u,
  // still the course's (or block[N]).
  const LanePairs candidate = lane_pairs<LaneOps>(x1, y1, x2, y2, 0);
  const LanePairs gamma_uniforms = lane_pairs<LaneOps>(x1, y1, x2, y2, 2);
  const double4 n = leva::numerator(candidate.second);
  const double4 u = gamma_uniforms.first;
  // The lanes of the draws whose courses are known.
  const int course_lanes = courses.known == 2 ? 15 : 3;
  // The squeeze accepts nearly every lane; settle_lanes takes the steps
  // where it does not accept every lane.
  const int boosted_lanes = flag_bits(shapes.flags, BOOSTED_BITS_AT);
  const mask4 squeeze_holds = squeeze_verdict<LaneOps>(
      u, candidate.first, n, shapes.c,
      lane_mask(shapes.flags, TIGHT_SQUEEZE_BITS_AT));
  const int squeezed = LaneOps::bits(&squeeze_holds) &
                       flag_bits(shapes.flags, WIDE_SQUEEZE_BITS_AT);
  int unsettled = ~squeezed & course_lanes;
  // The quotient after the verdict: where the verdict does not need it,
  // the quotient written before it is live with the verdict's values, more
  // of them than the eight vector registers of 32-bit x86 hold, and the
  // spills cost that program more than the verdict saves
  // (docs/performance.md).
  const double4 z = n / candidate.first;
  const double4 base = 1.0 + shapes.c * z;
  const double4 cube = base * base * base;
  // boost_power(w, a) * d * v as the plain draw forms it; the factor
  // before v, 1 * d = d in the lanes without a boost. Skipped where no lane
  // is boosted, as where every shape is 1 or more, where it is never
  // taken.
  double4 scaled_d = shapes.d;
  int gammas_inexact = 0;
  if (boosted_lanes != 0) {
    const double4 w = gamma_uniforms.second;
    // The square in every boosted lane: those boosted by the library's pow
    // are settled one by one, with the boosts they take.
    const mask4 boosted = lane_mask(shapes.flags, BOOSTED_BITS_AT);
    const double4 one = {1.0, 1.0, 1.0, 1.0};
    scaled_d = choose(boosted, w * w, one) * scaled_d;
    const mask4 boost_zero = both(boosted, w == 0.0);
    // Lanes boosted by the library's pow, or whose boost uniform is 0, are
    // settled one by one.
    gammas_inexact = flag_bits(shapes.flags, POW_BOOSTED_BITS_AT) |
                     LaneOps::bits(&boost_zero);
    unsettled |= gammas_inexact & course_lanes;
  }
  const double4 gammas = scaled_d * cube;
  if (DRAVEL_UNLIKELY(unsettled != 0)) {
    const double4 z2 = z * z;
    const LaneValues values = {base, cube, u, z2, gammas, gammas_inexact};
    *step = settle_lanes(LaneOps{}, first_arm, second_arm, courses,
                         courses.known == 2 ? 4 : 2, squeezed, unsettled,
                         values, draws);
    return;
  }
  // X / (X + Y) for both draws in lanes 0 and 2; Y + X is X + Y.
  const double4 ratios =
      __builtin_shufflevector(gammas, gammas, 0, 0, 2, 2) /
      (gammas + __builtin_shufflevector(gammas, gammas, 1, 0, 3, 2));
  const double2 pair = __builtin_shufflevector(ratios, ratios, 0, 2);
  std::memcpy(draws, &pair, sizeof pair);
  mt19937_state::move_to(courses.known == 2 ? second.next : first.next);
  step->drawn = courses.known;
  step->on_course = true;
}

// An arm of a run, wherever its constants are: side by side in the run's
// array, or each through its pointer. run_in_lanes is written once over
// both. Always inlined: as a plain inline function it changes how the
// compiler lays out the side-by-side run, which then takes more
// instructions.
DRAVEL_ALWAYS_INLINE const BetaArm& arm_at(const BetaArm* arm) { return *arm; }
DRAVEL_ALWAYS_INLINE const BetaArm& arm_at(const BetaArm* const* arm) {
  return **arm;
}

// The run two arms at a time where both draws take the common course, one
// at a time otherwise; either way in order, from the same stream.
//
// The positions a step's draws read are found one step early, while the
// step before does its arithmetic, on the guess that it draws both of its
// arms and ends on course (most steps do). Finding them is a chain of
// bitmap lookups, each waiting for the last; found early, it is off the
// path that the arithmetic waits on. That is safe because a course depends
// on the block's judgement alone, never on the arithmetic of an earlier
// draw.
template <class LaneOps, class Arm>
DRAVEL_ALWAYS_INLINE void run_in_lanes(const Arm arms[], std::int32_t count,
                                       double draws[]) {
  // The next arm to draw and where its draw goes, moved on together: that
  // takes fewer instructions per step than an index into both.
  const Arm* arm = arms;
  const Arm* const end = arms + count;
  double* draw = draws;
  // This step's courses and the next step's, found while this one
  // computes; the two trade places instead of being copied.
  TwoCourses found[2];
  TwoCourses* courses = &found[0];
  TwoCourses* ahead = &found[1];
  bool ahead_known = false;
  while (end - arm > 1) {
    const ShapeLanes shapes =
        shape_lanes<LaneOps>(arm_at(arm), arm_at(arm + 1));
    if (ahead_known) {
      TwoCourses* const next = ahead;
      ahead = courses;
      courses = next;
    } else {
      courses_from_here(arm_at(arm), arm_at(arm + 1), 2, courses);
    }
    ahead_known = courses->known == 2 && end - arm > 3;
    if (ahead_known)
      two_courses(arm_at(arm + 2), arm_at(arm + 3), 2, courses->second.next,
                  ahead);
    // Both of draw[0] and draw[1] are written; a draw not made is written
    // again by the next step.
    Step step;
    draw_two_along<LaneOps>(arm_at(arm), arm_at(arm + 1), shapes, *courses,
                            draw, &step);
    // Else the stream stands elsewhere than the guess.
    if (step.drawn != 2 || !step.on_course) ahead_known = false;
    // No course: the draw one gamma after the other. (None made on a
    // course: the step's first draw starts again, in the lanes.)
    if (step.drawn == 0 && courses->known == 0) {
      *draw = draw_one(arm_at(arm));
      arm += 1;
      draw += 1;
      continue;
    }
    arm += step.drawn;
    draw += step.drawn;
  }
  if (arm != end) {
    // The last arm alone: its draw in lanes 0 and 1, repeated in 2 and 3.
    const BetaArm& only = arm_at(arm);
    const ShapeLanes shapes = shape_lanes<LaneOps>(only, only);
    TwoCourses last;
    courses_from_here(only, only, 1, &last);
    double two_draws[2];
    Step step;
    draw_two_along<LaneOps>(only, only, shapes, last, two_draws, &step);
    *draw = step.drawn == 1 ? two_draws[0] : draw_one(only);
  }
}

#if defined(DRAVEL_AVX2_PATH)
// The same run compiled for AVX2: the same operations, in VEX encoding,
// which needs fewer instructions (three operands, constants broadcast from
// memory). No fused multiply-add: that is another target, never enabled.
template <class Arm>
__attribute__((target("avx2"))) void run_in_lanes_avx2(const Arm arms[],
                                                       std::int32_t count,
                                                       double draws[]) {
  run_in_lanes<Avx2LaneOps>(arms, count, draws);
}
#endif

}  // namespace

namespace {

// beta_run over either form of the arms, on the path this CPU takes.
template <class Arm>
void run_on_path(const Arm arms[], std::int32_t count, double draws[]) {
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2) {
    run_in_lanes_avx2(arms, count, draws);
    return;
  }
#endif
  run_in_lanes<PortableLaneOps>(arms, count, draws);
}

}  // namespace

void beta_run(const BetaArm arms[], std::int32_t count, double draws[]) {
  run_on_path(arms, count, draws);
}

void beta_run(const BetaArm* const arms[], std::int32_t count,
              double draws[]) {
  run_on_path(arms, count, draws);
}
