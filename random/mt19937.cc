// MT19937, M. Matsumoto and T. Nishimura, "Mersenne Twister: a
// 623-dimensionally equidistributed uniform pseudo-random number generator",
// ACM TOMACS 8(1), 1998, with the authors' 2002 initialisation by one seed.
#include "random/mt19937.h"

#include "random/simd_path.h"

#if defined(DRAVEL_SSE2_PATH)
#include <emmintrin.h>
#endif
#if defined(DRAVEL_AVX2_PATH)
#include <immintrin.h>
#endif

namespace mt19937_state {

double block[N + BLOCK_PADDING];
int mti = N + 1;
std::uint32_t block_serial = 0;

namespace {

const int M = 397;
const std::uint32_t UPPER_MASK = 0x80000000u;
const std::uint32_t LOWER_MASK = 0x7fffffffu;
const std::uint32_t DEFAULT_SEED = 5489u;

std::uint32_t mt[N];
const std::uint32_t mag01[2] = {0x0u, 0x9908b0dfu};

inline std::uint32_t twist(std::uint32_t partner, std::uint32_t here,
                           std::uint32_t next) {
  std::uint32_t y = (here & UPPER_MASK) | (next & LOWER_MASK);
  return partner ^ (y >> 1) ^ mag01[y & 0x1u];
}

#if !defined(DRAVEL_SSE2_PATH)
inline std::uint32_t temper(std::uint32_t y) {
  y ^= (y >> 11);
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= (y >> 18);
  return y;
}
#endif

#if defined(DRAVEL_SSE2_PATH)
// Four steps of the twist at once: words k to k + 3 from k + 1 to k + 4 and
// partners p to p + 3. The caller keeps every partner at least four words
// from k, so the four steps read exactly what the one-at-a-time loop reads.
// The table lookup by the low bit becomes entry 1 under an all-ones or
// all-zeros mask, the same value as mag01[bit].
inline void twist4(int k, int p) {
  const __m128i upper = _mm_set1_epi32(static_cast<int>(UPPER_MASK));
  const __m128i lower = _mm_set1_epi32(static_cast<int>(LOWER_MASK));
  const __m128i mag = _mm_set1_epi32(static_cast<int>(mag01[1]));
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + k));
  const __m128i next =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + k + 1));
  const __m128i partner =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + p));
  const __m128i y = _mm_or_si128(_mm_and_si128(here, upper),
                                 _mm_and_si128(next, lower));
  const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(y, 31), 31);
  const __m128i word = _mm_xor_si128(
      _mm_xor_si128(partner, _mm_srli_epi32(y, 1)), _mm_and_si128(odd, mag));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(mt + k), word);
}

// Tempers words k to k + 3 and stores their outputs times 2^-32. SSE2
// converts only signed integers: y - 2^31 converts exactly, scaling by
// 2^-32 is exact, and adding 0.5 back is exact because the sum, a multiple
// of 2^-32 below 1, is a double.
inline void deliver4(int k) {
  __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + k));
  y = _mm_xor_si128(y, _mm_srli_epi32(y, 11));
  y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 7),
                                     _mm_set1_epi32(static_cast<int>(0x9d2c5680u))));
  y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 15),
                                     _mm_set1_epi32(static_cast<int>(0xefc60000u))));
  y = _mm_xor_si128(y, _mm_srli_epi32(y, 18));
  const __m128i s = _mm_xor_si128(y, _mm_set1_epi32(static_cast<int>(UPPER_MASK)));
  const __m128d scale = _mm_set1_pd(1.0 / 4294967296.0);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(s), scale), half);
  const __m128d hi = _mm_add_pd(
      _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(s, 0xee)), scale), half);
  _mm_storeu_pd(block + k, lo);
  _mm_storeu_pd(block + k + 2, hi);
}
#endif

#if defined(DRAVEL_AVX2_PATH)
#define DRAVEL_AVX2 __attribute__((target("avx2")))

