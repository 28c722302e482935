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
// Why the margin suffices: every single-precision operation, conversion
// and constant is within a relative 2^-24 of its exact value. With u and
// V in [0, 1], the terms stay small (|v| <= 0.86, |x| <= 0.56, y <= 1.25,
// |q_yy y - q_xy x| <= 0.36, Q <= 0.75), and the errors add up, operation
// by operation, to less than 9.4 * 2^-24 < 2^-20 in Q. The loop's Q in
// double is within 2^-50 of the exact one. So a single-precision Q at
// least 2^-17 inside a bound puts the loop's Q on the same side, with a
// factor of 8 to spare; the margin leaves about 1 candidate in 20,000 open
// that the bounds alone would settle.
const Form<float> SINGLE_FORM = {
    static_cast<float>(FORM.v_scale), 0.5f,
    static_cast<float>(FORM.x_shift), static_cast<float>(FORM.y_shift),
    static_cast<float>(FORM.q_yy),    static_cast<float>(FORM.q_xy)};
constexpr float SURELY_INNER = static_cast<float>(INNER) - 0x1p-17f;
const float SURELY_OUTER = static_cast<float>(OUTER) + 0x1p-17f;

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

// Bit k set where lane k's test holds; on one candidate, whether it holds.
// Through a pointer, which a caller compiled for another target may pass
// where it may not pass a wide vector.
typedef decltype(float4{} < float4{}) tests4;
inline unsigned test_bits(const tests4* holds) {
#if defined(DRAVEL_X86_LANES)
  return static_cast<unsigned>(_mm_movemask_ps((__m128)*holds));
#else
  const tests4 h = *holds;
  return static_cast<unsigned>((h[0] & 1) | (h[1] & 2) | (h[2] & 4) |
                               (h[3] & 8));
#endif
}
#if defined(DRAVEL_AVX2_PATH)
typedef decltype(float8{} < float8{}) tests8;
__attribute__((target("avx2"))) inline unsigned test_bits(
    const tests8* holds) {
  return static_cast<unsigned>(_mm256_movemask_ps((__m256)*holds));
}
#endif
#if defined(DRAVEL_AVX512_PATH)
typedef decltype(float16{} < float16{}) tests16;
__attribute__((target("avx512f"))) inline unsigned test_bits(
    const tests16* holds) {
  return _mm512_test_epi32_mask((__m512i)*holds, (__m512i)*holds);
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
  std::uint64_t inner = 0;
  std::uint64_t not_outer = 0;
#pragma GCC unroll 16
  for (int b = 0; b < 64; b += W) {
    const Singles u = singles_at<Singles>(at + b);
    const Singles V = singles_at<Singles>(at + b + 1);
    const Singles Q = quadratic(u, numerator(V, SINGLE_FORM), SINGLE_FORM);
    const auto inside = Q <= SURELY_INNER;
    const auto not_outside = Q <= SURELY_OUTER;
    inner |= static_cast<std::uint64_t>(test_bits(&inside)) << b;
    not_outer |= static_cast<std::uint64_t>(test_bits(&not_outside)) << b;
  }
  // A divisor of 0, which accepts() drops, needs no test of its own: its
  // Q is never surely inside (ZERO_DIVISOR_LEAST_Q), so it is rejected or
  // left open for accepts_open().
  Verdicts verdicts;
  verdicts.open = not_outer & ~inner & first_bits(count);
  verdicts.passing = not_outer & first_bits(count);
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
