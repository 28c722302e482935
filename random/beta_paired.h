// The common beta draw with both of its gamma draws side by side, one in
// each lane of a double2, and two such draws at once.
//
// A beta draw X / (X + Y) draws X completely, then Y, so Y's uniforms start
// where X's end, and where that is depends on X's accept and reject
// decisions. In most draws those decisions are the first ones possible: each
// gamma takes the candidate of the first Leva pair that the block's bitmap
// accepts, and a quick test (squeeze or bounds) accepts that candidate.
// Then every position is known before any arithmetic, and the gammas'
// operations, among them two divisions each, run one instruction per
// operation for two gammas. Lane by lane they are the operations of the
// single draw, so the values are those of the single draw bit for bit.
#ifndef DRAVEL_RANDOM_BETA_PAIRED_H
#define DRAVEL_RANDOM_BETA_PAIRED_H

#include "random/double2.h"
#include "random/mt19937.h"
#include "random/randg.h"
#include "random/randn.h"

#if DRAVEL_DOUBLE2
// Where a beta draw's uniforms lie if it takes the common course: X's Leva
// pair, then X's u and X's boost uniform if boosted; Y's likewise; `next`
// is the position after the draw.
struct BetaCourse {
  int pair_x;
  int pair_y;
  int next;
};

// The course of a draw that starts at `from`; false when a pair is not
// in the bitmap word looked at or a uniform falls outside the block.
inline bool betaCourse(const GammaShape& a, const GammaShape& b, int from,
                       BetaCourse* course) {
  using mt19937_state::N;
  if (from >= N) return false;
  course->pair_x = leva_state::accepted_from(from);
  if (course->pair_x < 0) return false;
  const int y_from = course->pair_x + 3 + a.boosted;
  if (y_from >= N) return false;
  course->pair_y = leva_state::accepted_from(y_from);
  if (course->pair_y < 0) return false;
  course->next = course->pair_y + 3 + b.boosted;
  return course->next <= N;
}

// Both gammas' candidates along the course: whether both are kept (v > 0)
// and accepted by a quick test; then *dv holds d v and *v the cubes.
inline bool betaCandidates(const GammaShape& a, const GammaShape& b,
                           const BetaCourse& course, double2* dv, double2* v) {
  using mt19937_state::block;
  const int x = course.pair_x;
  const int y = course.pair_y;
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
  if (mt19937_state::mti >= mt19937_state::N) return false;
  leva_state::judge_current();
  BetaCourse course;
  double2 dv, v;
  if (!betaCourse(a, b, mt19937_state::mti, &course) ||
      !betaCandidates(a, b, course, &dv, &v) ||
      !betaFromCandidates(a, b, course, dv, v, draw))
    return false;
  mt19937_state::mti = course.next;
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
  if (mt19937_state::mti >= mt19937_state::N) return 0;
  leva_state::judge_current();
  BetaCourse first, second;
  if (!betaCourse(a1, b1, mt19937_state::mti, &first)) return 0;
  const bool second_known = betaCourse(a2, b2, first.next, &second);
  double2 dv1, v1, dv2, v2;
  const bool first_ok = betaCandidates(a1, b1, first, &dv1, &v1);
  // Computed even when unknown or not needed, on positions inside the
  // block, so that both draws' arithmetic can overlap.
  if (!second_known) second = first;
  const bool second_ok = betaCandidates(a2, b2, second, &dv2, &v2);
  if (!first_ok || !betaFromCandidates(a1, b1, first, dv1, v1, draw1))
    return 0;
  if (!second_known || !second_ok ||
      !betaFromCandidates(a2, b2, second, dv2, v2, draw2)) {
    mt19937_state::mti = first.next;
    return 1;
  }
  mt19937_state::mti = second.next;
  return 2;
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
