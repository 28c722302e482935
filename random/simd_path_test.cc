// The AVX2 and AVX-512 block loops against the baseline ones, on the same
// states: every delivered double and every bit of the judgement must
// agree. The other tests of the generator and the variates check whichever
// path this CPU runs against independent oracles; this one ties the paths
// together.
#include "random/simd_path.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "random/beta_run.h"
#include "random/leva.h"
#include "random/mt19937.h"
#include "random/randn.h"
#include "tests/support/block_halves.h"
#include "tests/support/simd_choice.h"

#if defined(DRAVEL_AVX2_PATH)
#include <cpuid.h>
#endif

namespace {

using mt19937_state::N;
using mt19937_state::JUDGED_WORDS;

// What each bitmap word holds, in turn: the quadratic bounds' passing and
// open bits, and the accepted bits once the open ones are settled.
const int BITMAPS = 3;
const char* const BITMAP_NAMES[BITMAPS] = {"passing", "open", "accepted"};

struct Blocks {
  std::vector<double> words;
  std::vector<std::uint64_t> bits;
};

// The judgement of the block, every bitmap of each word in turn.
std::vector<std::uint64_t> judgement() {
  std::vector<std::uint64_t> bits;
  const std::vector<std::uint16_t> halves = block_halves();
  leva::Verdicts verdicts[JUDGED_WORDS];
  leva::judge(halves.data(), N - 1, verdicts);
  for (int w = 0; w < JUDGED_WORDS; ++w) {
    bits.push_back(verdicts[w].passing);
    bits.push_back(verdicts[w].open);
    bits.push_back(mt19937_state::accepted[w]);
  }
  return bits;
}

// Regenerates and judges `count` blocks from `seed` on the chosen path.
Blocks run_blocks(Simd path, std::uint32_t seed, int count) {
  EXPECT_TRUE(use_simd(path));
  Blocks out;
  init_genrand(seed);
  // The judgement's halves are the high 16 bits of the outputs.
  int halves_wrong = 0;
  for (int i = 0; i < count; ++i) {
    mt19937_state::regenerate();
    mt19937_state::judge_block();
    const std::vector<std::uint16_t> halves = block_halves();
    for (int k = 0; k < N + mt19937_state::BLOCK_PADDING; ++k)
      halves_wrong += halves[k] != high_half_of(mt19937_state::block[k]);
    out.words.insert(out.words.end(), mt19937_state::block,
                     mt19937_state::block + N);
    const std::vector<std::uint64_t> bits = judgement();
    out.bits.insert(out.bits.end(), bits.begin(), bits.end());
  }
  EXPECT_EQ(0, halves_wrong) << simd_name(path);
  return out;
}

// Every wide path judges the block as it stands, written by hand, as the
// baseline does.
void expect_same_judgement(const char* what) {
  SCOPED_TRACE(what);
  block_rewritten();
  use_simd(Simd::BASELINE);
  mt19937_state::judge_block();
  const std::vector<std::uint64_t> baseline = judgement();
  for (Simd path : {Simd::AVX2, Simd::AVX512}) {
    if (!use_simd(path)) continue;
    SCOPED_TRACE(simd_name(path));
    mt19937_state::judge_block();
    const std::vector<std::uint64_t> wide = judgement();
    for (std::size_t i = 0; i < baseline.size(); ++i)
      EXPECT_EQ(baseline[i], wide[i]) << "bitmap word " << i / BITMAPS
                                      << ", " << BITMAP_NAMES[i % BITMAPS];
  }
  // And the bitmap is the plain test's verdict on the doubles.
  for (int k = 0; k + 1 < N; ++k)
    EXPECT_EQ(
        leva::accepts(mt19937_state::block[k], mt19937_state::block[k + 1]),
        (mt19937_state::accepted[k / 64] >> (k % 64)) & 1)
        << "candidate " << k;
}

class SimdPath : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!simd_path::avx2_available())
      GTEST_SKIP() << "this CPU or build has no AVX2 path";
  }
  // Back to the path the program would pick, with a fresh stream.
  void TearDown() override {
    use_program_simd();
    init_genrand(5489u);
  }
};

