// Cost per call of dravel's random routines, the plain ones (randn, randg,
// betaFn) and the fast ones that equal them.  The shapes given to randg are
// the ones a table produces: 0.5 for a zero count (the shape boost path),
// 1.5 for a count of one and 100.5 for a typical large count; the betaFn
// cases are a new arm (0 of 0, both shapes 0.5), one success in two trials,
// a zero-success arm and a mid-sized one.
#include <benchmark/benchmark.h>

#include "random/mt19937.h"
#include "random/variates.h"

static void BM_genrand_int32(benchmark::State &state)
{
    init_genrand(5489UL);
    for (auto _ : state) benchmark::DoNotOptimize(genrand_int32());
}
BENCHMARK(BM_genrand_int32);

static void BM_realRand(benchmark::State &state)
{
    init_genrand(5489UL);
    for (auto _ : state) benchmark::DoNotOptimize(realRand());
}
BENCHMARK(BM_realRand);

static void BM_randn(benchmark::State &state)
{
    init_genrand(5489UL);
    for (auto _ : state) benchmark::DoNotOptimize(randn());
}
BENCHMARK(BM_randn);

static void BM_randn_judged(benchmark::State &state)
{
    init_genrand(5489UL);
    for (auto _ : state) benchmark::DoNotOptimize(randn_judged());
}
BENCHMARK(BM_randn_judged);

static void BM_randg(benchmark::State &state, double shape)
{
    init_genrand(5489UL);
    for (auto _ : state) benchmark::DoNotOptimize(randg(shape));
}
BENCHMARK_CAPTURE(BM_randg, shape_0_5, 0.5);
BENCHMARK_CAPTURE(BM_randg, shape_1_5, 1.5);
BENCHMARK_CAPTURE(BM_randg, shape_100_5, 100.5);

static void BM_randg_quick(benchmark::State &state, double shape)
{
    const GammaShape g = gamma_shape(shape);
    init_genrand(5489UL);
    for (auto _ : state) benchmark::DoNotOptimize(randg_quick(g));
}
BENCHMARK_CAPTURE(BM_randg_quick, shape_0_5, 0.5);
BENCHMARK_CAPTURE(BM_randg_quick, shape_1_5, 1.5);
BENCHMARK_CAPTURE(BM_randg_quick, shape_100_5, 100.5);

static void BM_betaFn(benchmark::State &state, double a, double b)
{
    init_genrand(5489UL);
    for (auto _ : state) benchmark::DoNotOptimize(betaFn(a, b));
}
BENCHMARK_CAPTURE(BM_betaFn, new_arm, 0.5, 0.5);
BENCHMARK_CAPTURE(BM_betaFn, 1_of_2, 1.5, 1.5);
BENCHMARK_CAPTURE(BM_betaFn, zero_of_400, 0.5, 400.5);
BENCHMARK_CAPTURE(BM_betaFn, 30_of_1000, 30.5, 970.5);

// The rounds' draws: one round of 100 arms, every tenth without a success,
// the rest 30 of 1000; the time is per round, so per 100 draws.
static void BM_beta_run(benchmark::State &state)
{
    static BetaArm arms[100];
    static double draws[100];
    for (int j = 0; j < 100; ++j)
        beta_arm(j % 10 == 0 ? 0.5 : 30.5, j % 10 == 0 ? 400.5 : 970.5, &arms[j]);
    init_genrand(5489UL);
    for (auto _ : state) {
        beta_run(arms, 100, draws);
        benchmark::DoNotOptimize(draws[99]);
    }
}
BENCHMARK(BM_beta_run);

// The constants of 512 arms of many trials (two spans), as a table too large
// to keep them works them out anew in every round; the time is per call.
static void BM_beta_arms(benchmark::State &state)
{
    static double shapes[2 * 512];
    static std::int32_t at[512];
    static BetaArm arms[512];
    for (int j = 0; j < 512; ++j) {
        shapes[2 * j] = 30.5 + j;
        shapes[2 * j + 1] = 970.5 + 37 * j;
        at[j] = j;
    }
    for (auto _ : state) {
        beta_arms(shapes, at, 512, arms);
        benchmark::DoNotOptimize(arms[511].c[1]);
    }
}
BENCHMARK(BM_beta_arms);

BENCHMARK_MAIN();
