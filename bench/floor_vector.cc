// The vector floor: the published MT19937 making COUNT uniforms as fast as
// the vector unit allows, for the uniforms that one dravel run consumes.
// The plain floor (floor.cc) is what a careful one-word-at-a-time loop
// costs; this one is the generator's own limit on this CPU, the time below
// which no consumer of the same stream can go.
//
// It does the work that every real consumer of a uniform needs: each
// output is generated (the twist), tempered, turned exactly into the double
// output * 2^-32 and consumed, by adding it to a sum that is printed, so
// the compiler can drop none of it. Nothing is skipped or reused: every
// word of every block is twisted and tempered, the last block only as far
// as COUNT reaches.
//
// Words go W at a time in the compiler's vector extension, one template
// over the width: 16 words in a 512-bit register with AVX-512, 8 with
// AVX2, 4 with SSE2 (every x86-64 has it) or with the baseline vector unit
// elsewhere. The widest that the CPU reports is chosen at run time rather
// than by the build, so that one binary runs anywhere and `--path` can time
// one path against another on the same machine.
//
// The state lives in a buffer longer than the generator's 624 words: word
// 624 + j repeats the new word j once the twist has written it. Every word
// k then takes its partner at k + 397 and its next word at k + 1, new or
// old as the published loop has them, so the twist is one loop of whole
// groups with no scalar steps at the range boundaries.
//
// Before it times anything, it checks itself on seed 5489: the published
// generator's 10,000th output is 4123659995, and it fails loudly if the
// chosen path does not deliver that.
//
// Usage: floor_vector [--path sse2|avx2|avx512] COUNT [SEED]   (SEED 5489)
// prints the sum of the COUNT uniforms; stderr names the path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#define FLOOR_INLINE __attribute__((always_inline)) inline

static const int N = 624;
static const int M = 397;
static const std::uint32_t UPPER = 0x80000000u;
static const std::uint32_t LOWER = 0x7fffffffu;
static const std::uint32_t TWIST = 0x9908b0dfu;

// Words 0 to 623 are the state; 624 to 624 + M + 15 the new words 0 to
// M + 15 of the pass under way (a group that straddles M repeats all of
// its 16 words; those past M - 1 are never read).
static const int REPEATED = M + 16;
static std::uint32_t state[N + REPEATED];

