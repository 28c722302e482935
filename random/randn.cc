#include "random/randn.h"

#include <cmath>

#include "random/simd_path.h"

#if defined(DRAVEL_SSE2_PATH)
#include <emmintrin.h>
#endif
#if defined(DRAVEL_AVX2_PATH)
#include <immintrin.h>
#endif

namespace leva_state {

std::uint64_t passing[WORDS];
std::uint64_t unsettled[WORDS];
// No block has serial 0, so the first block is always judged.
std::uint32_t serial = 0;

namespace {

using mt19937_state::N;
using mt19937_state::block;

// The quadratic form that both bounds test, for divisor u and numerator v.
inline double quadratic(double u, double v) {
  const double x = u - X_SHIFT;
  const double y = std::fabs(v) + Y_SHIFT;
  return x * x + y * (Q_YY * y - Q_XY * x);
}

// The candidate's fate as the loop decides it, u first, then V.
inline bool accepts(double u, double V) {
  // u = 0 (once in 2^32 pairs) has no ratio v / u and makes the exact test
  // 0 * inf; the pair is dropped like any rejected candidate.
  if (u == 0.0) return false;
  const double v = numerator(V);
  const double Q = quadratic(u, v);
  if (Q <= INNER) return true;
  if (Q > OUTER) return false;
  // Fewer than 1 candidate in 100 (0.86%) reaches the logarithm.
  return !(v * v > -4.0 * u * u * std::log(u));
}

// The block's judgement takes Q in single precision, twice as many pairs
// to a vector as in double, and trusts it only clear of both bounds; the
// pairs near a bound are left open, for the loop's own test above.
//
// Why the margin suffices: every single-precision operation, conversion
// and constant is within a relative 2^-24 of its exact value. With u and
// V in [0, 1], the terms stay small (|v| <= 0.86, |x| <= 0.56, y <= 1.25,
// |Q_YY y - Q_XY x| <= 0.36, Q <= 0.75), and the errors add up, operation
// by operation, to less than 9.4 * 2^-24 < 2^-20 in Q. The loop's Q in
// double is within 2^-50 of the exact one. So a single-precision Q at
// least 2^-17 inside a bound puts the loop's Q on the same side, with a
// factor of 8 to spare; the margin leaves about 1 pair in 20,000 open
// that the bounds alone would settle.
const float V_SCALE_SINGLE = static_cast<float>(V_SCALE);
const float X_SHIFT_SINGLE = static_cast<float>(X_SHIFT);
const float Y_SHIFT_SINGLE = static_cast<float>(Y_SHIFT);
const float Q_YY_SINGLE = static_cast<float>(Q_YY);
const float Q_XY_SINGLE = static_cast<float>(Q_XY);
const float SURELY_INNER = static_cast<float>(INNER) - 0x1p-17f;
const float SURELY_OUTER = static_cast<float>(OUTER) + 0x1p-17f;

// The lowest `count` bits, for 0 < count <= 64. The vector loops judge
// whole vectors of pairs; the bits of any pair past the word's last are
// dropped.
inline std::uint64_t first_bits(int count) {
  return ~static_cast<std::uint64_t>(0) >> (64 - count);
}

// Adds the pairs from b on, one bit each in `lo` (Q surely inside the inner
// bound), `hi` (Q not surely outside the outer one) and `zero` (u = 0):
// surely accepted when inside and u is not 0, open when neither sure nor
// rejected, or when u is 0.
inline void add_bits(unsigned lo, unsigned hi, unsigned zero, int b,
                     std::uint64_t* in, std::uint64_t* op) {
  *in |= static_cast<std::uint64_t>(lo & ~zero) << b;
  *op |= static_cast<std::uint64_t>((hi & ~lo) | zero) << b;
}

// Stores both bitmaps of pairs first to first + count - 1.
inline void store_bits(int count, std::uint64_t in, std::uint64_t op,
                       std::uint64_t* inner, std::uint64_t* open) {
  *inner = in & first_bits(count);
  *open = op & first_bits(count);
}

// Bit b of *inner: the pair at first + b lies surely inside the inner
// bound (and u is not 0); bit b of *open: it needs the loop's own test
// (Q near or between the bounds, or u = 0). Pairs first to
// first + count - 1. Every path below forms the same single-precision
// operations, so all of them judge alike.
void bound_pairs(int first, int count, std::uint64_t* inner,
                 std::uint64_t* open) {
  std::uint64_t in = 0;
  std::uint64_t op = 0;
  int b = 0;
#if defined(DRAVEL_SSE2_PATH)
  const __m128 sign = _mm_set1_ps(-0.0f);
  for (; b < count; b += 4) {
    const double* at = block + first + b;
    const __m128 u = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(at)),
                                   _mm_cvtpd_ps(_mm_loadu_pd(at + 2)));
    const __m128 V = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(at + 1)),
                                   _mm_cvtpd_ps(_mm_loadu_pd(at + 3)));
    const __m128 v = _mm_mul_ps(_mm_set1_ps(V_SCALE_SINGLE),
                                _mm_sub_ps(V, _mm_set1_ps(0.5f)));
    const __m128 x = _mm_sub_ps(u, _mm_set1_ps(X_SHIFT_SINGLE));
    const __m128 y =
        _mm_add_ps(_mm_andnot_ps(sign, v), _mm_set1_ps(Y_SHIFT_SINGLE));
    const __m128 Q = _mm_add_ps(
        _mm_mul_ps(x, x),
        _mm_mul_ps(y, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(Q_YY_SINGLE), y),
                                 _mm_mul_ps(_mm_set1_ps(Q_XY_SINGLE), x))));
    const unsigned lo = static_cast<unsigned>(
        _mm_movemask_ps(_mm_cmple_ps(Q, _mm_set1_ps(SURELY_INNER))));
    const unsigned hi = static_cast<unsigned>(
        _mm_movemask_ps(_mm_cmple_ps(Q, _mm_set1_ps(SURELY_OUTER))));
    const unsigned zero = static_cast<unsigned>(
        _mm_movemask_ps(_mm_cmpeq_ps(u, _mm_setzero_ps())));
    add_bits(lo, hi, zero, b, &in, &op);
  }
