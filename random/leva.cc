// The judgement of a block's Leva candidates, written once over the vector
// width and compiled for each SIMD path.
#include "random/leva.h"

#include <cstring>

#include "random/simd_path.h"

#if defined(DRAVEL_X86_LANES)
#include <immintrin.h>
#elif defined(__aarch64__) && !defined(DRAVEL_PLAIN)
#include <arm_neon.h>
#endif

namespace leva {

namespace {

// The judgement takes Q in fixed point, in 16-bit integer lanes, from the
// high 16 bits of each output: twice as many candidates to a vector as
// single precision, integer operations that every path has (SSE2 alone
// among them, and cheap under an emulator), and exact, so that every path
// judges alike. It trusts Q only clear of both bounds; the candidates
// near a bound are left open, for accepts_open() to settle.
//
// It evaluates Leva's form with v_scale taken into the constants: since
// y = |v| + y_shift = v_scale w with w = |V - half| + y_shift / v_scale,
// Q = x^2 + w (a w - b x), a = q_yy v_scale^2, b = q_xy v_scale. In exact
// arithmetic that is quadratic()'s Q.
//
// The steps, in units of U = 2^-15 unless said otherwise, every value an
// int16 and every product floor(p q / 2^16) (pmulhw, exact on every path):
//   X = (hu >> 1) - X_OFFSET           x = u - x_shift = X U + e_x
//   m = s ^ (s >> 15), s = hv as int16  m = hv below 2^15, else 2^16 - 1 - hv
//   W = W_OFFSET - (m >> 1)            w = W U + e_w
//   T = W - high(W, A_COMPLEMENT) - high(X, B_FIXED)      a w - b x, in U
//   Q2 = high(X, X) + high(W, T)                          Q, in units 2U
// where hu and hv are the high halves of u's and V's outputs. The
// constants are those of the form rounded to 2^-16: a' = 1 - A_COMPLEMENT
// 2^-16 (a > 1/2 takes no int16 of its own), b' = B_FIXED 2^-16.
//
// Why the bounds suffice: with u in [j U, (j + 1) U), j = hu >> 1, e_x
// lies in [-0.373 U, 0.627 U); |V - 1/2| lies in [2^15 - 1 - m, 2^15 - m]
// 2^-16, so e_w lies in [-0.027 U, 0.974 U]. With x_q = X U and w_q = W U,
// the computed Q is exactly
//   Q2 2U = Q'(x_q, w_q) + w_q (f1 + f2) U - (f3 + f4) 2U,
// Q' the form with a' and b', each f in [0, 1) a product's truncation. The
// exact Q differs from it by, at worst (in U):
//   the quantisation, gradient times (e_x, e_w), the gradient of Q' taken
//   between the two points (|x| <= 0.56, w <= 0.73): [-0.79, 1.63];
//   the constants' rounding, (a - a') w^2 - (b - b') x w: [-0.11, 0.01];
//   T's truncations, times w: [-1.46, 0]; Q2's: [0, 4];
// so Q - Q2 2U lies in [-2.36 U, 5.64 U] (ERROR, computed below), and the
// loop's Q in double within 2^-50 of the exact one. SURELY_INNER and
// SURELY_OUTER are the integers nearest the bounds that keep the loop's Q
// on the same side; the margin leaves about 1 candidate in 106 open, where
// the bounds alone leave 1 in 116.
struct Interval {
  double low, high;
};
constexpr Interval operator+(Interval p, Interval q) {
  return {p.low + q.low, p.high + q.high};
}
constexpr double least(double p, double q) { return p < q ? p : q; }
constexpr double most(double p, double q) { return p < q ? q : p; }
constexpr Interval operator*(Interval p, Interval q) {
  return {least(least(p.low * q.low, p.low * q.high),
                least(p.high * q.low, p.high * q.high)),
          most(most(p.low * q.low, p.low * q.high),
               most(p.high * q.low, p.high * q.high))};
}
constexpr Interval point(double p) { return {p, p}; }

constexpr double UNIT = 0x1p-15;
constexpr double A = FORM.q_yy * FORM.v_scale * FORM.v_scale;
constexpr double B = FORM.q_xy * FORM.v_scale;
constexpr double W_SHIFT = FORM.y_shift / FORM.v_scale;
// Each offset the integer nearest the cell's middle, the constants the
// integers nearest them.
constexpr int X_OFFSET = static_cast<int>(FORM.x_shift / UNIT);
constexpr int W_OFFSET = static_cast<int>(16384 + W_SHIFT / UNIT);
constexpr int A_COMPLEMENT = static_cast<int>((1 - A) * 0x1p16 + 0.5);
constexpr int B_FIXED = static_cast<int>(B * 0x1p16 + 0.5);
constexpr double A_ROUNDED = 1 - A_COMPLEMENT * 0x1p-16;
constexpr double B_ROUNDED = B_FIXED * 0x1p-16;

constexpr Interval E_X = {X_OFFSET * UNIT - FORM.x_shift,
                          X_OFFSET * UNIT - FORM.x_shift + UNIT};
constexpr Interval E_W = {16383 * UNIT + W_SHIFT - W_OFFSET * UNIT,
                          16384 * UNIT + W_SHIFT - W_OFFSET * UNIT};
// x and w over the square of u and V, and a cell beyond, where the
// gradient is taken.
constexpr Interval X_RANGE = {-FORM.x_shift - UNIT, 1 - FORM.x_shift + UNIT};
constexpr Interval W_RANGE = {W_SHIFT - UNIT, 0.5 + W_SHIFT + UNIT};
constexpr Interval GRADIENT_X =
    point(2) * X_RANGE + point(-B_ROUNDED) * W_RANGE;
constexpr Interval GRADIENT_W =
    point(2 * A_ROUNDED) * W_RANGE + point(-B_ROUNDED) * X_RANGE;
constexpr Interval ERROR =
    GRADIENT_X * E_X + GRADIENT_W * E_W +
    point(A - A_ROUNDED) * W_RANGE * W_RANGE +
    point(B_ROUNDED - B) * X_RANGE * W_RANGE +
    point(-2 * UNIT) * Interval{0, W_RANGE.high} + Interval{0, 4 * UNIT};
constexpr double LOOP_ERROR = 0x1p-50;

// Surely inside: Q2 <= SURELY_INNER; surely outside: Q2 > SURELY_OUTER.
constexpr int SURELY_INNER =
    static_cast<int>((INNER - LOOP_ERROR - ERROR.high) / (2 * UNIT));
constexpr int SURELY_OUTER =
    static_cast<int>((OUTER + LOOP_ERROR - ERROR.low) / (2 * UNIT));
static_assert(SURELY_INNER * 2 * UNIT + ERROR.high <= INNER - LOOP_ERROR &&
                  (SURELY_INNER + 1) * 2 * UNIT + ERROR.high >
                      INNER - LOOP_ERROR,
              "the inner bound is the largest that keeps Q inside");
static_assert((SURELY_OUTER + 1) * 2 * UNIT + ERROR.low >
                      OUTER + LOOP_ERROR &&
                  SURELY_OUTER * 2 * UNIT + ERROR.low <= OUTER + LOOP_ERROR,
              "the outer bound is the least that keeps Q outside");
static_assert(ERROR.high - ERROR.low < 8 * UNIT, "the margin is as said");

// Every value stays in an int16: X in [-X_OFFSET, 2^15 - 1 - X_OFFSET],
// W in [W_OFFSET - 2^14 + 1, W_OFFSET], and so T and Q2.
constexpr int high_of(int p, int q) { return (p * q) >> 16; }
constexpr int X_MOST = 32767 - X_OFFSET;
constexpr int T_LEAST = W_OFFSET - 16383 - high_of(W_OFFSET, A_COMPLEMENT) -
                        high_of(X_MOST, B_FIXED);
constexpr int T_MOST = W_OFFSET + 1 - high_of(-X_OFFSET, B_FIXED);
static_assert(X_OFFSET < 32768 && W_OFFSET < 32768 && A_COMPLEMENT < 32768 &&
                  B_FIXED < 32768 && T_LEAST >= -32768 && T_MOST < 32768 &&
                  high_of(X_MOST, X_MOST) + high_of(W_OFFSET, T_MOST) <
                      32768 &&
                  high_of(W_OFFSET, T_LEAST) >= -32768,
              "no step leaves int16");

// With u = 0, x = -x_shift, and Q grows with y from y_shift on (its
// derivative 2 q_yy y - q_xy x is positive for x < 0), so Q is at least
// x_shift^2 + y_shift (q_yy y_shift + q_xy x_shift) = 0.2759776, just
// above INNER. The error bound holds for every u in the cell, 0 among
// them, so no candidate with a divisor of 0 is surely accepted.
constexpr double ZERO_DIVISOR_LEAST_Q =
    FORM.x_shift * FORM.x_shift +
    FORM.y_shift * (FORM.q_yy * FORM.y_shift + FORM.q_xy * FORM.x_shift);
static_assert(ZERO_DIVISOR_LEAST_Q - LOOP_ERROR > INNER,
              "a divisor of 0 is never surely inside");

// The lowest `count` bits, for 0 < count <= 64. The loop judges whole
// vectors of candidates; the bits of any candidate past the last are
// dropped.
inline std::uint64_t first_bits(int count) {
  return ~static_cast<std::uint64_t>(0) >> (64 - count);
}

// LANES high halves, signed and unsigned, and as many 32-bit lanes.
template <int LANES>
struct HalvesOf {
  typedef std::int16_t Signed __attribute__((vector_size(2 * LANES)));
  typedef std::uint16_t Unsigned __attribute__((vector_size(2 * LANES)));
  typedef std::int32_t Wide __attribute__((vector_size(4 * LANES)));
};
typedef HalvesOf<8>::Signed Halves8;
typedef HalvesOf<16>::Signed Halves16;

// floor(p q / 2^16), lane by lane, through pointers, which a caller
// compiled for another target may pass where it may not pass or return a
// wide vector: portably through 32-bit products, on x86 in one
// instruction.
template <class Signed>
inline void high_product(const Signed* p, const Signed* q, Signed* out) {
  typedef typename HalvesOf<sizeof(Signed) / 2>::Wide Wide;
  *out = __builtin_convertvector(
      (__builtin_convertvector(*p, Wide) * __builtin_convertvector(*q, Wide)) >>
          16,
      Signed);
}
#if defined(DRAVEL_X86_LANES)
inline void high_product(const Halves8* p, const Halves8* q, Halves8* out) {
  *out = (Halves8)_mm_mulhi_epi16((__m128i)*p, (__m128i)*q);
}
#endif
#if defined(DRAVEL_AVX2_PATH)
__attribute__((target("avx2"))) inline void high_product(const Halves16* p,
                                                         const Halves16* q,
                                                         Halves16* out) {
  *out = (Halves16)_mm256_mulhi_epi16((__m256i)*p, (__m256i)*q);
}
#endif

// Bit k set where lane k of Q0 is above the bound, bit LANES + k where lane k
// of Q1 is: the two vectors' masks packed to bytes, then one movemask on
// x86; on aarch64 each lane's bit, summed across the lanes.
template <class Signed>
inline unsigned bits_above(const Signed* Q0, const Signed* Q1,
                           std::int16_t bound) {
  const int LANES = sizeof(Signed) / 2;
  const Signed holds0 = *Q0 > bound, holds1 = *Q1 > bound;
  unsigned bits = 0;
  for (int k = 0; k < LANES; ++k)
    bits |= (static_cast<unsigned>(holds0[k] & 1) << k) |
            (static_cast<unsigned>(holds1[k] & 1) << (LANES + k));
  return bits;
}
#if defined(DRAVEL_X86_LANES)
inline unsigned bits_above(const Halves8* Q0, const Halves8* Q1,
                           std::int16_t bound) {
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_packs_epi16((__m128i)(*Q0 > bound), (__m128i)(*Q1 > bound))));
}
#elif defined(__aarch64__)
inline unsigned bits_above(const Halves8* Q0, const Halves8* Q1,
                           std::int16_t bound) {
  typedef HalvesOf<8>::Unsigned Unsigned;
  const Unsigned low = {1, 2, 4, 8, 16, 32, 64, 128};
  const Unsigned high = low << 8;
  return vaddvq_u16((uint16x8_t)(((Unsigned)(*Q0 > bound) & low) |
                                 ((Unsigned)(*Q1 > bound) & high)));
}
#endif
#if defined(DRAVEL_AVX2_PATH)
// The pack works within each 128-bit lane; the permutation puts the
// quarters back in order, Q0's first.
__attribute__((target("avx2"))) inline unsigned bits_above(
    const Halves16* Q0, const Halves16* Q1, std::int16_t bound) {
  const __m256i packed =
      _mm256_packs_epi16((__m256i)(*Q0 > bound), (__m256i)(*Q1 > bound));
  return static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, 0xd8)));
}
#endif

