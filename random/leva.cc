// The judgement of a block's Leva candidates, written once over the vector
// width and compiled for each SIMD path.
#include "random/leva.h"

#include <cstring>

#include "random/simd_path.h"

#if defined(DRAVEL_X86_LANES)
#include <immintrin.h>
#endif

namespace leva {

namespace {

// The judgement takes Q in single precision, twice as many candidates to a
// vector as in double, and trusts it only clear of both bounds; the
// candidates near a bound are left open, for accepts_open() to settle.
//
// It evaluates Leva's form with v_scale taken into the constants: since
// y = |v| + y_shift = v_scale w with w = |V - half| + y_shift / v_scale,
// Q = x^2 + w (a w - b x), a = q_yy v_scale^2, b = q_xy v_scale. In exact
// arithmetic that is quadratic()'s Q, and it takes one multiplication
// fewer per candidate.
//
// Why the margin suffices: every single-precision operation, conversion
// and constant is within a relative 2^-24 of its exact value. With u and
// V in [0, 1], the terms stay small (|x| <= 0.56, w <= 0.73, a w <= 0.42,
// |b x| <= 0.25, |a w - b x| <= 0.62, Q <= 0.75), and the errors add up,
// operation by operation, to less than 8.3 * 2^-24 < 2^-20 in Q. The
// loop's Q in double is within 2^-50 of the exact one. So a
// single-precision Q at least 2^-17 inside a bound puts the loop's Q on
// the same side, with a factor of 8 to spare; the margin leaves about 1
// candidate in 20,000 open that the bounds alone would settle.
struct SingleForm {
  float half, x_shift, w_shift, a, b;
};
const SingleForm SINGLE_FORM = {
    0.5f, static_cast<float>(FORM.x_shift),
    static_cast<float>(FORM.y_shift / FORM.v_scale),
    static_cast<float>(FORM.q_yy * FORM.v_scale * FORM.v_scale),
    static_cast<float>(FORM.q_xy * FORM.v_scale)};
constexpr float SURELY_INNER = static_cast<float>(INNER) - 0x1p-17f;
const float SURELY_OUTER = static_cast<float>(OUTER) + 0x1p-17f;

// Q of each lane's candidate, divisor u and second uniform V.
template <class Singles>
inline Singles single_quadratic(Singles u, Singles V) {
  const SingleForm& f = SINGLE_FORM;
  const Singles x = u - f.x_shift;
  const Singles w = magnitude(V - f.half) + f.w_shift;
  return x * x + w * (f.a * w - f.b * x);
}

// With u = 0, x = -x_shift, and Q grows with y from y_shift on (its
// derivative 2 q_yy y - q_xy x is positive for x < 0), so Q is at least
// x_shift^2 + y_shift (q_yy y_shift + q_xy x_shift) = 0.2759776, just
// above INNER, and its single-precision value is within 2^-20 of that:
// clear of SURELY_INNER. No candidate with a divisor of 0 is surely
// accepted.
constexpr double ZERO_DIVISOR_LEAST_Q =
    FORM.x_shift * FORM.x_shift +
    FORM.y_shift * (FORM.q_yy * FORM.y_shift + FORM.q_xy * FORM.x_shift);
static_assert(ZERO_DIVISOR_LEAST_Q - 0x1p-20 > SURELY_INNER,
              "a divisor of 0 is never surely inside");

// The lowest `count` bits, for 0 < count <= 64. The loop judges whole
// vectors of candidates; the bits of any candidate past the last are
// dropped.
inline std::uint64_t first_bits(int count) {
  return ~static_cast<std::uint64_t>(0) >> (64 - count);
}

// For a given y, Q is least where x = q_xy y / 2, at
// y^2 (q_yy - q_xy^2 / 4), which grows with y; and y is at least y_shift.
// So the exact Q is at least 0.0268 over the whole square of u and V, far
// above the rounding's 2^-20 (LEAST_Q): every Q the judgement computes is
// a positive float. Positive floats order as their bits do, read as
// integers, so the bounds are compared as integers: the same verdicts,
// and under an emulator that computes floating point in software (qemu)
// two operations per candidate it need not call for. The test asked is
// Q > bound, which x86 compares in one instruction, where Q <= bound
// takes two.
constexpr double LEAST_Q =
    FORM.y_shift * FORM.y_shift * (FORM.q_yy - FORM.q_xy * FORM.q_xy / 4);
static_assert(LEAST_Q - 0x1p-20 > 0, "every computed Q is positive");
inline std::int32_t bits_of(float x) {
  std::int32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Bit k set where lane k's Q is above the bound. Through a pointer, which
// a caller compiled for another target may pass where it may not pass a
// wide vector. AVX-512 compares straight into a mask register, where the
// vector test would fill a register and test it again.
inline unsigned bits_above(const float4* Q, float bound) {
  typedef decltype(*Q < *Q) Bits;
  const Bits holds = (Bits)*Q > bits_of(bound);
#if defined(DRAVEL_X86_LANES)
  return static_cast<unsigned>(_mm_movemask_ps((__m128)holds));
#else
  return static_cast<unsigned>((holds[0] & 1) | (holds[1] & 2) |
                               (holds[2] & 4) | (holds[3] & 8));
#endif
}
#if defined(DRAVEL_AVX2_PATH)
__attribute__((target("avx2"))) inline unsigned bits_above(const float8* Q,
                                                           float bound) {
  typedef decltype(*Q < *Q) Bits;
  return static_cast<unsigned>(
      _mm256_movemask_ps((__m256)((Bits)*Q > bits_of(bound))));
}
#endif
#if defined(DRAVEL_AVX512_PATH)
__attribute__((target("avx512f"))) inline unsigned bits_above(
    const float16* Q, float bound) {
  return _mm512_cmpgt_epi32_mask((__m512i)*Q,
                                 _mm512_set1_epi32(bits_of(bound)));
}
#endif

// As many singles as Singles has lanes from `at` on.
template <class Singles>
inline Singles singles_at(const float* at) {
  Singles singles;
  std::memcpy(&singles, at, sizeof singles);
  return singles;
}

// The judgement, as many candidates at a time as Singles has lanes. The
// loop always runs over 64 candidates, so that it is unrolled and every
// shift is a constant; the bits past count are dropped.
template <class Singles>
DRAVEL_ALWAYS_INLINE Verdicts judge_in(const float at[], int count) {
  const int W = sizeof(Singles) / sizeof(float);
  std::uint64_t beyond_inner = 0;
  std::uint64_t outer = 0;
#pragma GCC unroll 16
  for (int b = 0; b < 64; b += W) {
    const Singles u = singles_at<Singles>(at + b);
    const Singles V = singles_at<Singles>(at + b + 1);
    const Singles Q = single_quadratic(u, V);
    beyond_inner |= static_cast<std::uint64_t>(bits_above(&Q, SURELY_INNER))
                    << b;
    outer |= static_cast<std::uint64_t>(bits_above(&Q, SURELY_OUTER)) << b;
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
template <class Singles>
DRAVEL_ALWAYS_INLINE void judge_words(const float at[], int count,
                                      Verdicts verdicts[]) {
  for (int first = 0; first < count; first += 64)
    verdicts[first / 64] =
        judge_in<Singles>(at + first, count - first < 64 ? count - first : 64);
}

void judge_baseline(const float at[], int count, Verdicts verdicts[]) {
  judge_words<float4>(at, count, verdicts);
}

#if defined(DRAVEL_AVX2_PATH)
__attribute__((target("avx2"))) void judge_avx2(const float at[], int count,
                                                Verdicts verdicts[]) {
  judge_words<float8>(at, count, verdicts);
}
#endif

#if defined(DRAVEL_AVX512_PATH)
__attribute__((target("avx512f"))) void judge_avx512(const float at[],
                                                     int count,
                                                     Verdicts verdicts[]) {
  judge_words<float16>(at, count, verdicts);
}
#endif

}  // namespace

void judge(const float at[], int count, Verdicts verdicts[]) {
#if defined(DRAVEL_AVX512_PATH)
  if (simd_path::avx512) {
    judge_avx512(at, count, verdicts);
    return;
  }
#endif
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2) {
    judge_avx2(at, count, verdicts);
    return;
  }
#endif
  judge_baseline(at, count, verdicts);
}

}  // namespace leva
