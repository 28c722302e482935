// How many uniforms each variate takes and in which order, checked against
// std::mt19937 as an independent copy of the stream, and what the routines
// do with the inputs that the method itself leaves open.
#include "random/variates.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "random/mt19937.h"
#include "tests/reference/reference_variates.h"

namespace {

const double TWO_TO_MINUS_32 = 1.0 / 4294967296.0;

// The first n outputs of the stream for seed, from the independent engine.
std::vector<std::uint32_t> oracle_outputs(std::uint32_t seed, long n) {
  std::mt19937 oracle(seed);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(n));
  for (auto& y : out) y = static_cast<std::uint32_t>(oracle());
  return out;
}

// How many outputs the program's generator has delivered since
// init_genrand(seed): its next three outputs (which this takes) are looked
// up in the oracle's stream. -1 when they are not within the first limit.
long outputs_since_seed(std::uint32_t seed, long limit) {
  const std::uint32_t next[3] = {genrand_int32(), genrand_int32(),
                                 genrand_int32()};
  const std::vector<std::uint32_t> out = oracle_outputs(seed, limit + 3);
  for (long k = 0; k <= limit; ++k)
    if (out[k] == next[0] && out[k + 1] == next[1] && out[k + 2] == next[2])
      return k;
  return -1;
}

void advance(long n) {
  for (long i = 0; i < n; ++i) genrand_int32();
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The normal that randn returns for an accepted candidate (u, V).
double ratio(std::uint32_t u_out, std::uint32_t V_out) {
  const double u = u_out * TWO_TO_MINUS_32;
  const double V = V_out * TWO_TO_MINUS_32;
  return 1.7156 * (V - 0.5) / u;
}

TEST(Randn, TakesWholeCandidatesAndReturnsTheLastOnesRatio) {
  int calls_with_a_rejected_candidate = 0;
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE(seed);
    init_genrand(seed);
    const double z = randn();
    const long n = outputs_since_seed(seed, 200);
    ASSERT_GE(n, 2);
    ASSERT_EQ(0, n % 2) << "a candidate was split";
    // u is the first of the accepted candidate, the divisor.
    const std::vector<std::uint32_t> out = oracle_outputs(seed, n);
    EXPECT_EQ(ratio(out[n - 2], out[n - 1]), z);
    EXPECT_TRUE(std::isfinite(z));
    if (n > 2) ++calls_with_a_rejected_candidate;
  }
  // About a quarter of first candidates fall outside the region.
  EXPECT_GT(calls_with_a_rejected_candidate, 300);
}

// For a shape of 1 or more nothing is drawn after the acceptance uniform,
// and the result is d v^3 with d from the shape itself: the last three
// outputs are the accepted normal's candidate and the uniform that accepted it.
TEST(Randg, FromShapeOneUpEndsOnTheAcceptanceUniform) {
  const double shapes[] = {1.0, 1.5, 20.5, 1e6 + 0.5};
  for (double a : shapes) {
    int with_a_second_candidate = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
      SCOPED_TRACE(testing::Message() << "shape " << a << " seed " << seed);
      init_genrand(seed);
      const double g = randg(a);
      const long n = outputs_since_seed(seed, 400);
      ASSERT_GE(n, 3);
      const std::vector<std::uint32_t> out = oracle_outputs(seed, n);
      const double z = ratio(out[n - 3], out[n - 2]);
      const double d = a - 1.0 / 3.0;
      const double c = 1.0 / std::sqrt(9.0 * d);
      double v = 1.0 + c * z;
      v = v * v * v;
      EXPECT_EQ(d * v, g);
      if (n > 3) ++with_a_second_candidate;
    }
    // Leva rejects candidates, and at small shapes Marsaglia-Tsang rejects
    // candidates: the check above has also seen longer calls.
    EXPECT_GT(with_a_second_candidate, 40) << "shape " << a;
  }
}

