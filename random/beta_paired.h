// The common beta draw with both of its gamma draws side by side, one in
// each lane of a double2, and two such draws at once in the four lanes of
// a double4.
//
// A beta draw X / (X + Y) draws X completely, then Y, so Y's uniforms start
// where X's end, and where that is depends on X's accept and reject
// decisions. In most draws those decisions are the first ones possible: each
// gamma takes the candidate of the first Leva pair that the block's bitmap
// accepts, and a quick test (squeeze or bounds) accepts that candidate.
// Then every position is known before any arithmetic, and the gammas'
// operations, among them two divisions each, run one instruction per
// operation for two gammas, or for four. Lane by lane they are the operations of the
// single draw, so the values are those of the single draw bit for bit.
#ifndef DRAVEL_RANDOM_BETA_PAIRED_H
#define DRAVEL_RANDOM_BETA_PAIRED_H

#include <cstddef>

#include "random/lanes.h"
#include "random/mt19937.h"
#include "random/randg.h"
#include "random/randn.h"

#if DRAVEL_DOUBLE2
// Where a beta draw's uniforms lie if it takes the common course: X's Leva
// pair, then X's u and X's boost uniform if boosted; Y's likewise; `next`
// is the position after the draw. Positions are block indices of the
// machine's own width, which address the block without a widening step.
struct BetaCourse {
  std::ptrdiff_t pair_x;
  std::ptrdiff_t pair_y;
  std::ptrdiff_t next;
};

// The course of a draw that starts at `from`, for shapes that are boosted
// or not; false when a pair is not in the bitmap words looked at or a
// uniform falls outside the block. Needs only the positions and the
// judged block, no arithmetic.
inline bool betaCourse(bool a_boosted, bool b_boosted, std::ptrdiff_t from,
                       BetaCourse* course) {
  // Positions from N - 1 on find no pair, so neither start is checked:
  // `from` is at most N, and y_from at most N + 2.
  static_assert(64 * leva_state::WORDS > mt19937_state::N + 2,
                "every start has a bitmap word");
  course->pair_x = leva_state::accepted_from(from);
  if (course->pair_x < 0) return false;
  const std::ptrdiff_t y_from = course->pair_x + 3 + a_boosted;
  course->pair_y = leva_state::accepted_from(y_from);
  if (course->pair_y < 0) return false;
  course->next = course->pair_y + 3 + b_boosted;
  return course->next <= mt19937_state::N;
}

// The courses of one or two consecutive draws, the second from where the
// first ends; `known` says how many of them are known, in order.
struct CoursePair {
  BetaCourse first;
  BetaCourse second;
  int known;
};

// The courses of `draws` (1 or 2) consecutive draws from `from`, for
// shapes that are boosted or not. (Flags one by one: GCC 12 does not undo
// their packing into one word, which costs 9 instructions per draw.)
inline void coursePair(bool a1_boosted, bool b1_boosted, bool a2_boosted,
                       bool b2_boosted, int draws, std::ptrdiff_t from,
                       CoursePair* courses) {
  courses->known = 0;
  if (!betaCourse(a1_boosted, b1_boosted, from, &courses->first)) return;
  courses->known = 1;
  if (draws == 2 && betaCourse(a2_boosted, b2_boosted, courses->first.next,
                               &courses->second))
    courses->known = 2;
}

// coursePair from where the stream stands: none when the block is used up,
// else along the block's judgement.
inline void coursesFromHere(bool a1_boosted, bool b1_boosted, bool a2_boosted,
                            bool b2_boosted, int draws, CoursePair* courses) {
  courses->known = 0;
  if (mt19937_state::mti >= mt19937_state::N) return;
  leva_state::judge_current();
  coursePair(a1_boosted, b1_boosted, a2_boosted, b2_boosted, draws,
             mt19937_state::mti, courses);
}

// Both gammas' candidates along the course: whether both are kept (v > 0)
// and accepted by a quick test; then *dv holds d v and *v the cubes.
inline bool betaCandidates(const GammaShape& a, const GammaShape& b,
                           const BetaCourse& course, double2* dv, double2* v) {
  using mt19937_state::block;
  const std::ptrdiff_t x = course.pair_x;
  const std::ptrdiff_t y = course.pair_y;
  const double2 z = leva_state::numerator(double2{block[x + 1], block[y + 1]}) /
                    double2{block[x], block[y]};
  const double2 c = {a.c, b.c};
  const double2 d = {a.d, b.d};
  const double2 base = 1.0 + c * z;
  const double2 cube = base * base * base;
  const double2 u = {block[x + 2], block[y + 2]};
  *v = cube;
  *dv = d * cube;
  return bothHold(both(base > 0.0, quickAccept(u, z * z, base, cube, d)));
}

// The draw from accepted candidates, with the boosts; false if a boost
// uniform is 0, which the plain draw skips.
inline bool betaFromCandidates(const GammaShape& a, const GammaShape& b,
                               const BetaCourse& course, double2 dv, double2 v,
                               double* draw) {
  using mt19937_state::block;
  double x = dv[0];
  double y = dv[1];
  if (a.boosted) {
    const double w = block[course.pair_x + 3];
    if (w == 0.0) return false;
    x = boostPower(w, a.a) * a.d * v[0];
  }
  if (b.boosted) {
    const double w = block[course.pair_y + 3];
    if (w == 0.0) return false;
    y = boostPower(w, b.a) * b.d * v[1];
  }
  *draw = x / (x + y);
  return true;
}

// The four shapes of two beta draws, X1, Y1, X2 and Y2 lane by lane: each
// shape (read only where boosted, for the boost's exponent), its d and c,
// and in bit k whether lane k is boosted.
struct ShapeLanes {
  double4 a;
  double4 d;
  double4 c;
  int boosted;
};

