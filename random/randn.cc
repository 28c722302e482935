#include "random/randn.h"

#include <cmath>

#include "random/simd_path.h"

#if defined(__SSE2__)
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

// The lowest `count` bits, for 0 < count <= 64. The vector loops judge
// whole vectors of pairs; the bits of any pair past the word's last are
// dropped.
inline std::uint64_t first_bits(int count) {
  return ~static_cast<std::uint64_t>(0) >> (64 - count);
}

// Stores both bitmaps of pairs first to first + count - 1.
inline void store_bits(int count, std::uint64_t in, std::uint64_t op,
                       std::uint64_t* inner, std::uint64_t* open) {
  *inner = in & first_bits(count);
  *open = op & first_bits(count);
}

// Bit b of *inner: the quadratic inner bound accepts the pair at first + b;
// bit b of *open: it needs the loop's own test (Q between the bounds, or
// u = 0). Pairs first to first + count - 1.
void bound_pairs(int first, int count, std::uint64_t* inner,
                 std::uint64_t* open) {
  std::uint64_t in = 0;
  std::uint64_t op = 0;
  int b = 0;
#if defined(__SSE2__)
  // The scalar form's operations, two pairs at a time: each Q is bit for
  // bit the loop's.
  const __m128d sign = _mm_set1_pd(-0.0);
  for (; b < count; b += 2) {
    const double* at = block + first + b;
    const __m128d u = _mm_loadu_pd(at);
    const __m128d V = _mm_loadu_pd(at + 1);
    const __m128d v =
        _mm_mul_pd(_mm_set1_pd(V_SCALE), _mm_sub_pd(V, _mm_set1_pd(0.5)));
    const __m128d x = _mm_sub_pd(u, _mm_set1_pd(X_SHIFT));
    const __m128d y =
        _mm_add_pd(_mm_andnot_pd(sign, v), _mm_set1_pd(Y_SHIFT));
    const __m128d Q = _mm_add_pd(
        _mm_mul_pd(x, x),
        _mm_mul_pd(y, _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(Q_YY), y),
                                 _mm_mul_pd(_mm_set1_pd(Q_XY), x))));
    const unsigned lo = static_cast<unsigned>(
        _mm_movemask_pd(_mm_cmple_pd(Q, _mm_set1_pd(INNER))));
    const unsigned hi = static_cast<unsigned>(
        _mm_movemask_pd(_mm_cmple_pd(Q, _mm_set1_pd(OUTER))));
    const unsigned zero = static_cast<unsigned>(
        _mm_movemask_pd(_mm_cmpeq_pd(u, _mm_setzero_pd())));
    in |= static_cast<std::uint64_t>(lo) << b;
    op |= static_cast<std::uint64_t>((hi & ~lo) | zero) << b;
  }
#else
  for (; b < count; ++b) {
    const double u = block[first + b];
    const double Q = quadratic(u, numerator(block[first + b + 1]));
    in |= static_cast<std::uint64_t>(Q <= INNER) << b;
    op |= static_cast<std::uint64_t>((Q > INNER && Q <= OUTER) || u == 0.0)
          << b;
  }
#endif
  store_bits(count, in, op, inner, open);
}

#if defined(DRAVEL_AVX2_PATH)
// bound_pairs four pairs at a time, the same operations on each lane.
__attribute__((target("avx2"))) void bound_pairs_avx2(int first, int count,
                                                      std::uint64_t* inner,
                                                      std::uint64_t* open) {
  std::uint64_t in = 0;
  std::uint64_t op = 0;
  int b = 0;
  const __m256d sign = _mm256_set1_pd(-0.0);
  for (; b < count; b += 4) {
    const double* at = block + first + b;
    const __m256d u = _mm256_loadu_pd(at);
    const __m256d V = _mm256_loadu_pd(at + 1);
    const __m256d v = _mm256_mul_pd(_mm256_set1_pd(V_SCALE),
                                    _mm256_sub_pd(V, _mm256_set1_pd(0.5)));
    const __m256d x = _mm256_sub_pd(u, _mm256_set1_pd(X_SHIFT));
    const __m256d y =
        _mm256_add_pd(_mm256_andnot_pd(sign, v), _mm256_set1_pd(Y_SHIFT));
    const __m256d Q = _mm256_add_pd(
        _mm256_mul_pd(x, x),
        _mm256_mul_pd(y, _mm256_sub_pd(
                             _mm256_mul_pd(_mm256_set1_pd(Q_YY), y),
                             _mm256_mul_pd(_mm256_set1_pd(Q_XY), x))));
    // Ordered, non-signalling: the predicates of SSE2's cmple and cmpeq.
    const unsigned lo = static_cast<unsigned>(_mm256_movemask_pd(
        _mm256_cmp_pd(Q, _mm256_set1_pd(INNER), _CMP_LE_OS)));
    const unsigned hi = static_cast<unsigned>(_mm256_movemask_pd(
        _mm256_cmp_pd(Q, _mm256_set1_pd(OUTER), _CMP_LE_OS)));
    const unsigned zero = static_cast<unsigned>(_mm256_movemask_pd(
        _mm256_cmp_pd(u, _mm256_setzero_pd(), _CMP_EQ_OQ)));
    in |= static_cast<std::uint64_t>(lo) << b;
    op |= static_cast<std::uint64_t>((hi & ~lo) | zero) << b;
  }
  store_bits(count, in, op, inner, open);
}
#endif

#if defined(DRAVEL_AVX512_PATH)
// bound_pairs eight pairs at a time; the comparisons give their bits
// directly.
__attribute__((target("avx512f"))) void bound_pairs_avx512(
    int first, int count, std::uint64_t* inner, std::uint64_t* open) {
  std::uint64_t in = 0;
  std::uint64_t op = 0;
  int b = 0;
  for (; b < count; b += 8) {
    const double* at = block + first + b;
    const __m512d u = _mm512_loadu_pd(at);
    const __m512d V = _mm512_loadu_pd(at + 1);
    const __m512d v = _mm512_mul_pd(_mm512_set1_pd(V_SCALE),
                                    _mm512_sub_pd(V, _mm512_set1_pd(0.5)));
    const __m512d x = _mm512_sub_pd(u, _mm512_set1_pd(X_SHIFT));
    const __m512d y = _mm512_add_pd(_mm512_abs_pd(v), _mm512_set1_pd(Y_SHIFT));
    const __m512d Q = _mm512_add_pd(
        _mm512_mul_pd(x, x),
        _mm512_mul_pd(y, _mm512_sub_pd(
                             _mm512_mul_pd(_mm512_set1_pd(Q_YY), y),
                             _mm512_mul_pd(_mm512_set1_pd(Q_XY), x))));
    const unsigned lo = _mm512_cmp_pd_mask(Q, _mm512_set1_pd(INNER), _CMP_LE_OS);
    const unsigned hi = _mm512_cmp_pd_mask(Q, _mm512_set1_pd(OUTER), _CMP_LE_OS);
    const unsigned zero =
        _mm512_cmp_pd_mask(u, _mm512_setzero_pd(), _CMP_EQ_OQ);
    in |= static_cast<std::uint64_t>(lo) << b;
    op |= static_cast<std::uint64_t>((hi & ~lo) | zero) << b;
  }
  store_bits(count, in, op, inner, open);
}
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
