// Cost per call of dravel's random routines.  The shapes given to randg are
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

static void BM_randg(benchmark::State &state, double shape)
{
    init_genrand(5489UL);
    for (auto _ : state) benchmark::DoNotOptimize(randg(shape));
}
BENCHMARK_CAPTURE(BM_randg, shape_0_5, 0.5);
BENCHMARK_CAPTURE(BM_randg, shape_1_5, 1.5);
BENCHMARK_CAPTURE(BM_randg, shape_100_5, 100.5);

static void BM_betaFn(benchmark::State &state, double a, double b)
{
    init_genrand(5489UL);
    for (auto _ : state) benchmark::DoNotOptimize(betaFn(a, b));
}
BENCHMARK_CAPTURE(BM_betaFn, new_arm, 0.5, 0.5);
BENCHMARK_CAPTURE(BM_betaFn, 1_of_2, 1.5, 1.5);
BENCHMARK_CAPTURE(BM_betaFn, zero_of_400, 0.5, 400.5);
BENCHMARK_CAPTURE(BM_betaFn, 30_of_1000, 30.5, 970.5);

BENCHMARK_MAIN();