static void seed_state(std::uint32_t seed)
{
    state[0] = seed;
    for (int i = 1; i < N; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + (std::uint32_t)i;
}

template <int W>
struct Lanes {
    typedef std::uint32_t Words __attribute__((vector_size(4 * W)));
    typedef std::int32_t Signed __attribute__((vector_size(4 * W)));
    // Half a group's outputs as doubles, in a register as wide as Words.
    typedef double Doubles __attribute__((vector_size(4 * W)));
};

// Through pointers, as every wide vector here crosses a call: a function
// compiled for the baseline may not pass one in a register.
template <class V>
FLOOR_INLINE void load(int k, V *v)
{
    std::memcpy(v, state + k, sizeof *v);
}

// The W new words k to k + W - 1, stored and tempered into *out.
template <int W>
FLOOR_INLINE void twist_group(int k, typename Lanes<W>::Words *out)
{
    typedef typename Lanes<W>::Words Words;
    typedef typename Lanes<W>::Signed Signed;
    Words word, next, partner;
    load(k, &word);
    load(k + 1, &next);
    load(k + M, &partner);
    const Words y = (word & UPPER) | (next & LOWER);
    // The twist constant where the low bit is 1, by a mask rather than a
    // table lookup, which no vector unit before AVX2 has.
    const Words odd = (Words)(-(Signed)(y & 1u)) & TWIST;
    Words w = partner ^ (y >> 1) ^ odd;
    std::memcpy(state + k, &w, sizeof w);
    if (k < M) std::memcpy(state + N + k, &w, sizeof w);
    w ^= w >> 11;
    w ^= (w << 7) & 0x9d2c5680u;
    w ^= (w << 15) & 0xefc60000u;
    w ^= w >> 18;
    *out = w;
}

// Outputs FROM to FROM + W / 2 - 1 of a group as uniforms, in order, added
// to *sum: output y under the high word of 2^20 is the double
// 2^20 + y 2^-32, and taking 2^20 away leaves y 2^-32 exactly.
template <int W, int FROM, int... I>
FLOOR_INLINE void add_half(const typename Lanes<W>::Words &y, typename Lanes<W>::Doubles *sum,
                           std::integer_sequence<int, I...>)
{
    const typename Lanes<W>::Words high = typename Lanes<W>::Words{} + 0x41300000u;
    *sum += (typename Lanes<W>::Doubles)__builtin_shufflevector(y, high, (I % 2 ? W : FROM + I / 2)...) - 0x1p20;
}

// A group's outputs as uniforms, added to the two sums, one a register.
template <int W>
FLOOR_INLINE void add_uniforms(const typename Lanes<W>::Words &y, typename Lanes<W>::Doubles *sums)
{
    add_half<W, 0>(y, sums, std::make_integer_sequence<int, W>{});
    add_half<W, W / 2>(y, sums + 1, std::make_integer_sequence<int, W>{});
}

// COUNT uniforms from the seeded state, summed.
template <int W>
FLOOR_INLINE double sum_of_uniforms(unsigned long long count)
{
    typedef typename Lanes<W>::Words Words;
    typedef typename Lanes<W>::Doubles Doubles;
    static_assert(N % W == 0 && W <= N - M, "whole groups, none reading its own new words");
    Doubles sums[2] = {};
    for (; count >= (unsigned long long)N; count -= N)
        for (int k = 0; k < N; k += W) {
            Words y;
            twist_group<W>(k, &y);
            add_uniforms<W>(y, sums);
        }
    // The last block as far as COUNT reaches: a word past it is made 0,
    // whose uniform adds exactly 0.
    const int rest = (int)count;
    for (int k = 0; k < rest; k += W) {
        Words y;
        twist_group<W>(k, &y);
        Words lane;
        for (int j = 0; j < W; ++j) lane[j] = (std::uint32_t)j;
        y &= (Words)(lane < (std::uint32_t)(rest - k));
        add_uniforms<W>(y, sums);
    }
    const Doubles both = sums[0] + sums[1];
    double sum = 0.0;
    for (int j = 0; j < W / 2; ++j) sum += both[j];
    return sum;
}

// Output number `which` (from 1) of seed 5489.
template <int W>
FLOOR_INLINE std::uint32_t output_of_5489(int which)
{
    typedef typename Lanes<W>::Words Words;
    seed_state(5489u);
    for (; which > N; which -= N)
        for (int k = 0; k < N; k += W) {
            Words y;
            twist_group<W>(k, &y);
        }
    std::uint32_t block[N];
    for (int k = 0; k < N; k += W) {
        Words y;
        twist_group<W>(k, &y);
        std::memcpy(block + k, &y, sizeof y);
    }
    return block[which - 1];
}

template <int W>
FLOOR_INLINE double run(unsigned long long count, std::uint32_t seed, const char *path)
{
    const std::uint32_t check = output_of_5489<W>(10000);
    if (check != 4123659995u) {
        std::fprintf(stderr,
                     "floor_vector: the %s path is wrong: output 10,000 of seed 5489 is %u, "
                     "not 4123659995\n",
                     path, (unsigned)check);
        std::exit(1);
    }
    seed_state(seed);
    return sum_of_uniforms<W>(count);
}

#if defined(__x86_64__)
__attribute__((target("avx512f"))) static double run_avx512(unsigned long long count, std::uint32_t seed)
{
    return run<16>(count, seed, "avx512");
}
__attribute__((target("avx2"))) static double run_avx2(unsigned long long count, std::uint32_t seed)
{
    return run<8>(count, seed, "avx2");
}
static const char BASELINE[] = "sse2";
static const char *const PATHS = "sse2, avx2 or avx512";
#else
static const char BASELINE[] = "baseline";
static const char *const PATHS = "baseline";
#endif
static double run_baseline(unsigned long long count, std::uint32_t seed)
{
    return run<4>(count, seed, BASELINE);
}

static const char *widest_path()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f")) return "avx512";
    if (__builtin_cpu_supports("avx2")) return "avx2";
#endif
    return BASELINE;
}

int main(int argc, char **argv)
{
    const char *path = widest_path();
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--path") == 0) {
        path = argv[arg + 1];
        arg += 2;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: floor_vector [--path sse2|avx2|avx512] COUNT [SEED]\n");
        return 2;
    }
    const unsigned long long count = std::strtoull(argv[arg], nullptr, 10);
    const std::uint32_t seed = arg + 1 < argc ? (std::uint32_t)std::strtoul(argv[arg + 1], nullptr, 10) : 5489u;
    double sum;
    if (std::strcmp(path, BASELINE) == 0) {
        sum = run_baseline(count, seed);
#if defined(__x86_64__)
    } else if (std::strcmp(path, "avx2") == 0 && __builtin_cpu_supports("avx2")) {
        sum = run_avx2(count, seed);
    } else if (std::strcmp(path, "avx512") == 0 && __builtin_cpu_supports("avx512f")) {
        sum = run_avx512(count, seed);
#endif
    } else {
        std::fprintf(stderr, "floor_vector: no path %s on this CPU (paths: %s)\n", path, PATHS);
        return 2;
    }
    std::printf("%.17g\n", sum);
    std::fprintf(stderr, "floor_vector: %s path\n", path);
    return 0;
}