// As many high halves as Unsigned has lanes from `at` on.
template <class Unsigned>
inline Unsigned halves_at(const std::uint16_t* at) {
  Unsigned halves;
  std::memcpy(&halves, at, sizeof halves);
  return halves;
}

// Q2 of each lane's candidate, from the high halves of u and of V.
template <int LANES>
DRAVEL_ALWAYS_INLINE typename HalvesOf<LANES>::Signed fixed_quadratic(
    const std::uint16_t* at) {
  typedef typename HalvesOf<LANES>::Signed Signed;
  typedef typename HalvesOf<LANES>::Unsigned Unsigned;
  const Signed X = (Signed)(halves_at<Unsigned>(at) >> 1) -
                   static_cast<std::int16_t>(X_OFFSET);
  const Signed s = (Signed)halves_at<Unsigned>(at + 1);
  const Signed m = s ^ (s >> 15);
  const Signed W = static_cast<std::int16_t>(W_OFFSET) - (m >> 1);
  const Signed a_complement =
      Signed{} + static_cast<std::int16_t>(A_COMPLEMENT);
  const Signed b = Signed{} + static_cast<std::int16_t>(B_FIXED);
  Signed complement_w, bx, xx, wt;
  high_product(&W, &a_complement, &complement_w);
  high_product(&X, &b, &bx);
  const Signed T = W - complement_w - bx;
  high_product(&X, &X, &xx);
  high_product(&W, &T, &wt);
  return xx + wt;
}