#else
  for (; b < count; ++b) {
    const float u = static_cast<float>(block[first + b]);
    const float V = static_cast<float>(block[first + b + 1]);
    const float v = V_SCALE_SINGLE * (V - 0.5f);
    const float x = u - X_SHIFT_SINGLE;
    const float y = std::fabs(v) + Y_SHIFT_SINGLE;
    const float Q = x * x + y * (Q_YY_SINGLE * y - Q_XY_SINGLE * x);
    add_bits(Q <= SURELY_INNER, Q <= SURELY_OUTER, u == 0.0f, b, &in, &op);
  }
#endif
  store_bits(count, in, op, inner, open);
}

#if defined(DRAVEL_AVX2_PATH)
// bound_pairs eight pairs at a time, the same operations on each lane.
__attribute__((target("avx2"))) void bound_pairs_avx2(int first, int count,
                                                      std::uint64_t* inner,
                                                      std::uint64_t* open) {
  std::uint64_t in = 0;
  std::uint64_t op = 0;
  int b = 0;
  const __m256 sign = _mm256_set1_ps(-0.0f);
  for (; b < count; b += 8) {
    const double* at = block + first + b;
    const __m256 u = _mm256_insertf128_ps(
        _mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_loadu_pd(at))),
        _mm256_cvtpd_ps(_mm256_loadu_pd(at + 4)), 1);
    const __m256 V = _mm256_insertf128_ps(
        _mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_loadu_pd(at + 1))),
        _mm256_cvtpd_ps(_mm256_loadu_pd(at + 5)), 1);
    const __m256 v = _mm256_mul_ps(_mm256_set1_ps(V_SCALE_SINGLE),
                                   _mm256_sub_ps(V, _mm256_set1_ps(0.5f)));
    const __m256 x = _mm256_sub_ps(u, _mm256_set1_ps(X_SHIFT_SINGLE));
    const __m256 y = _mm256_add_ps(_mm256_andnot_ps(sign, v),
                                   _mm256_set1_ps(Y_SHIFT_SINGLE));
    const __m256 Q = _mm256_add_ps(
        _mm256_mul_ps(x, x),
        _mm256_mul_ps(y, _mm256_sub_ps(
                             _mm256_mul_ps(_mm256_set1_ps(Q_YY_SINGLE), y),
                             _mm256_mul_ps(_mm256_set1_ps(Q_XY_SINGLE), x))));
    // Ordered, non-signalling: the predicates of SSE's cmple and cmpeq.
    const unsigned lo = static_cast<unsigned>(_mm256_movemask_ps(
        _mm256_cmp_ps(Q, _mm256_set1_ps(SURELY_INNER), _CMP_LE_OS)));
    const unsigned hi = static_cast<unsigned>(_mm256_movemask_ps(
        _mm256_cmp_ps(Q, _mm256_set1_ps(SURELY_OUTER), _CMP_LE_OS)));
    const unsigned zero = static_cast<unsigned>(_mm256_movemask_ps(
        _mm256_cmp_ps(u, _mm256_setzero_ps(), _CMP_EQ_OQ)));
    add_bits(lo, hi, zero, b, &in, &op);
  }
  store_bits(count, in, op, inner, open);
}
#endif

