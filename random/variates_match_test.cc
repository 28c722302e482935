// The program's variates against the plain reference versions, draw for
// draw: every value bit for bit, and after every call the generator at the
// same place in the stream (the next output of each is compared, which also
// moves the following call to a new alignment). Millions of calls, so that
// every branch of every routine is taken many times over.
#include <cstdint>
#include <cstring>
#include <random>

#include "gtest/gtest.h"
#include "random/mt19937.h"
#include "random/variates.h"
#include "tests/reference/reference_variates.h"

// Calls per routine in each comparison; a build that runs the tests on a
// slow emulator can lower it.
#ifndef DRAVEL_MATCH_CALLS
#define DRAVEL_MATCH_CALLS 2000000
#endif

namespace {

const long CALLS = DRAVEL_MATCH_CALLS;

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Seeds both streams alike.
void seed_both(ReferenceStream* ref, std::uint32_t seed) {
  init_genrand(seed);
  reference_seed(ref, seed);
}

// One call's outcome: the values and then the positions must agree. Fails
// the test and returns false at the first difference, so that one fault
// gives one message.
bool agree(double got, double want, ReferenceStream* ref, const char* call,
           long index) {
  if (!same_bits(got, want)) {
    ADD_FAILURE() << call << " #" << index << ": " << got << " instead of "
                  << want << " (" << ref->drawn << " uniforms in)";
    return false;
  }
  const std::uint32_t here = genrand_int32();
  ++ref->drawn;
  const std::uint32_t there = static_cast<std::uint32_t>(ref->engine());
  if (here != there) {
    ADD_FAILURE() << call << " #" << index
                  << ": right value, but the generator is elsewhere in the "
                     "stream than after the reference ("
                  << ref->drawn << " uniforms in)";
    return false;
  }
  return true;
}

TEST(VariatesMatchReference, Randn) {
  ReferenceStream ref;
  const std::uint32_t seeds[] = {1u, 5489u, 4294967295u};
  long long exact_tests = 0;
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    seed_both(&ref, seed);
    for (long i = 0; i < CALLS / 3; ++i)
      if (!agree(randn(), reference_randn(&ref), &ref, "randn", i)) return;
    const ReferencePaths& p = ref.paths;
    EXPECT_GT(p.normal_inner, 0);
    EXPECT_GT(p.normal_outer, 0);
    EXPECT_GT(p.normal_exact_accept, 0);
    EXPECT_GT(p.normal_exact_reject, 0);
    exact_tests += p.normal_exact_accept + p.normal_exact_reject;
  }
  EXPECT_GT(exact_tests, CALLS / 200);
}

// The shapes a table gives (count + 0.5), shape 1, and one shape far from
// both, each many times over in turn.
TEST(VariatesMatchReference, RandgAtEachKindOfShape) {
  const double shapes[] = {0.5, 1.0, 1.5, 2.5, 20.5, 1e6 + 0.5, 0.3, 7.25};
  const int n_shapes = sizeof shapes / sizeof shapes[0];
  ReferenceStream ref;
  seed_both(&ref, 20240601u);
  for (long i = 0; i < CALLS; ++i) {
    const double a = shapes[i % n_shapes];
    if (!agree(randg(a), reference_randg(&ref, a), &ref, "randg", i)) {
      ADD_FAILURE() << "at shape " << a;
      return;
    }
  }
  const ReferencePaths& p = ref.paths;
  EXPECT_GT(p.gamma_dropped_normal, 0);
  EXPECT_GT(p.gamma_squeeze, 0);
  EXPECT_GT(p.gamma_log_accept, 0);
  EXPECT_GT(p.gamma_log_reject, 0);
  EXPECT_GT(p.gamma_boosted, 0);
}

// Shape pairs as rows of a table give them, mixed the way the rounds mix
// them: one pair after another, small and large, boosted and not.
TEST(VariatesMatchReference, BetaFnOverTableShapes) {
  const int counts[][2] = {{0, 0},  {0, 20},     {3, 10},  {20, 20},
                           {50, 100}, {1000, 1000000}, {30, 1000}, {1, 2}};
  const int n_rows = sizeof counts / sizeof counts[0];
  ReferenceStream ref;
  seed_both(&ref, 77u);
  for (long i = 0; i < CALLS / 2; ++i) {
    const int* row = counts[i % n_rows];
    const double a = row[0] + 0.5;
    const double b = (row[1] - row[0]) + 0.5;
    if (!agree(betaFn(a, b), reference_beta(&ref, a, b), &ref, "betaFn", i)) {
      ADD_FAILURE() << "at shapes " << a << ", " << b;
      return;
    }
  }
  EXPECT_GT(ref.paths.gamma_boosted, 0);
  EXPECT_GT(ref.paths.gamma_log_reject, 0);
}

// betaPaired either draws exactly what the plain beta draw gives, or
// declines without moving the stream; both happen, the drawing far more
// often. (The comparison's extra output after each call moves the next call
// to a new alignment, so pairs meet the ends of bitmap words and blocks.)
TEST(VariatesMatchReference, PairedBetaDrawsThePlainDrawOrNothing) {
  const int counts[][2] = {{0, 0}, {0, 20}, {3, 10}, {1, 2}, {30, 1000},
                           {1000, 1000000}};
  const int n_rows = sizeof counts / sizeof counts[0];
  ReferenceStream ref;
  seed_both(&ref, 4242u);
  long drawn = 0, declined = 0;
  for (long i = 0; i < CALLS / 4; ++i) {
    const int* row = counts[i % n_rows];
    const double a = row[0] + 0.5;
    const double b = (row[1] - row[0]) + 0.5;
    GammaShape ga, gb;
    gammaShapes(a, b, &ga, &gb);
    double draw;
    if (betaPaired(ga, gb, &draw)) {
      ++drawn;
      if (!agree(draw, reference_beta(&ref, a, b), &ref, "betaPaired", i))
        return;
    } else {
      ++declined;
      // Nothing drawn on either side: the next outputs must still agree.
      if (!agree(0.0, 0.0, &ref, "a declining betaPaired", i)) return;
    }
  }
  EXPECT_GT(drawn, 4 * declined);
  EXPECT_GT(declined, 0);
}