// Below 1 the candidates are those of shape a + 1, the boost uniform comes
// after them, and the exponent is 1 / a, not 1 / (a + 1).
TEST(Randg, BelowOneBoostsTheCandidateOfShapePlusOne) {
  const double shapes[] = {0.5, 0.25, 0.9};
  for (double a : shapes) {
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
      SCOPED_TRACE(testing::Message() << "shape " << a << " seed " << seed);
      init_genrand(seed);
      const double shifted = randg(a + 1.0);
      const long n = outputs_since_seed(seed, 400);
      init_genrand(seed);
      const double boosted = randg(a);
      ASSERT_EQ(n + 1, outputs_since_seed(seed, 400));
      const double w = oracle_outputs(seed, n + 1)[n] * TWO_TO_MINUS_32;
      ASSERT_NE(0.0, w);  // a zero here is the fixture test's business
      EXPECT_DOUBLE_EQ(std::pow(w, 1.0 / a) * shifted, boosted);
    }
  }
}

// For shape 0.5 the boost is w^2, exactly the correctly rounded square of
// the uniform: k^2 for w = k 2^-32 is a 64-bit integer, converted to a
// double with one rounding. Odd k from 2^26.5 to 2^27 put k^2 exactly
// halfway between two doubles, where a library's pow may round the other
// way; every build must round them alike.
TEST(Randg, BoostOfShapeOneHalfIsTheRoundedSquare) {
  std::mt19937 pick(7u);
  std::uint32_t ties = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t k =
        i % 2 == 0 ? static_cast<std::uint32_t>(pick()) | 1u
                   : (94906267u + 2u * static_cast<std::uint32_t>(pick() % 19000000u));
    if (k == 0) continue;
    const std::uint64_t square = static_cast<std::uint64_t>(k) * k;
    const double want = static_cast<double>(square) * 0x1p-64;
    const double w = static_cast<double>(k) * 0x1p-32;
    ASSERT_EQ(want, boost_power(w, 0.5)) << "k = " << k;
    const bool tie = square >> 53 == 1 && (square & 1) == 1;
    ties += tie;
  }
  EXPECT_GT(ties, 90000u);
}

// betaFn(a, b) is randg(a) then randg(b) and nothing else, whichever shape
// is the larger, and with or without a boost on either side.
TEST(BetaFn, DrawsTheFirstShapeCompletelyBeforeTheSecond) {
  const double pairs[][2] = {{0.5, 20.5}, {20.5, 0.5}, {1.5, 100.5},
                             {100.5, 1.5}, {0.5, 0.5}, {3.5, 3.5},
                             {1e6 + 0.5, 2.5}};
  for (const auto& p : pairs) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
      SCOPED_TRACE(testing::Message()
                   << "betaFn(" << p[0] << ", " << p[1] << ") seed " << seed);
      init_genrand(seed);
      const double x = randg(p[0]);
      const double y = randg(p[1]);
      const long n = outputs_since_seed(seed, 1000);
      init_genrand(seed);
      const double b = betaFn(p[0], p[1]);
      EXPECT_EQ(n, outputs_since_seed(seed, 1000));
      EXPECT_TRUE(same_bits(x / (x + y), b)) << x / (x + y) << " vs " << b;
    }
  }
}

// The method needs a positive shape; a row with more successes than trials
// gives -0.5. Such a shape gives NaN, which never wins a round, and leaves
// the stream where it was.
TEST(Variates, ShapesThatAreNotPositiveGiveNanAndDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double bad[] = {0.0, -0.0, -0.5, -1.0, -1e300, -inf, nan};
  const std::uint32_t seed = 99;
  for (double a : bad) {
    SCOPED_TRACE(a);
    init_genrand(seed);
    EXPECT_TRUE(std::isnan(randg(a)));
    EXPECT_EQ(0, outputs_since_seed(seed, 10));
    // Either side bad: nothing drawn, not even the good side's gamma.
    const double pairs[][2] = {{a, 1.5}, {1.5, a}, {0.5, a}, {a, a}};
    for (const auto& p : pairs) {
      init_genrand(seed);
      EXPECT_TRUE(std::isnan(betaFn(p[0], p[1])));
      EXPECT_EQ(0, outputs_since_seed(seed, 10));
    }
  }
}

