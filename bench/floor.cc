// The cost floor: a plain MT19937 turning COUNT outputs into doubles in
// [0, 1) (output * 2^-32), i.e. the uniforms that one dravel run consumes,
// with none of the work that makes normals, gammas and betas of them.
//
// The generator is the published MT19937 written out with 32-bit words and
// inlined into the loop.  libstdc++'s std::mt19937 keeps its words in 64-bit
// cells and is about three times slower here, which would make the floor
// too easy to approach; this one is what a careful plain implementation
// costs.  It delivers the same sequence as std::mt19937 for a seed
// (bench/run.py checks its sums against numpy's MT19937 before timing).
//
// The doubles are summed and the sum printed so that the compiler cannot
// drop the loop.  Usage: floor COUNT [SEED]   (seed defaults to 5489)
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static const int N = 624;
static const int M = 397;
static std::uint32_t mt[N];
static int mti = N;

static void seed_mt(std::uint32_t s)
{
    mt[0] = s;
    for (int i = 1; i < N; ++i) mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + (std::uint32_t)i;
    mti = N;
}

static inline std::uint32_t twist(std::uint32_t upper, std::uint32_t lower, std::uint32_t partner)
{
    std::uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
    return partner ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
}

static void regenerate()
{
    int k = 0;
    for (; k < N - M; ++k) mt[k] = twist(mt[k], mt[k + 1], mt[k + M]);
    for (; k < N - 1; ++k) mt[k] = twist(mt[k], mt[k + 1], mt[k + M - N]);
    mt[N - 1] = twist(mt[N - 1], mt[0], mt[M - 1]);
    mti = 0;
}

static inline std::uint32_t next_output()
{
    if (mti >= N) regenerate();
    std::uint32_t y = mt[mti++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: floor COUNT [SEED]\n");
        return 2;
    }
    unsigned long long count = std::strtoull(argv[1], nullptr, 10);
    seed_mt(argc > 2 ? (std::uint32_t)std::strtoul(argv[2], nullptr, 10) : 5489u);
    double sum = 0.0;
    for (unsigned long long i = 0; i < count; ++i) sum += (double)next_output() * 0x1.0p-32;
    std::printf("%.17g\n", sum);
    return 0;
}