#if defined(DRAVEL_AVX512_PATH)
// GCC 12's own AVX-512 header trips -Wuninitialized and
// -Wmaybe-uninitialized in the conversion and insertion intrinsics (an
// undefined source operand that is never read).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Sixteen doubles from `at` on, in single precision.
__attribute__((target("avx512f"))) inline __m512 singles16(const double* at) {
  const __m256 low = _mm512_cvtpd_ps(_mm512_loadu_pd(at));
  const __m256 high = _mm512_cvtpd_ps(_mm512_loadu_pd(at + 8));
  return _mm512_castpd_ps(_mm512_insertf64x4(
      _mm512_castpd256_pd512(_mm256_castps_pd(low)), _mm256_castps_pd(high),
      1));
}

// bound_pairs sixteen pairs at a time; the comparisons give their bits
// directly.
__attribute__((target("avx512f"))) void bound_pairs_avx512(
    int first, int count, std::uint64_t* inner, std::uint64_t* open) {
  std::uint64_t in = 0;
  std::uint64_t op = 0;
  int b = 0;
  for (; b < count; b += 16) {
    const double* at = block + first + b;
    const __m512 u = singles16(at);
    const __m512 V = singles16(at + 1);
    const __m512 v = _mm512_mul_ps(_mm512_set1_ps(V_SCALE_SINGLE),
                                   _mm512_sub_ps(V, _mm512_set1_ps(0.5f)));
    const __m512 x = _mm512_sub_ps(u, _mm512_set1_ps(X_SHIFT_SINGLE));
    const __m512 y =
        _mm512_add_ps(_mm512_abs_ps(v), _mm512_set1_ps(Y_SHIFT_SINGLE));
    const __m512 Q = _mm512_add_ps(
        _mm512_mul_ps(x, x),
        _mm512_mul_ps(y, _mm512_sub_ps(
                             _mm512_mul_ps(_mm512_set1_ps(Q_YY_SINGLE), y),
                             _mm512_mul_ps(_mm512_set1_ps(Q_XY_SINGLE), x))));
    const unsigned lo =
        _mm512_cmp_ps_mask(Q, _mm512_set1_ps(SURELY_INNER), _CMP_LE_OS);
    const unsigned hi =
        _mm512_cmp_ps_mask(Q, _mm512_set1_ps(SURELY_OUTER), _CMP_LE_OS);
    const unsigned zero =
        _mm512_cmp_ps_mask(u, _mm512_setzero_ps(), _CMP_EQ_OQ);
    add_bits(lo, hi, zero, b, &in, &op);
  }
  store_bits(count, in, op, inner, open);
}
#pragma GCC diagnostic pop
#endif

}  // namespace

void judge_block() {
  for (int w = 0; w < WORDS; ++w) {
    const int first = 64 * w;
    // N - 1 pairs lie inside the block.
    const int count = N - 1 - first < 64 ? N - 1 - first : 64;
    std::uint64_t inner, open;
#if defined(DRAVEL_AVX512_PATH)
    if (simd_path::avx512)
      bound_pairs_avx512(first, count, &inner, &open);
    else
#endif
#if defined(DRAVEL_AVX2_PATH)
    if (simd_path::avx2)
      bound_pairs_avx2(first, count, &inner, &open);
    else
#endif
      bound_pairs(first, count, &inner, &open);
    passing[w] = inner | open;
    unsettled[w] = open;
  }
  serial = mt19937_state::block_serial;
}

namespace {

// The first accepted pair among p, p + 2, ... in the word of p, settling
// the open pairs met on the way; -1 if there is none.
std::ptrdiff_t settled_in_word(std::ptrdiff_t p) {
  for (;;) {
    const std::uint64_t ahead = pairs_ahead(passing[p >> 6], p);
    if (ahead == 0) return -1;
    const std::ptrdiff_t a = p + lowest_bit(ahead);
    if (!bit_at(unsettled, a)) return a;
    const std::uint64_t bit = static_cast<std::uint64_t>(1) << (a & 63);
    unsettled[a >> 6] &= ~bit;
    if (!accepts(block[a], block[a + 1])) passing[a >> 6] &= ~bit;
  }
}

}  // namespace

std::ptrdiff_t accepted_settling(std::ptrdiff_t p) {
  const std::ptrdiff_t a = settled_in_word(p);
  if (a >= 0) return a;
  // The next word's first position of p's parity.
  const std::ptrdiff_t next = ((p >> 6) + 1) * 64 + (p & 1);
  return next < N - 1 ? settled_in_word(next) : -1;
}

}  // namespace leva_state

double randnLoop() {
  for (;;) {
    const double u = realRand();
    const double V = realRand();
    if (!leva_state::accepts(u, V)) continue;
    return leva_state::numerator(V) / u;
  }
}