// Places in the stream where the 32-bit output is exactly 0, found by a
// search with std::mt19937 over seeds and their first 65,536 outputs. At
// both, the normal candidate just before the zero is accepted. At the first its
// z is small, so a zero acceptance uniform after it passes the squeeze, and
// a shape-1.5 candidate starting three outputs before the zero ends just
// before it, so that the zero becomes a boost uniform. At the second z is
// about 2.47, beyond the squeeze's reach, so the zero goes on to the
// logarithm test, where ln 0 = -inf accepts.
struct ZeroOutput {
  std::uint32_t seed;
  long position;  // outputs before the zero
  bool squeeze;   // which test the zero acceptance uniform passes
};
const ZeroOutput ZEROS[] = {{924340u, 3717, true}, {1194282u, 2458, false}};

// The fixtures guard themselves: the independent engine must deliver 0.
bool is_zero_output(const ZeroOutput& f) {
  std::mt19937 oracle(f.seed);
  oracle.discard(static_cast<unsigned long long>(f.position));
  return oracle() == 0u;
}

// Seeds the generator and moves it on to n outputs before the zero.
void start_before_zero(const ZeroOutput& f, long n) {
  init_genrand(f.seed);
  advance(f.position - n);
}

// Outputs taken since start_before_zero(f, n).
long consumed_from(const ZeroOutput& f, long n) {
  return outputs_since_seed(f.seed, f.position + 200) - (f.position - n);
}

// u = 0 as the first of a candidate has no ratio: the candidate is dropped
// whole and the next candidate decides, as the reference does it.
TEST(ZeroUniform, RandnDropsACandidateWhoseDivisorIsZero) {
  for (const ZeroOutput& f : ZEROS) {
    SCOPED_TRACE(f.seed);
    ASSERT_TRUE(is_zero_output(f));
    start_before_zero(f, 0);
    const double z = randn();
    const long n = consumed_from(f, 0);
    EXPECT_TRUE(std::isfinite(z)) << z;
    EXPECT_GE(n, 4);
    ReferenceStream ref;
    reference_seed(&ref, f.seed);
    reference_skip(&ref, f.position);
    EXPECT_TRUE(same_bits(reference_randn(&ref), z));
    EXPECT_EQ(1, ref.paths.normal_zero_u);
    EXPECT_EQ(ref.drawn - f.position, n);
  }
}

// From two outputs before the zero, the candidate there is an accepted normal
// and the zero is the candidate's uniform: randg(1) must stop right after
// it, with d v^3 from that normal.
TEST(ZeroUniform, RandgAcceptsAZeroAcceptanceUniform) {
  for (const ZeroOutput& f : ZEROS) {
    SCOPED_TRACE(f.seed);
    ASSERT_TRUE(is_zero_output(f));
    start_before_zero(f, 2);
    const double g = randg(1.0);
    EXPECT_EQ(3, consumed_from(f, 2));
    const std::vector<std::uint32_t> out = oracle_outputs(f.seed, f.position);
    const double z = ratio(out[f.position - 2], out[f.position - 1]);
    const double d = 1.0 - 1.0 / 3.0;
    const double c = 1.0 / std::sqrt(9.0 * d);
    double v = 1.0 + c * z;
    v = v * v * v;
    EXPECT_EQ(d * v, g);
    // Which test let it through, so that both stay covered.
    ReferenceStream ref;
    reference_seed(&ref, f.seed);
    reference_skip(&ref, f.position - 2);
    reference_randg(&ref, 1.0);
    EXPECT_EQ(f.squeeze ? 1 : 0, ref.paths.gamma_squeeze);
    EXPECT_EQ(f.squeeze ? 0 : 1, ref.paths.gamma_log_accept);
  }
}

// A boost uniform of 0 would make the result 0; it is drawn again.
TEST(ZeroUniform, BoostSkipsAZeroUniform) {
  const ZeroOutput& f = ZEROS[0];
  ASSERT_TRUE(is_zero_output(f));
  start_before_zero(f, 3);
  const double shifted = randg(1.5);
  ASSERT_EQ(3, consumed_from(f, 3)) << "the candidate does not end at the zero";
  start_before_zero(f, 3);
  const double boosted = randg(0.5);
  EXPECT_EQ(5, consumed_from(f, 3));
  const double w =
      oracle_outputs(f.seed, f.position + 2)[f.position + 1] * TWO_TO_MINUS_32;
  EXPECT_GT(boosted, 0.0);
  EXPECT_DOUBLE_EQ(w * w * shifted, boosted);
}

}  // namespace
