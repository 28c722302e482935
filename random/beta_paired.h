// The common beta draw with both of its gamma draws side by side, one in
// each lane of a double2.
//
// A beta draw X / (X + Y) draws X completely, then Y, so Y's uniforms start
// where X's end, and where that is depends on X's accept and reject
// decisions. In most draws those decisions are the first ones possible: each
// gamma takes the candidate of the first Leva pair that the block's bitmap
// accepts, and a quick test (squeeze or bounds) accepts that candidate.
// Then both positions are known before any arithmetic, and the two gammas'
// operations, among them two divisions each, run as one instruction per
// operation. Lane by lane they are the operations of the single draw, so
// the values are those of the single draw bit for bit.
#ifndef DRAVEL_RANDOM_BETA_PAIRED_H
#define DRAVEL_RANDOM_BETA_PAIRED_H

#include "random/double2.h"
#include "random/mt19937.h"
#include "random/randg.h"
#include "random/randn.h"

// Beta for prepared shapes when the draw takes the common course; then it
// stores the draw, moves the stream past the uniforms that the plain draw
// consumes, and returns true (about 9 draws in 10 on a realistic table).
// Otherwise it returns false with the stream untouched, for the plain draw
// to take over: the quick path needs every uniform inside the current
// block, the first candidates kept (v > 0) and accepted without a
// logarithm, and boost uniforms that are not 0.
inline bool betaPaired(const GammaShape& a, const GammaShape& b,
                       double* draw) {
#if DRAVEL_DOUBLE2
  using mt19937_state::block;
  using mt19937_state::N;
  int next = mt19937_state::mti;
  if (next >= N) return false;
  leva_state::judge_current();
  // X: its pair, its uniform u, then its boost's uniform if boosted.
  const int pair_x = leva_state::accepted_from(next);
  if (pair_x < 0) return false;
  next = pair_x + 3 + a.boosted;
  if (next >= N) return false;
  // Y likewise, from where X ends.
  const int pair_y = leva_state::accepted_from(next);
  if (pair_y < 0) return false;
  next = pair_y + 3 + b.boosted;
  if (next > N) return false;

  const double2 z =
      leva_state::numerator(double2{block[pair_x + 1], block[pair_y + 1]}) /
      double2{block[pair_x], block[pair_y]};
  const double2 c = {a.c, b.c};
  const double2 d = {a.d, b.d};
  double2 v = 1.0 + c * z;
  if (!bothHold(v > 0.0)) return false;
  v = v * v * v;
  const double2 u = {block[pair_x + 2], block[pair_y + 2]};
  if (!bothHold(quickAccept(u, z * z, v, d))) return false;

  const double2 dv = d * v;
  double x = dv[0];
  double y = dv[1];
  if (a.boosted) {
    const double w = block[pair_x + 3];
    if (w == 0.0) return false;
    x = boostPower(w, a.a) * a.d * v[0];
  }
  if (b.boosted) {
    const double w = block[pair_y + 3];
    if (w == 0.0) return false;
    y = boostPower(w, b.a) * b.d * v[1];
  }
  mt19937_state::mti = next;
  *draw = x / (x + y);
  return true;
#else
  (void)a;
  (void)b;
  (void)draw;
  return false;
#endif
}

#endif
