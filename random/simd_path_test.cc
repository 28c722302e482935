// The AVX2 and AVX-512 block loops against the baseline ones, on the same
// states: every delivered double and every bit of the judgement must
// agree. The other tests of the generator and the variates check whichever
// path this CPU runs against independent oracles; this one ties the paths
// together.
#include "random/simd_path.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "random/leva.h"
#include "random/mt19937.h"
#include "random/randn.h"
#include "tests/support/block_singles.h"
#include "tests/support/simd_choice.h"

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
  const std::vector<float> singles = block_singles();
  leva::Verdicts verdicts[JUDGED_WORDS];
  leva::judge(singles.data(), N - 1, verdicts);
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
  // The judgement's singles are the scalar conversions of the uniforms.
  int singles_wrong = 0;
  for (int i = 0; i < count; ++i) {
    mt19937_state::regenerate();
    mt19937_state::judge_block();
    const std::vector<float> singles = block_singles();
    for (int k = 0; k < N + mt19937_state::BLOCK_PADDING; ++k)
      singles_wrong += singles[k] != static_cast<float>(mt19937_state::block[k]);
    out.words.insert(out.words.end(), mt19937_state::block,
                     mt19937_state::block + N);
    const std::vector<std::uint64_t> bits = judgement();
    out.bits.insert(out.bits.end(), bits.begin(), bits.end());
  }
  EXPECT_EQ(0, singles_wrong) << simd_name(path);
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
// extremes 0 and 1 - 2^-32, at every offset within a vector and at the end
// of the block, where the last vector reaches past the last candidate.
TEST_F(SimdPath, BitmapsMatchOnContrivedBlocks) {
  std::mt19937 engine(99u);
  double* block = mt19937_state::block;
  for (int k = 0; k < N; ++k)
    block[k] = (k % 5 == 2) ? 0.0 : engine() / 4294967296.0;
  expect_same_judgement("zeros among uniforms");

  // Candidates whose Q lies within a few single-precision steps of either
  // threshold of the judging, 2^-17 outside the band: for a divisor u,
  // solve 0.196 y^2 - 0.25472 x y + x^2 = threshold for y, take V from
  // |v| = y - 0.386595 on either side of 0.5, and round V to the grid, a
  // few times 64 steps of 2^-32 off.
  const double bounds[] = {0.27597 - 0x1p-17, 0.27846 + 0x1p-17};
  int i = 0;
  for (int n = 0; i + 1 < N; ++n, i += 2) {
    const double u = 0.15 + 0.7 * (n % 53) / 53.0;
    const double x = u - 0.449871;
    const double c = bounds[n % 2];
    const double disc = 0.25472 * x * 0.25472 * x - 4 * 0.196 * (x * x - c);
    const double y = (0.25472 * x + std::sqrt(disc)) / (2 * 0.196);
    const double v = (y - 0.386595) / 1.7156;
    const double V = (n % 4 < 2) ? 0.5 + v : 0.5 - v;
    const double jitter = 64.0 * (n % 7 - 3);
    block[i] = std::floor(u * 4294967296.0) / 4294967296.0;
    block[i + 1] = (std::floor(V * 4294967296.0) + jitter) / 4294967296.0;
  }
  block[N - 1] = 0.0;
  // The fixture must really sit at the thresholds, both sides of each.
  int below = 0, above = 0;
  for (int k = 0; k + 1 < N; k += 2) {
    const double x = block[k] - 0.449871;
    const double y = std::fabs(1.7156 * (block[k + 1] - 0.5)) + 0.386595;
    const double Q = x * x + y * (0.196 * y - 0.25472 * x);
    const double c = bounds[(k / 2) % 2];
    if (Q <= c && Q > c - 1e-7) ++below;
    if (Q > c && Q < c + 1e-7) ++above;
  }
  ASSERT_GT(below, 50);
  ASSERT_GT(above, 50);
  expect_same_judgement("candidates at the thresholds");

  for (int k = 0; k < N; ++k)
    block[k] = (k % 3 == 0) ? 0.0 : (k % 3 == 1) ? 4294967295.0 / 4294967296.0
                                                 : 0.5;
  expect_same_judgement("extremes");
}

}  // namespace
