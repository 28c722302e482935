// The program's variates, the fast ones and the plain ones, against the
// reference versions, draw for draw: every value bit for bit, and after
// every call the generator at the same place in the stream (the next output
// of each is compared, which also moves the following call to a new
// alignment). Millions of calls, so that every branch of every routine is
// taken many times over.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "random/mt19937.h"
#include "random/variates.h"
#include "tests/reference/reference_variates.h"
#include "tests/support/simd_choice.h"

// Calls per routine in each comparison; a build that runs the tests on a
// slow emulator can lower it.
#ifndef DRAVEL_MATCH_CALLS
#define DRAVEL_MATCH_CALLS 2000000
#endif

namespace {

const long CALLS = DRAVEL_MATCH_CALLS;

// The longest run of arms that a test hands to beta_run.
const int MOST_IN_RUN = 7;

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

// On every path this CPU has: the generator's block and its judgement
// come from the path's own loops.
TEST(VariatesMatchReference, Randn) {
  for (Simd path : EVERY_SIMD) {
    if (!use_simd(path)) continue;
    SCOPED_TRACE(simd_name(path));
    ReferenceStream ref;
    const std::uint32_t seeds[] = {1u, 5489u, 4294967295u};
    long long exact_tests = 0;
    for (std::uint32_t seed : seeds) {
      SCOPED_TRACE(seed);
      seed_both(&ref, seed);
      for (long i = 0; i < CALLS / 3; ++i)
        if (!agree(randn_judged(), reference_randn(&ref), &ref,
                   "randn_judged", i))
          return;
      const ReferencePaths& p = ref.paths;
      EXPECT_GT(p.normal_inner, 0);
      EXPECT_GT(p.normal_outer, 0);
      EXPECT_GT(p.normal_exact_accept, 0);
      EXPECT_GT(p.normal_exact_reject, 0);
      exact_tests += p.normal_exact_accept + p.normal_exact_reject;
    }
    EXPECT_GT(exact_tests, CALLS / 200);
  }
  use_program_simd();
}

// The shapes a table gives (count + 0.5), shape 1, and one shape far from
// both, each many times over in turn: randg_quick, and randg itself.
TEST(VariatesMatchReference, RandgAtEachKindOfShape) {
  const double shapes[] = {0.5, 1.0, 1.5, 2.5, 20.5, 1e6 + 0.5, 0.3, 7.25};
  const int n_shapes = sizeof shapes / sizeof shapes[0];
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "randg_quick" : "randg");
    ReferenceStream ref;
    seed_both(&ref, 20240601u);
    for (long i = 0; i < (quick ? CALLS : CALLS / 4); ++i) {
      const double a = shapes[i % n_shapes];
      const double got = quick ? randg_quick(gamma_shape(a)) : randg(a);
      if (!agree(got, reference_randg(&ref, a), &ref, "randg", i)) {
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
}

// randn itself, which randn_judged equals, on the baseline.
TEST(VariatesMatchReference, PlainRandn) {
  ReferenceStream ref;
  seed_both(&ref, 31u);
  for (long i = 0; i < CALLS / 4; ++i)
    if (!agree(randn(), reference_randn(&ref), &ref, "randn", i)) return;
  EXPECT_GT(ref.paths.normal_exact_reject, 0);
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

// The two forms in which beta_run takes a run's arms: side by side, or
// each through its pointer.
enum class RunForm { SIDE_BY_SIDE, REACHED };
const RunForm EVERY_RUN_FORM[] = {RunForm::SIDE_BY_SIDE, RunForm::REACHED};

// A run of arms drawn by beta_run in the given form, held to
// reference_beta arm by arm and then to the reference's place in the
// stream; fails the test and returns false at the first difference. The
// reached form's arms lie in reverse order, so that no arm's constants are
// where the side-by-side form would find them.
bool run_agrees(const double shapes[][2], int count, RunForm form,
                ReferenceStream* ref, const char* call, long index) {
  // Zeroed, though only the first `count` are read: GCC cannot see that
  // beta_run reads no further.
  BetaArm arms[MOST_IN_RUN] = {};
  const BetaArm* reached[MOST_IN_RUN] = {};
  double draws[MOST_IN_RUN];
  for (int k = 0; k < count; ++k) {
    BetaArm* arm = form == RunForm::REACHED ? &arms[MOST_IN_RUN - 1 - k]
                                            : &arms[k];
    beta_arm(shapes[k][0], shapes[k][1], arm);
    reached[k] = arm;
  }
  if (form == RunForm::REACHED)
    beta_run(reached, count, draws);
  else
    beta_run(arms, count, draws);
  for (int k = 0; k < count; ++k) {
    const double want = reference_beta(ref, shapes[k][0], shapes[k][1]);
    if (!same_bits(draws[k], want)) {
      ADD_FAILURE() << call << " #" << index << ", arm " << k << " of "
                    << count << ": " << draws[k] << " instead of " << want
                    << " (" << ref->drawn << " uniforms in)";
      return false;
    }
  }
  return agree(0.0, 0.0, ref, call, index);
}

// Runs of 1 to MOST_IN_RUN arms, their shapes mixed as a table mixes them,
// on every path this CPU has and in either form: each run's draws are the
// plain draws in order, and the stream stands where the plain draws leave
// it. Odd and even runs, and the extra output after each, move the four
// lanes and the look-ahead across the ends of bitmap words and blocks.
TEST(VariatesMatchReference, BetaRunDrawsThePlainDrawsInOrder) {
  // Shapes from counts, as a table gives them, and two pairs whose boost
  // is by the library's pow.
  const double pairs[][2] = {
      {0.5, 0.5}, {0.5, 20.5}, {3.5, 7.5},  {1.5, 1.5}, {30.5, 970.5},
      {1000.5, 999000.5},      {7.5, 0.5},  {20.5, 0.5}, {0.3, 2.5},
      {0.5, 0.25}};
  const int n_rows = sizeof pairs / sizeof pairs[0];
  for (Simd path : EVERY_SIMD) {
    if (!use_simd(path)) continue;
    SCOPED_TRACE(simd_name(path));
    for (RunForm form : EVERY_RUN_FORM) {
      SCOPED_TRACE(form == RunForm::REACHED ? "reached" : "side by side");
      ReferenceStream ref;
      seed_both(&ref, 777u);
      long arms_drawn = 0;
      for (long i = 0; arms_drawn < CALLS / 4; ++i) {
        const int count = 1 + static_cast<int>(i % MOST_IN_RUN);
        double shapes[MOST_IN_RUN][2];
        for (int k = 0; k < count; ++k) {
          shapes[k][0] = pairs[(i + 3 * k) % n_rows][0];
          shapes[k][1] = pairs[(i + 3 * k) % n_rows][1];
        }
        if (!run_agrees(shapes, count, form, &ref, "beta_run", i)) return;
        arms_drawn += count;
      }
      EXPECT_GT(ref.paths.gamma_boosted, 0);
      EXPECT_GT(ref.paths.gamma_log_reject, 0);
      EXPECT_GT(ref.paths.gamma_dropped_normal, 0);
    }
  }
  use_program_simd();
}

// beta_arm keeps, shape by shape, exactly what gamma_shape forms.
TEST(VariatesMatchReference, ArmConstantsAreTheShapesConstants) {
  const double shapes[] = {0.5, 0.3, 1.0, 1.5, 2.5, 20.5, 1e6 + 0.5,
                           2147483647.5, 7.25};
  for (double a : shapes) {
    for (double b : shapes) {
      BetaArm arm;
      beta_arm(a, b, &arm);
      const GammaShape sa = gamma_shape(a);
      const GammaShape sb = gamma_shape(b);
      EXPECT_TRUE(same_bits(arm.d[0], sa.d) && same_bits(arm.c[0], sa.c) &&
                  same_bits(arm.d[1], sb.d) && same_bits(arm.c[1], sb.c) &&
                  flag_bits(arm.flags, BOOSTED_BITS_AT) ==
                      (sa.boosted | sb.boosted << 1) &&
                  flag_bits(arm.flags, POW_BOOSTED_BITS_AT) ==
                      ((sa.boosted && a != 0.5) |
                       (sb.boosted && b != 0.5) << 1) &&
                  flag_bits(arm.flags, WIDE_SQUEEZE_BITS_AT) ==
                      ((sa.c >= 0x1p-17 && sa.c <= 0.31) |
                       (sb.c >= 0x1p-17 && sb.c <= 0.31) << 1) &&
                  flag_bits(arm.flags, TIGHT_SQUEEZE_BITS_AT) ==
                      ((sa.c >= 0x1p-13 && sa.c <= 0.31) |
                       (sb.c >= 0x1p-13 && sb.c <= 0.31) << 1) &&
                  arm.course_words[0] == 3 + sa.boosted &&
                  arm.course_words[1] == 3 + sb.boosted &&
                  same_bits(arm.a[0], a) && same_bits(arm.a[1], b))
          << a << ", " << b;
    }
  }
}

// beta_arms gives each arm's beta_arm on every path, field by field, in
// the place `at` names, whichever arms share a group of lanes and whether
// their shapes are boosted or squared, or lie at the edges of the wide
// squeeze (c of 0.31 at working shape about 1.49; c of 2^-17 at about
// 1.9e9) or of the tight squeeze (c of 2^-13 at about 7456540.8).
TEST(VariatesMatchReference, ManyArmsAreEachArm) {
  const double shapes[] = {0.5,         0.3,          1.0,
                           1.5,         1.4895,       1.4901,
                           13.0 / 3.0,  4.3333,       2147483647.5,
                           1.9e9,       1e6 + 0.5,    7.25,
                           7456540.5,   7456541.5};
  const auto same_arm = [](const BetaArm& x, const BetaArm& y) {
    for (int s = 0; s < 2; ++s)
      if (!same_bits(x.a[s], y.a[s]) || !same_bits(x.d[s], y.d[s]) ||
          !same_bits(x.c[s], y.c[s]))
        return false;
    return x.flags == y.flags && x.course_words[0] == y.course_words[0] &&
           x.course_words[1] == y.course_words[1];
  };
  std::vector<double> pairs;
  for (double a : shapes)
    for (double b : shapes) {
      pairs.push_back(a);
      pairs.push_back(b);
    }
  const std::int32_t arm_count = static_cast<std::int32_t>(pairs.size() / 2);
  int flags_seen = 0;
  for (Simd path : EVERY_SIMD) {
    if (!use_simd(path)) continue;
    SCOPED_TRACE(simd_name(path));
    // Every ordered pair of arms side by side, the second written first.
    for (std::int32_t j = 0; j < arm_count; ++j)
      for (std::int32_t k = 0; k < arm_count; ++k) {
        const double four[] = {pairs[2 * j], pairs[2 * j + 1], pairs[2 * k],
                               pairs[2 * k + 1]};
        const std::int32_t at[] = {1, 0};
        BetaArm arms[2], first_alone, second_alone;
        beta_arms(four, at, 2, arms);
        beta_arm(four[0], four[1], &first_alone);
        beta_arm(four[2], four[3], &second_alone);
        ASSERT_TRUE(same_arm(arms[1], first_alone) &&
                    same_arm(arms[0], second_alone))
            << four[0] << ", " << four[1] << "; " << four[2] << ", "
            << four[3];
        flags_seen |= arms[0].flags | arms[1].flags;
      }
    // An odd count in one call, its arms scattered: the last one has no
    // partner in the lanes.
    const std::int32_t odd = arm_count - 1;
    std::vector<std::int32_t> at(odd);
    for (std::int32_t k = 0; k < odd; ++k) at[k] = k * 7 % odd;
    std::vector<BetaArm> arms(odd);
    beta_arms(pairs.data(), at.data(), odd, arms.data());
    for (std::int32_t k = 0; k < odd; ++k) {
      BetaArm alone;
      beta_arm(pairs[2 * k], pairs[2 * k + 1], &alone);
      ASSERT_TRUE(same_arm(arms[at[k]], alone)) << k;
    }
  }
  use_program_simd();
  // Every property of either shape was set somewhere.
  EXPECT_EQ(0x3333, flags_seen);
}

// An output of exactly 0 comes once in 2^32; these streams have one (see
// variates_test.cc). Each routine is started at several offsets before it,
// so that the zero falls on u, on V, on an acceptance uniform and on a
// boost uniform in turn; beta_run's runs of boosted arms put it on the
// boost uniform of each of the four lanes, in either form of the run.
TEST(VariatesMatchReference, AroundAZeroOutput) {
  const struct {
    std::uint32_t seed;
    long position;
  } zeros[] = {{924340u, 3717}, {1194282u, 2458}};
  const double shapes[] = {0.5, 1.0, 1.5, 20.5};
  // Runs for beta_run: both shapes boosted, one of them, and the last arm
  // of an odd run alone.
  const double boosted_run[][2] = {{0.5, 0.5}, {0.5, 1.5}, {1.5, 0.5},
                                   {0.5, 0.5}, {20.5, 0.5}, {0.5, 20.5}};
  const int routines = 7 + 2 * 5;
  ReferenceStream ref;
  long long zero_u = 0, boost_zero = 0;
  for (Simd path : EVERY_SIMD) {
    if (!use_simd(path)) continue;
    SCOPED_TRACE(simd_name(path));
    for (const auto& z : zeros) {
      for (long back = 0; back <= 40; ++back) {
        for (int routine = 0; routine < routines; ++routine) {
          // The single routines need not go as far back.
          if (routine < 7 && back > 12) continue;
          seed_both(&ref, z.seed);
          for (long i = 0; i < z.position - back; ++i) genrand_int32();
          reference_skip(&ref, z.position - back);
          // Several calls, so that whatever the first call leaves over
          // still meets the zero in the next.
          for (int call = 0; call < 4; ++call) {
            bool ok;
            if (routine == 0) {
              ok = agree(randn_judged(), reference_randn(&ref), &ref,
                         "randn_judged", call);
            } else if (routine <= 4) {
              const double a = shapes[routine - 1];
              ok = agree(randg_quick(gamma_shape(a)), reference_randg(&ref, a),
                         &ref, "randg_quick", call);
            } else if (routine <= 6) {
              // The boosted shape first, then second.
              const double a = routine == 5 ? 0.5 : 1.5;
              const double b = 2.0 - a;
              ok = agree(betaFn(a, b), reference_beta(&ref, a, b), &ref,
                         "betaFn", call);
            } else {
              // Runs of 1 to 5 arms from a different first arm each time,
              // side by side, then reached.
              const int count = (routine - 7) % 5 + 1;
              const RunForm form = routine < 7 + 5 ? RunForm::SIDE_BY_SIDE
                                                   : RunForm::REACHED;
              ok = run_agrees(boosted_run + (call % 2), count, form, &ref,
                              "beta_run", call);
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
  }
  use_program_simd();
  EXPECT_GT(zero_u, 0);
  EXPECT_GT(boost_zero, 0);
}

}  // namespace