// betaPairedTwice draws, in order, as many of its two draws as took the
// common course, each exactly the plain draw, and moves the stream past
// those only. All three outcomes occur.
TEST(VariatesMatchReference, TwoPairedBetasDrawThePlainDrawsInOrder) {
  const int counts[][2] = {{0, 0},   {0, 20},     {3, 10}, {1, 2},
                           {30, 1000}, {1000, 1000000}, {7, 7}};
  const int n_rows = sizeof counts / sizeof counts[0];
  ReferenceStream ref;
  seed_both(&ref, 777u);
  long outcomes[3] = {0, 0, 0};
  for (long i = 0; i < CALLS / 4; ++i) {
    double a[2], b[2];
    GammaShape ga[2], gb[2];
    for (int k = 0; k < 2; ++k) {
      const int* row = counts[(i + 3 * k) % n_rows];
      a[k] = row[0] + 0.5;
      b[k] = (row[1] - row[0]) + 0.5;
      gammaShapes(a[k], b[k], &ga[k], &gb[k]);
    }
    double draws[2];
    const int drawn =
        betaPairedTwice(ga[0], gb[0], ga[1], gb[1], &draws[0], &draws[1]);
    ASSERT_TRUE(drawn >= 0 && drawn <= 2) << drawn;
    ++outcomes[drawn];
    for (int k = 0; k < drawn; ++k) {
      const double want = reference_beta(&ref, a[k], b[k]);
      ASSERT_TRUE(same_bits(draws[k], want))
          << "call " << i << ", draw " << k << ": " << draws[k]
          << " instead of " << want;
    }
    // After the draws made, and past nothing else, the streams agree.
    if (!agree(0.0, 0.0, &ref, "betaPairedTwice", i)) return;
  }
  EXPECT_GT(outcomes[2], 2 * (outcomes[0] + outcomes[1]));
  EXPECT_GT(outcomes[1], 0);
  EXPECT_GT(outcomes[0], 0);
}

// gammaShapes forms, lane by lane, exactly what gammaShape forms.
TEST(VariatesMatchReference, PairedShapesAreTheSingleShapes) {
  const double shapes[] = {0.5, 0.3, 1.0, 1.5, 2.5, 20.5, 1e6 + 0.5,
                           2147483647.5, 7.25};
  for (double a : shapes) {
    for (double b : shapes) {
      GammaShape ga, gb;
      gammaShapes(a, b, &ga, &gb);
      const GammaShape sa = gammaShape(a);
      const GammaShape sb = gammaShape(b);
      EXPECT_TRUE(same_bits(ga.d, sa.d) && same_bits(ga.c, sa.c) &&
                  same_bits(gb.d, sb.d) && same_bits(gb.c, sb.c) &&
                  ga.boosted == sa.boosted && gb.boosted == sb.boosted &&
                  same_bits(ga.a, a) && same_bits(gb.a, b))
          << a << ", " << b;
    }
  }
}

// An output of exactly 0 comes once in 2^32; these streams have one (see
// variates_test.cc). Each routine is started at several offsets before it,
// so that the zero falls on u, on V, on an acceptance uniform and on a
// boost uniform in turn.
TEST(VariatesMatchReference, AroundAZeroOutput) {
  const struct {
    std::uint32_t seed;
    long position;
  } zeros[] = {{924340u, 3717}, {1194282u, 2458}};
  const double shapes[] = {0.5, 1.0, 1.5, 20.5};
  ReferenceStream ref;
  long long zero_u = 0, boost_zero = 0;
  for (const auto& z : zeros) {
    for (long back = 0; back <= 12; ++back) {
      for (int routine = 0; routine < 7; ++routine) {
        seed_both(&ref, z.seed);
        for (long i = 0; i < z.position - back; ++i) genrand_int32();
        reference_skip(&ref, z.position - back);
        // Several calls, so that whatever the first call leaves over still
        // meets the zero in the next.
        for (int call = 0; call < 4; ++call) {
          bool ok;
          if (routine == 0) {
            ok = agree(randn(), reference_randn(&ref), &ref, "randn", call);
          } else if (routine <= 4) {
            const double a = shapes[routine - 1];
            ok = agree(randg(a), reference_randg(&ref, a), &ref, "randg", call);
          } else {
            // The boosted shape first, then second.
            const double a = routine == 5 ? 0.5 : 1.5;
            const double b = 2.0 - a;
            ok = agree(betaFn(a, b), reference_beta(&ref, a, b), &ref,
                       "betaFn", call);
          }
          if (!ok) {
            ADD_FAILURE() << "seed " << z.seed << ", " << back
                          << " outputs before the zero, routine " << routine;
            return;
          }
        }
        zero_u += ref.paths.normal_zero_u;
        boost_zero += ref.paths.gamma_boost_zero;
      }
    }
  }
  EXPECT_GT(zero_u, 0);
  EXPECT_GT(boost_zero, 0);
}

}  // namespace