TEST_F(SimdPath, BlocksAndBitmapsMatchBitForBit) {
  const std::uint32_t seeds[] = {0u, 5489u, 4294967295u, 20261220u};
  const int count = 3000;
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    const Blocks sse2 = run_blocks(Simd::BASELINE, seed, count);
    for (Simd path : {Simd::AVX2, Simd::AVX512}) {
      if (path == Simd::AVX512 && !simd_path::avx512_available()) continue;
      SCOPED_TRACE(simd_name(path));
      const Blocks wide = run_blocks(path, seed, count);
      ASSERT_EQ(0, std::memcmp(sse2.words.data(), wide.words.data(),
                               sse2.words.size() * sizeof(double)));
      for (std::size_t i = 0; i < sse2.bits.size(); ++i)
        ASSERT_EQ(sse2.bits[i], wide.bits[i])
            << "block " << i / (BITMAPS * JUDGED_WORDS) << ", bitmap word "
            << i / BITMAPS % JUDGED_WORDS << ", "
            << BITMAP_NAMES[i % BITMAPS];
    }
  }
}

// Blocks no seed is likely to give: a zero divisor (which only the plain
// test may judge), candidates close to the judging's thresholds, and the
// extremes 0 and 1 - 2^-32 and the ends of the high halves' range, at
// every offset within a vector and at the end of the block, where the last
// vector reaches past the last candidate.
TEST_F(SimdPath, BitmapsMatchOnContrivedBlocks) {
  std::mt19937 engine(99u);
  double* block = mt19937_state::block;
  for (int k = 0; k < N; ++k)
    block[k] = (k % 5 == 2) ? 0.0 : engine() / 4294967296.0;
  expect_same_judgement("zeros among uniforms");

  // Candidates whose Q lies at either edge of the judgement's margin, a
  // few of its steps of 2^-14 either way: for a divisor u, solve 0.196 y^2
  // - 0.25472 x y + x^2 = threshold for y, take V from |v| = y - 0.386595
  // on either side of 0.5, and put u's and V's outputs at a change of the
  // high halves (a multiple of 2^16) or one below it.
  const double edges[] = {0.27597 - 0.00016, 0.27846 + 0.00022};
  int i = 0;
  for (int n = 0; i + 1 < N; ++n, i += 2) {
    const double u = 0.15 + 0.7 * (n % 53) / 53.0;
    const double x = u - 0.449871;
    const double c = edges[n % 2] + (n % 11 - 5) * 0x1p-14;
    const double disc = 0.25472 * x * 0.25472 * x - 4 * 0.196 * (x * x - c);
    const double y = (0.25472 * x + std::sqrt(disc)) / (2 * 0.196);
    const double v = (y - 0.386595) / 1.7156;
    const double V = (n % 4 < 2) ? 0.5 + v : 0.5 - v;
    const double below = (n / 2) % 3 == 0 ? 1.0 : 0.0;
    block[i] = (std::round(u * 65536.0) * 65536.0 - below) / 4294967296.0;
    block[i + 1] =
        (std::round(V * 65536.0) * 65536.0 - (n % 3 == 0)) / 4294967296.0;
  }
  block[N - 1] = 0.0;
  // The fixture must really straddle both edges.
  int below = 0, above = 0;
  for (int k = 0; k + 1 < N; k += 2) {
    const double x = block[k] - 0.449871;
    const double y = std::fabs(1.7156 * (block[k + 1] - 0.5)) + 0.386595;
    const double Q = x * x + y * (0.196 * y - 0.25472 * x);
    const double c = edges[(k / 2) % 2];
    if (Q <= c && Q > c - 2e-4) ++below;
    if (Q > c && Q < c + 2e-4) ++above;
  }
  ASSERT_GT(below, 50);
  ASSERT_GT(above, 50);
  expect_same_judgement("candidates at the thresholds");

  for (int k = 0; k < N; ++k)
    block[k] = (k % 3 == 0) ? 0.0 : (k % 3 == 1) ? 4294967295.0 / 4294967296.0
                                                 : 0.5;
  expect_same_judgement("extremes");

  // Every pair of outputs at the ends of the high halves' range and on
  // either side of 2^31, where |V - 1/2| turns, as divisor and as V.
  const double ends[] = {0.0,         0xffff,      0x10000,     0x7fffffff,
                         0x80000000u, 0x8000ffffu, 0xffff0000u, 0xffffffffu};
  for (int k = 0; k + 1 < N; k += 2) {
    block[k] = ends[k / 2 % 8] / 4294967296.0;
    block[k + 1] = ends[k / 16 % 8] / 4294967296.0;
  }
  expect_same_judgement("ends of the halves");
}