// The judgement, as many candidates at a time as two vectors of LANES lanes
// hold. The loop always runs over 64 candidates, so that it is unrolled
// and every shift is a constant; the bits past count are dropped.
template <int LANES>
DRAVEL_ALWAYS_INLINE Verdicts judge_in(const std::uint16_t at[], int count) {
  std::uint64_t beyond_inner = 0;
  std::uint64_t outer = 0;
#pragma GCC unroll 8
  for (int b = 0; b < 64; b += 2 * LANES) {
    typedef typename HalvesOf<LANES>::Signed Signed;
    const Signed Q0 = fixed_quadratic<LANES>(at + b);
    const Signed Q1 = fixed_quadratic<LANES>(at + b + LANES);
    beyond_inner |=
        static_cast<std::uint64_t>(bits_above(&Q0, &Q1, SURELY_INNER)) << b;
    outer |= static_cast<std::uint64_t>(bits_above(&Q0, &Q1, SURELY_OUTER))
             << b;
  }
  // A divisor of 0, which accepts() drops, needs no test of its own: its
  // Q is never surely inside (ZERO_DIVISOR_LEAST_Q), so it is rejected or
  // left open for accepts_open().
  Verdicts verdicts;
  verdicts.open = beyond_inner & ~outer & first_bits(count);
  verdicts.passing = ~outer & first_bits(count);
  return verdicts;
}

// Every word of the candidates, in one call for the whole block.
template <int LANES>
DRAVEL_ALWAYS_INLINE void judge_words(const std::uint16_t at[], int count,
                                      Verdicts verdicts[]) {
  for (int first = 0; first < count; first += 64)
    verdicts[first / 64] =
        judge_in<LANES>(at + first, count - first < 64 ? count - first : 64);
}

void judge_baseline(const std::uint16_t at[], int count, Verdicts verdicts[]) {
  judge_words<8>(at, count, verdicts);
}

#if defined(DRAVEL_AVX2_PATH)
__attribute__((target("avx2"))) void judge_avx2(const std::uint16_t at[],
                                                int count,
                                                Verdicts verdicts[]) {
  judge_words<16>(at, count, verdicts);
}
#endif

}  // namespace

// AVX-512 machines take the AVX2 judgement: 16-bit products in 512-bit
// registers need AVX-512BW, which the AVX-512 path does not ask for, and
// the judgement is a small part of the block's time.
void judge(const std::uint16_t at[], int count, Verdicts verdicts[]) {
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2) {
    judge_avx2(at, count, verdicts);
    return;
  }
#endif
  judge_baseline(at, count, verdicts);
}

}  // namespace leva