// twist4 eight words at a time.
DRAVEL_AVX2 inline void twist8(int k, int p) {
  const __m256i upper = _mm256_set1_epi32(static_cast<int>(UPPER_MASK));
  const __m256i lower = _mm256_set1_epi32(static_cast<int>(LOWER_MASK));
  const __m256i mag = _mm256_set1_epi32(static_cast<int>(mag01[1]));
  const __m256i here =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + k));
  const __m256i next =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + k + 1));
  const __m256i partner =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + p));
  const __m256i y = _mm256_or_si256(_mm256_and_si256(here, upper),
                                    _mm256_and_si256(next, lower));
  const __m256i odd = _mm256_srai_epi32(_mm256_slli_epi32(y, 31), 31);
  const __m256i word =
      _mm256_xor_si256(_mm256_xor_si256(partner, _mm256_srli_epi32(y, 1)),
                       _mm256_and_si256(odd, mag));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(mt + k), word);
}

// deliver4 eight words at a time: the same exact steps, four doubles per
// multiply and add.
DRAVEL_AVX2 inline void deliver8(int k) {
  __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + k));
  y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
  y = _mm256_xor_si256(
      y, _mm256_and_si256(_mm256_slli_epi32(y, 7),
                          _mm256_set1_epi32(static_cast<int>(0x9d2c5680u))));
  y = _mm256_xor_si256(
      y, _mm256_and_si256(_mm256_slli_epi32(y, 15),
                          _mm256_set1_epi32(static_cast<int>(0xefc60000u))));
  y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
  const __m256i s =
      _mm256_xor_si256(y, _mm256_set1_epi32(static_cast<int>(UPPER_MASK)));
  const __m256d scale = _mm256_set1_pd(1.0 / 4294967296.0);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d lo = _mm256_add_pd(
      _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(s)), scale),
      half);
  const __m256d hi = _mm256_add_pd(
      _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1)), scale),
      half);
  _mm256_storeu_pd(block + k, lo);
  _mm256_storeu_pd(block + k + 4, hi);
}

// Words 0 to N - 2 and the whole block's outputs. In groups of eight:
// words 0 to 223 (28 groups) take partners 397 to 620, all still
// unwritten, as in the one-at-a-time loop, where word 226 is the last to
// read an unwritten partner (623); words 227 to 618 (49 groups) take
// partners 0 to 391, each at least 220 words below its group, so written
// by an earlier group. Each group reads word k + 8 before anything writes
// it. The three words between and the four after go one at a time.
DRAVEL_AVX2 void regenerate_avx2() {
  int k = 0;
  for (; k < 224; k += 8) twist8(k, k + M);
  for (; k < N - M; ++k) mt[k] = twist(mt[k + M], mt[k], mt[k + 1]);
  for (; k + 8 <= N - 1; k += 8) twist8(k, k + (M - N));
  for (; k < N - 1; ++k) mt[k] = twist(mt[k + (M - N)], mt[k], mt[k + 1]);
  mt[N - 1] = twist(mt[M - 1], mt[N - 1], mt[0]);
  static_assert(N % 8 == 0, "the delivery has no tail");
  for (k = 0; k < N; k += 8) deliver8(k);
}
#endif

#if defined(DRAVEL_AVX512_PATH)
// GCC 12's own AVX-512 header trips -Wuninitialized in its shift
// intrinsics (an undefined source operand that is never read).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#define DRAVEL_AVX512 __attribute__((target("avx512f")))

// twist4 sixteen words at a time.
DRAVEL_AVX512 inline void twist16(int k, int p) {
  const __m512i upper = _mm512_set1_epi32(static_cast<int>(UPPER_MASK));
  const __m512i lower = _mm512_set1_epi32(static_cast<int>(LOWER_MASK));
  const __m512i mag = _mm512_set1_epi32(static_cast<int>(mag01[1]));
  const __m512i here = _mm512_loadu_si512(mt + k);
  const __m512i next = _mm512_loadu_si512(mt + k + 1);
  const __m512i partner = _mm512_loadu_si512(mt + p);
  const __m512i y = _mm512_or_si512(_mm512_and_si512(here, upper),
                                    _mm512_and_si512(next, lower));
  const __m512i odd = _mm512_srai_epi32(_mm512_slli_epi32(y, 31), 31);
  const __m512i word =
      _mm512_xor_si512(_mm512_xor_si512(partner, _mm512_srli_epi32(y, 1)),
                       _mm512_and_si512(odd, mag));
  _mm512_storeu_si512(mt + k, word);
}