#if defined(DRAVEL_AVX2_PATH)
// What the processor and the operating system say, asked directly: the
// feature bits of CPUID leaf 7, and XCR0 for the registers the system
// saves (ymm: bits 1 and 2; zmm: 5 to 7 as well). Under Wine too, where
// every test above runs the wide paths only if the build offers them.
struct Wide {
  bool avx2, avx512;
};

Wide cpu_wide() {
  unsigned a, b, c, d;
  Wide none = {false, false};
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
    return none;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return none;
  Wide w;
  w.avx2 = (xcr0_low & 0x6) == 0x6 && (b & bit_AVX2);
  w.avx512 = w.avx2 && (xcr0_low & 0xe6) == 0xe6 && (b & bit_AVX512F);
  return w;
}

#if defined(__i386__)
// Calls job with the stack pointer `offset` bytes below a 64-byte
// boundary, as a caller may leave it: on 32-bit Windows any multiple of 4,
// on i386 Linux of 16. esi, callee-saved, keeps the caller's stack.
__attribute__((noinline)) void call_at_offset(void (*job)(), unsigned offset) {
  __asm__ volatile(
      "mov %%esp, %%esi\n\t"
      "and $-64, %%esp\n\t"
      "sub %1, %%esp\n\t"
      "call *%0\n\t"
      "mov %%esi, %%esp"
      :
      : "r"(job), "r"(offset)
      : "eax", "ecx", "edx", "esi", "memory", "cc", "xmm0", "xmm1", "xmm2",
        "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
}

const int JOB_ARMS = 48;
const int JOB_RUNS = 40;
BetaArm job_arms[JOB_ARMS];
double job_draws[JOB_RUNS * JOB_ARMS];

// Whole blocks, judgements, constants and runs of draws: every function
// that holds a wide value in its frame.
void draw_job() {
  double shapes[2 * JOB_ARMS];
  std::int32_t at[JOB_ARMS];
  const double counts[][2] = {{0.5, 0.5},     {1.5, 2.5},     {12.5, 388.5},
                              {300.5, 9000.5}, {0.5, 10.5},    {41.5, 859.5}};
  for (int j = 0; j < JOB_ARMS; ++j) {
    shapes[2 * j] = counts[j % 6][0];
    shapes[2 * j + 1] = counts[j % 6][1];
    at[j] = j;
  }
  init_genrand(20261221u);
  beta_arms(shapes, at, JOB_ARMS, job_arms);
  for (int r = 0; r < JOB_RUNS; ++r)
    beta_run(job_arms, JOB_ARMS, job_draws + r * JOB_ARMS);
}

// The wide paths draw the same from a stack at any alignment a caller may
// leave: the frames that need 32 or 64 bytes realign themselves (a spilled
// ymm or zmm value on a misaligned slot would fault or be misplaced).
TEST_F(SimdPath, DrawsAlikeFromAStackAtAnyAlignment) {
#if defined(_WIN32)
  const unsigned step = 4;
#else
  const unsigned step = 16;
#endif
  use_simd(Simd::BASELINE);
  draw_job();
  const std::vector<double> expected(job_draws, job_draws + JOB_RUNS * JOB_ARMS);
  for (Simd path : {Simd::AVX2, Simd::AVX512}) {
    if (!use_simd(path)) continue;
    SCOPED_TRACE(simd_name(path));
    for (unsigned offset = 0; offset < 64; offset += step) {
      SCOPED_TRACE(offset);
      std::memset(job_draws, 0, sizeof job_draws);
      call_at_offset(draw_job, offset);
      EXPECT_EQ(0, std::memcmp(expected.data(), job_draws, sizeof job_draws));
    }
  }
}
#endif

TEST(SimdChoice, OffersEveryPathTheProcessorHas) {
  const Wide w = cpu_wide();
  EXPECT_EQ(w.avx2, simd_path::avx2_available());
  EXPECT_EQ(w.avx512, simd_path::avx512_available());
  std::printf("AVX2 %s, AVX-512 %s\n", w.avx2 ? "yes" : "no",
              w.avx512 ? "yes" : "no");
}
#endif

}  // namespace