// Lane k of *gammas boosted if its shape is; false if the boost uniform
// is 0, which the plain draw skips.
inline bool boostLane(const ShapeLanes& shapes, int k, std::ptrdiff_t pair,
                      double4 cube, double4* gammas) {
  if (((shapes.boosted >> k) & 1) == 0) return true;
  const double w = mt19937_state::block[pair + 3];
  if (w == 0.0) return false;
  (*gammas)[k] = boostPower(w, shapes.a[k]) * shapes.d[k] * cube[k];
  return true;
}

// Two consecutive beta draws along their courses, in the four lanes.
// Returns how many of them took the common course, in order, with the
// stream moved past exactly those; *draws holds them.
inline int betaPairedAlong(const ShapeLanes& shapes, const CoursePair& courses,
                           double2* draws) {
  using mt19937_state::block;
  if (courses.known == 0) return 0;
  const BetaCourse& first = courses.first;
  // Without a known second course the lanes repeat the first: positions
  // inside the block, so all four lanes compute without a branch.
  const BetaCourse& second = courses.known == 2 ? courses.second : first;
  const std::ptrdiff_t x1 = first.pair_x, y1 = first.pair_y;
  const std::ptrdiff_t x2 = second.pair_x, y2 = second.pair_y;
  const double4 z =
      leva_state::numerator(
          double4{block[x1 + 1], block[y1 + 1], block[x2 + 1], block[y2 + 1]}) /
      double4{block[x1], block[y1], block[x2], block[y2]};
  const double4 base = 1.0 + shapes.c * z;
  const double4 cube = base * base * base;
  const double4 u = {block[x1 + 2], block[y1 + 2], block[x2 + 2],
                     block[y2 + 2]};
  const int usable =
      laneBits(both(base > 0.0, quickAccept(u, z * z, base, cube, shapes.d)));
  double4 gammas = shapes.d * cube;
  if ((usable & 3) != 3 || !boostLane(shapes, 0, x1, cube, &gammas) ||
      !boostLane(shapes, 1, y1, cube, &gammas))
    return 0;
  const bool both_drawn = courses.known == 2 && usable == 15 &&
                          boostLane(shapes, 2, x2, cube, &gammas) &&
                          boostLane(shapes, 3, y2, cube, &gammas);
  // X / (X + Y) for both draws in lanes 0 and 2; Y + X is X + Y.
  const double4 ratios =
      __builtin_shufflevector(gammas, gammas, 0, 0, 2, 2) /
      (gammas + __builtin_shufflevector(gammas, gammas, 1, 0, 3, 2));
  *draws = __builtin_shufflevector(ratios, ratios, 0, 2);
  mt19937_state::mti = static_cast<int>(both_drawn ? second.next : first.next);
  return both_drawn ? 2 : 1;
}

// The lanes of two draws' prepared shapes.
inline ShapeLanes shapeLanes(const GammaShape& a1, const GammaShape& b1,
                             const GammaShape& a2, const GammaShape& b2) {
  ShapeLanes lanes;
  lanes.a = double4{a1.a, b1.a, a2.a, b2.a};
  lanes.d = double4{a1.d, b1.d, a2.d, b2.d};
  lanes.c = double4{a1.c, b1.c, a2.c, b2.c};
  lanes.boosted = a1.boosted | b1.boosted << 1 | a2.boosted << 2 |
                  b2.boosted << 3;
  return lanes;
}
#endif

// Beta for prepared shapes when the draw takes the common course; then it
// stores the draw, moves the stream past the uniforms that the plain draw
// consumes, and returns true (about 19 draws in 20 on a realistic table).
// Otherwise it returns false with the stream untouched, for the plain draw
// to take over: the quick path needs every uniform inside the current
// block, the first candidates kept (v > 0) and accepted without a
// logarithm, and boost uniforms that are not 0.
inline bool betaPaired(const GammaShape& a, const GammaShape& b,
                       double* draw) {
#if DRAVEL_DOUBLE2
  // Two lanes, not four: on the SSE2 baseline, which betaFn runs on, a
  // double4 takes two registers for every value; through betaPairedAlong
  // betaFn took 39 instead of 15 ns.
  CoursePair courses;
  coursesFromHere(a.boosted, b.boosted, false, false, 1, &courses);
  double2 dv, v;
  if (courses.known == 0 ||
      !betaCandidates(a, b, courses.first, &dv, &v) ||
      !betaFromCandidates(a, b, courses.first, dv, v, draw))
    return false;
  mt19937_state::mti = static_cast<int>(courses.first.next);
  return true;
#else
  (void)a;
  (void)b;
  (void)draw;
  return false;
#endif
}

// Two consecutive beta draws, (a1, b1) and then (a2, b2), the second's
// arithmetic beside the first's. Returns how many of them took the common
// course, in order: 2, 1 (the first; the second is left to the caller) or
// 0, with the stream moved past exactly those.
inline int betaPairedTwice(const GammaShape& a1, const GammaShape& b1,
                           const GammaShape& a2, const GammaShape& b2,
                           double* draw1, double* draw2) {
#if DRAVEL_DOUBLE2
  CoursePair courses;
  coursesFromHere(a1.boosted, b1.boosted, a2.boosted, b2.boosted, 2,
                  &courses);
  double2 draws = {0.0, 0.0};
  const int drawn =
      betaPairedAlong(shapeLanes(a1, b1, a2, b2), courses, &draws);
  *draw1 = draws[0];
  *draw2 = draws[1];
  return drawn;
#else
  (void)a1;
  (void)b1;
  (void)a2;
  (void)b2;
  (void)draw1;
  (void)draw2;
  return 0;
#endif
}

#endif