// Tempers sixteen words and stores their outputs times 2^-32. AVX-512
// converts unsigned integers directly; the conversion and the scaling by
// 2^-32 are exact, so the doubles are those of deliver4.
DRAVEL_AVX512 inline void deliver16(int k) {
  __m512i y = _mm512_loadu_si512(mt + k);
  y = _mm512_xor_si512(y, _mm512_srli_epi32(y, 11));
  y = _mm512_xor_si512(
      y, _mm512_and_si512(_mm512_slli_epi32(y, 7),
                          _mm512_set1_epi32(static_cast<int>(0x9d2c5680u))));
  y = _mm512_xor_si512(
      y, _mm512_and_si512(_mm512_slli_epi32(y, 15),
                          _mm512_set1_epi32(static_cast<int>(0xefc60000u))));
  y = _mm512_xor_si512(y, _mm512_srli_epi32(y, 18));
  const __m512d scale = _mm512_set1_pd(1.0 / 4294967296.0);
  const __m512d lo =
      _mm512_mul_pd(_mm512_cvtepu32_pd(_mm512_castsi512_si256(y)), scale);
  const __m512d hi = _mm512_mul_pd(
      _mm512_cvtepu32_pd(_mm512_extracti64x4_epi64(y, 1)), scale);
  _mm512_storeu_pd(block + k, lo);
  _mm512_storeu_pd(block + k + 8, hi);
}

// regenerate_avx2's plan in groups of sixteen: words 0 to 223 (14 groups)
// take partners 397 to 620, still unwritten; words 227 to 610 (24 groups)
// take partners 0 to 383, each 227 words below, so written by an earlier
// group. Each group reads word k + 16 before anything writes it. The
// three words between and the twelve after go one at a time.
DRAVEL_AVX512 void regenerate_avx512() {
  int k = 0;
  for (; k < 224; k += 16) twist16(k, k + M);
  for (; k < N - M; ++k) mt[k] = twist(mt[k + M], mt[k], mt[k + 1]);
  for (; k + 16 <= N - 1; k += 16) twist16(k, k + (M - N));
  for (; k < N - 1; ++k) mt[k] = twist(mt[k + (M - N)], mt[k], mt[k + 1]);
  mt[N - 1] = twist(mt[M - 1], mt[N - 1], mt[0]);
  static_assert(N % 16 == 0, "the delivery has no tail");
  for (k = 0; k < N; k += 16) deliver16(k);
}
#pragma GCC diagnostic pop
#endif

// The whole block on the baseline: SSE2 where the build has it, else one
// word at a time.
void regenerate_baseline() {
  int k = 0;
#if defined(DRAVEL_SSE2_PATH)
  // Words 0 to 223 take partners 397 to 620, all still unwritten; words
  // 227 to 622 (99 groups of four) take partners 0 to 395, each written at
  // least 224 steps before. Each group reads word k + 4 before anything
  // writes it, as the one-at-a-time loop does.
  for (; k < 224; k += 4) twist4(k, k + M);
  for (; k < N - M; ++k) mt[k] = twist(mt[k + M], mt[k], mt[k + 1]);
  for (; k < N - 1; k += 4) twist4(k, k + (M - N));
#else
  for (; k < N - M; ++k) mt[k] = twist(mt[k + M], mt[k], mt[k + 1]);
  for (; k < N - 1; ++k) mt[k] = twist(mt[k + (M - N)], mt[k], mt[k + 1]);
#endif
  mt[N - 1] = twist(mt[M - 1], mt[N - 1], mt[0]);

#if defined(DRAVEL_SSE2_PATH)
  for (k = 0; k < N; k += 4) deliver4(k);
#else
  // 2^-32 exactly; every output converts to a double without rounding.
  for (k = 0; k < N; ++k)
    block[k] = static_cast<double>(temper(mt[k])) * (1.0 / 4294967296.0);
#endif
}

}  // namespace

void regenerate() {
  if (mti == N + 1) init_genrand(DEFAULT_SEED);
#if defined(DRAVEL_AVX512_PATH)
  if (simd_path::avx512)
    regenerate_avx512();
  else
#endif
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2)
    regenerate_avx2();
  else
#endif
    regenerate_baseline();
  ++block_serial;
  mti = 0;
}

}  // namespace mt19937_state

void init_genrand(unsigned long s) {
  using namespace mt19937_state;
  mt[0] = static_cast<std::uint32_t>(s & 0xffffffffUL);
  for (int i = 1; i < N; ++i) {
    // uint32_t arithmetic wraps modulo 2^32, which is the reduction the
    // recurrence asks for on every platform.
    std::uint32_t prev = mt[i - 1];
    mt[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<std::uint32_t>(i);
  }
  mti = N;
}
