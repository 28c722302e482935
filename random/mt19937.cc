// MT19937, M. Matsumoto and T. Nishimura, "Mersenne Twister: a
// 623-dimensionally equidistributed uniform pseudo-random number generator",
// ACM TOMACS 8(1), 1998, with the authors' 2002 initialisation by one seed.
//
// The block loops (the twist and the delivery) are written once, over a
// group of W words: a vector of the compiler's extension, compiled for each
// SIMD path with W = 4 (SSE2 or NEON), 8 (AVX2) or 16 (AVX-512). Each
// group performs, lane by lane, the 32-bit operations of W steps of the
// published one-word-at-a-time loop, which is the plain build's
// regeneration (DRAVEL_PLAIN, below).
#include "random/mt19937.h"

#include <cstring>

#include "random/lanes.h"

#if !defined(DRAVEL_PLAIN)
#include "random/leva.h"
#include "random/simd_path.h"
#endif

#if defined(DRAVEL_X86_LANES)
#include <immintrin.h>
#endif

namespace mt19937_state {

double block[N + BLOCK_PADDING];
int mti = N + 1;
std::uint32_t block_serial = 0;
#if !defined(DRAVEL_PLAIN)
std::uint64_t accepted[JUDGED_WORDS + 1];
std::uint32_t judged_serial = 0;
std::uint16_t high_halves[64 * JUDGED_WORDS + 1];
#endif

namespace {

const std::uint32_t UPPER_MASK = 0x80000000u;
const std::uint32_t LOWER_MASK = 0x7fffffffu;
const std::uint32_t DEFAULT_SEED = 5489u;

std::uint32_t mt[N];
const std::uint32_t mag01[2] = {0x0u, 0x9908b0dfu};

// One step of the published twist.
inline std::uint32_t twist(std::uint32_t partner, std::uint32_t here,
                           std::uint32_t next) {
  std::uint32_t y = (here & UPPER_MASK) | (next & LOWER_MASK);
  return partner ^ (y >> 1) ^ mag01[y & 0x1u];
}

#if !defined(DRAVEL_PLAIN)
// The types of a group of 4, 8 or 16 words: the words, half of them
// widened to 64 bits each or as doubles, and their high halves; and the
// three lane moves of the delivery.
//
// The delivery puts each output y under the high word of 2^20 by
// interleaving the words with a vector of that word: one instruction per
// half a group, where zero-extension and an OR take two (and, on x86 with
// 8 or 16 words, an extraction). x86's interleaves, and NEON's with four
// words, work within each 128-bit lane: the low one takes the first two
// words of every lane, the high one the last two. So that each half comes
// out in the block's order, the group's pairs of words are first put in
// the order 0, W/4, 1, W/4 + 1, ... (in_pair_order): one permutation of
// 64-bit lanes for 8 or 16 words, which x86 folds into the load, and
// nothing for 4. Both are lane moves and the tempering works lane by lane,
// so it may come between them. under_high_word gives half of a group's
// words, in pair order, each the low word of a 64-bit lane whose high word
// is that of `high`: the low half of the group (0) or the high half (1), in
// the block's order. high_halves_of gives the high 16 bits of each of the
// group's words, in pair order, in the block's order: lane 2 i + 1 of the
// words read as 16-bit lanes, on a little-endian target, is word i's. For
// 8 words in two moves, one within each 128-bit lane and one of 32-bit
// lanes across them, which AVX2 does in two instructions, where the
// compiler makes four of the one-move form.
struct Group4 {
  typedef std::uint32_t Words __attribute__((vector_size(16)));
  typedef std::uint64_t Wide __attribute__((vector_size(16)));
  typedef double2 Doubles;
  typedef std::uint16_t Halves __attribute__((vector_size(8)));
  typedef std::uint16_t AllHalves __attribute__((vector_size(16)));
  static DRAVEL_ALWAYS_INLINE Words in_pair_order(const Words& y) { return y; }
  static DRAVEL_ALWAYS_INLINE Halves high_halves_of(const Words& y) {
#if defined(DRAVEL_X86_LANES)
    // SSE2 has no byte shuffle, and GCC moves the halves one by one
    // through general registers: each shifted down with its sign instead,
    // which the signed pack keeps exactly.
    const __m128i high = _mm_srai_epi32((__m128i)y, 16);
    const AllHalves h = (AllHalves)_mm_packs_epi32(high, high);
    return __builtin_shufflevector(h, h, 0, 1, 2, 3);
#else
    const AllHalves h = (AllHalves)y;
    return __builtin_shufflevector(h, h, 1, 3, 5, 7);
#endif
  }
  static DRAVEL_ALWAYS_INLINE Wide under_high_word(const Words& w,
                                                   const Words& high,
                                                   int half) {
    const Words mixed = half ? __builtin_shufflevector(w, high, 2, 6, 3, 7)
                             : __builtin_shufflevector(w, high, 0, 4, 1, 5);
    return (Wide)mixed;
  }
};
struct Group8 {
  typedef std::uint32_t Words __attribute__((vector_size(32)));
  typedef std::uint64_t Wide __attribute__((vector_size(32)));
  typedef double4 Doubles;
  typedef std::uint16_t Halves __attribute__((vector_size(16)));
  typedef std::uint16_t AllHalves __attribute__((vector_size(32)));
  static DRAVEL_ALWAYS_INLINE Words in_pair_order(const Words& y) {
    const Wide pairs = (Wide)y;
    return (Words)__builtin_shufflevector(pairs, pairs, 0, 2, 1, 3);
  }
  static DRAVEL_ALWAYS_INLINE Halves high_halves_of(const Words& y) {
    const AllHalves h = (AllHalves)y;
    const Words in_lanes = (Words)__builtin_shufflevector(
        h, h, 1, 3, 5, 7, 1, 3, 5, 7, 9, 11, 13, 15, 9, 11, 13, 15);
    return (Halves)__builtin_shufflevector(in_lanes, in_lanes, 0, 4, 1, 5);
  }
  static DRAVEL_ALWAYS_INLINE Wide under_high_word(const Words& w,
                                                   const Words& high,
                                                   int half) {
    const Words mixed =
        half ? __builtin_shufflevector(w, high, 2, 10, 3, 11, 6, 14, 7, 15)
             : __builtin_shufflevector(w, high, 0, 8, 1, 9, 4, 12, 5, 13);
    return (Wide)mixed;
  }
};
struct Group16 {
  typedef std::uint32_t Words __attribute__((vector_size(64)));
  typedef std::uint64_t Wide __attribute__((vector_size(64)));
  typedef double Doubles __attribute__((vector_size(64)));
  typedef std::uint16_t Halves __attribute__((vector_size(32)));
  typedef std::uint16_t AllHalves __attribute__((vector_size(64)));
  static DRAVEL_ALWAYS_INLINE Words in_pair_order(const Words& y) {
    const Wide pairs = (Wide)y;
    return (Words)__builtin_shufflevector(pairs, pairs, 0, 4, 1, 5, 2, 6, 3, 7);
  }
  static DRAVEL_ALWAYS_INLINE Halves high_halves_of(const Words& y) {
    const AllHalves h = (AllHalves)y;
    return __builtin_shufflevector(h, h, 1, 3, 9, 11, 17, 19, 25, 27, 5, 7,
                                   13, 15, 21, 23, 29, 31);
  }
  static DRAVEL_ALWAYS_INLINE Wide under_high_word(const Words& w,
                                                   const Words& high,
                                                   int half) {
    const Words mixed =
        half ? __builtin_shufflevector(w, high, 2, 18, 3, 19, 6, 22, 7, 23, 10,
                                       26, 11, 27, 14, 30, 15, 31)
             : __builtin_shufflevector(w, high, 0, 16, 1, 17, 4, 20, 5, 21, 8,
                                       24, 9, 25, 12, 28, 13, 29);
    return (Wide)mixed;
  }
};

// W words from mt + k, or to it.
template <class Words>
inline Words words_at(int k) {
  Words w;
  std::memcpy(&w, mt + k, sizeof w);
  return w;
}
template <class Words>
inline void store_words(int k, Words w) {
  std::memcpy(mt + k, &w, sizeof w);
}

// The twist's new words from y and the partners, lane by lane:
// partner ^ (y >> 1) ^ mag01[y & 1], with mag01's entry 1 under an
// all-ones or all-zeros mask made of the negated low bit (not the bit
// shifted to the top and back: on some x86 cores, Zen 1 among them, only
// one unit shifts vectors, and the twist and the tempering keep it busy).
// Through pointers, which a caller compiled for another target may pass
// where it may not pass a wide vector.
template <class Words>
DRAVEL_ALWAYS_INLINE void twisted_words(const Words* y, const Words* partner,
                                        Words* out) {
  typedef decltype(Words{} < Words{}) Signed;
  const Words odd_entry = (Words)(-(Signed)(*y & 1u)) & mag01[1];
  *out = *partner ^ (*y >> 1) ^ odd_entry;
}
#if defined(DRAVEL_AVX2_PATH)
// AVX2 makes the entries in two instructions, not three: the sign
// instruction gives entry 1 where its control, the low bit, is 1 and zero
// where it is 0.
__attribute__((target("avx2"))) inline void twisted_words(
    const Group8::Words* y, const Group8::Words* partner,
    Group8::Words* out) {
  const __m256i entry1 = _mm256_set1_epi32(static_cast<int>(mag01[1]));
  *out = *partner ^ (*y >> 1) ^
         (Group8::Words)_mm256_sign_epi32(entry1, (__m256i)(*y & 1u));
}
#endif
#if defined(DRAVEL_AVX512_PATH)
// AVX-512 tests the low bits into a mask register and XORs entry 1 under
// it: two instructions where making the entries and XORing them take
// three.
__attribute__((target("avx512f"))) inline void twisted_words(
    const Group16::Words* y, const Group16::Words* partner,
    Group16::Words* out) {
  const __m512i shifted = (__m512i)(*partner ^ (*y >> 1));
  const __mmask16 odd =
      _mm512_test_epi32_mask((__m512i)*y, _mm512_set1_epi32(1));
  *out = (Group16::Words)_mm512_mask_xor_epi32(
      shifted, odd, shifted, _mm512_set1_epi32(static_cast<int>(mag01[1])));
}
#endif

// W steps of the twist at once: words k to k + W - 1 from k + 1 to k + W
// and partners p to p + W - 1. The caller keeps every partner out of the
// group, so the W steps read exactly what the one-at-a-time loop reads.
template <class Words>
DRAVEL_ALWAYS_INLINE void twist_group(int k, int p) {
  const Words y = (words_at<Words>(k) & UPPER_MASK) |
                  (words_at<Words>(k + 1) & LOWER_MASK);
  const Words partner = words_at<Words>(p);
  Words next;
  twisted_words(&y, &partner, &next);
  store_words(k, next);
}

// A group of W words, for W = 4, 8 or 16.
template <int W>
struct WordsOf {
  typedef std::uint32_t Words __attribute__((vector_size(4 * W)));
};

// Words BEGIN to END - 1 of one range of the twist, each with its partner
// OFFSET from it: groups of W words as far as they fit, then of W / 2 and
// so on down to 4, then one at a time. What a range leaves past its last
// group of W is then a few vector steps, not up to W - 1 single ones,
// which compilers turn into a gather from mag01. The bounds are constants,
// so every loop's count is known where it is compiled.
template <int W, int BEGIN, int END, int OFFSET>
DRAVEL_ALWAYS_INLINE void twist_range() {
  const int groups_end = BEGIN + (END - BEGIN) / W * W;
  for (int k = BEGIN; k < groups_end; k += W)
    twist_group<typename WordsOf<W>::Words>(k, k + OFFSET);
  if constexpr (W > 4) {
    twist_range<W / 2, groups_end, END, OFFSET>();
  } else {
    for (int k = groups_end; k < END; ++k)
      mt[k] = twist(mt[k + OFFSET], mt[k], mt[k + 1]);
  }
}

// Half of a group's W outputs, in pair order, as the W / 2 uniforms
// output * 2^-32, exactly. Each output y, under the high word of 2^20,
// fills the low bits of the mantissa of 2^20, so that the double with
// those bits is 2^20 + y 2^-32; subtracting 2^20 leaves y 2^-32 without
// rounding. So no path needs to convert an unsigned integer, which not
// every one can.
const std::uint32_t HIGH_WORD_OF_2_TO_20 = 0x41300000u;
const double TWO_TO_20 = 0x1p20;
template <class Group>
DRAVEL_ALWAYS_INLINE typename Group::Doubles half_to_uniforms(
    const typename Group::Words& y, int half) {
  const typename Group::Words high =
      typename Group::Words{} + HIGH_WORD_OF_2_TO_20;
  return (typename Group::Doubles)Group::under_high_word(y, high, half) -
         TWO_TO_20;
}

// Tempers words k to k + W - 1 and stores their outputs times 2^-32, and
// the high 16 bits of each for the judgement while they are at hand, which
// spares it a pass over the block. The tempering works lane by lane, so
// the words are put in pair order where that costs nothing, in the load.
template <class Group>
DRAVEL_ALWAYS_INLINE void deliver_group(int k) {
  typedef typename Group::Words Words;
  typedef typename Group::Doubles Doubles;
  const int W = sizeof(Words) / sizeof(std::uint32_t);
  Words y = Group::in_pair_order(words_at<Words>(k));
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  const typename Group::Halves halves = Group::high_halves_of(y);
  std::memcpy(high_halves + k, &halves, sizeof halves);
  for (int half = 0; half < 2; ++half) {
    const Doubles uniforms = half_to_uniforms<Group>(y, half);
    std::memcpy(block + k + half * W / 2, &uniforms, sizeof uniforms);
  }
}

// The whole block, W words to a group.
template <class Group>
DRAVEL_ALWAYS_INLINE void regenerate_in_groups() {
  typedef typename Group::Words Words;
  const int W = sizeof(Words) / sizeof(std::uint32_t);
  // A group's partners lie all after it (the first range) or all before
  // it (the second), so none is a word of the group itself.
  static_assert(W <= M && W <= N - M, "a group is narrower than the ranges");
  static_assert(N % W == 0, "the delivery has no tail");
  // Words 0 to N - M - 1 take partners M to N - 1, not yet rewritten in
  // this pass: 224 words in groups, the last 3 one at a time. Words N - M
  // to N - 2 take partners 0 to M - 2, each rewritten N - M steps before:
  // all 396 in groups (for W = 16, 384 in groups of 16, then one of 8 and
  // one of 4). Each group reads word k + W before anything writes it.
  twist_range<W, 0, N - M, M>();
  twist_range<W, N - M, N - 1, M - N>();
  mt[N - 1] = twist(mt[M - 1], mt[N - 1], mt[0]);
  for (int k = 0; k < N; k += W) deliver_group<Group>(k);
}


#if defined(DRAVEL_AVX2_PATH)
__attribute__((target("avx2"))) void regenerate_avx2() {
  regenerate_in_groups<Group8>();
}
#endif

#if defined(DRAVEL_AVX512_PATH)
__attribute__((target("avx512f"))) void regenerate_avx512() {
  regenerate_in_groups<Group16>();
}
#endif

// The widest path that the CPU has.
void regenerate_block() {
#if defined(DRAVEL_AVX512_PATH)
  if (simd_path::avx512) {
    regenerate_avx512();
    return;
  }
#endif
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2) {
    regenerate_avx2();
    return;
  }
#endif
  regenerate_in_groups<Group4>();
}

#else
inline std::uint32_t temper(std::uint32_t y) {
  y ^= (y >> 11);
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= (y >> 18);
  return y;
}

// The published loop, one word at a time, and the block's outputs times
// 2^-32 (exactly: every output converts to a double without rounding).
void regenerate_block() {
  int k = 0;
  for (; k < N - M; ++k) mt[k] = twist(mt[k + M], mt[k], mt[k + 1]);
  for (; k < N - 1; ++k) mt[k] = twist(mt[k + (M - N)], mt[k], mt[k + 1]);
  mt[N - 1] = twist(mt[M - 1], mt[N - 1], mt[0]);
  for (k = 0; k < N; ++k)
    block[k] = static_cast<double>(temper(mt[k])) * (1.0 / 4294967296.0);
}
#endif

}  // namespace

void regenerate() {
  if (mti == N + 1) init_genrand(DEFAULT_SEED);
  regenerate_block();
  ++block_serial;
  move_to(0);
}

#if !defined(DRAVEL_PLAIN)
namespace {

// The candidates that the judgement left open, settled by accepts_open
// (a lane's verdict is accepts() on its candidate) as many at a time as
// the lanes' type holds: four in a double4 on AVX2, two in a double2 on
// the baseline, where SSE2 would take a double4's tests lane by lane, with
// branches, and where fewer lanes are left idle past the last candidate.
// About 6 to a block, too few to a word for a vector of their own, so
// their places are gathered first. How many a word holds, fewer than one
// on average, is a toss, which a loop over them would mispredict about
// once a word; so each word's first OPEN_PER_WORD places are written
// whatever their number (the rest, about 1 word in 45, in a loop) and the
// count moved on by as many as there are, and the rejected lanes are
// cleared without a branch. Lanes past the last take candidate 0:
// accepts_open gives any candidate its verdict, so they leave its bit as
// it should be. Written once over the lanes' type, compiled for each path,
// like the judgement.
const int OPEN_PER_WORD = 2;

template <class Real>
DRAVEL_ALWAYS_INLINE void settle_open(const leva::Verdicts verdicts[]) {
  const int LANES = sizeof(Real) / sizeof(double);
  // Room for the places written past the count: those of the last word,
  // and the last lanes.
  int at[N + LANES - 1];
  int count = 0;
  for (int w = 0; w < JUDGED_WORDS; ++w) {
    accepted[w] = verdicts[w].passing;
    std::uint64_t open = verdicts[w].open;
    // Bit 63 stands in past the last place; what it writes lies past the
    // count.
    for (int j = 0; j < OPEN_PER_WORD; ++j) {
      at[count] = 64 * w + lowest_bit(open | (1ull << 63));
      count += open != 0;
      open &= open - 1;
    }
    for (; DRAVEL_UNLIKELY(open != 0); open &= open - 1)
      at[count++] = 64 * w + lowest_bit(open);
  }
  for (int lane = 0; lane < LANES - 1; ++lane) at[count + lane] = 0;
  for (int first = 0; first < count; first += LANES) {
    const int* here = at + first;
    Real u = {}, V = {};
    for (int lane = 0; lane < LANES; ++lane) {
      u[lane] = block[here[lane]];
      V[lane] = block[here[lane] + 1];
    }
    const int accepted_lanes = lane_bits(leva::accepts_open(u, V));
    for (int lane = 0; lane < LANES; ++lane) {
      const unsigned p = static_cast<unsigned>(here[lane]);
      const std::uint64_t rejected = ~accepted_lanes >> lane & 1;
      accepted[p / 64] &= ~(rejected << (p % 64));
    }
  }
}

void settle_open_baseline(const leva::Verdicts verdicts[]) {
  settle_open<double2>(verdicts);
}

#if defined(DRAVEL_AVX2_PATH)
__attribute__((target("avx2"))) void settle_open_avx2(
    const leva::Verdicts verdicts[]) {
  settle_open<double4>(verdicts);
}
#endif

}  // namespace

void judge_block() {
  // N - 1 candidates lie inside the block.
  leva::Verdicts verdicts[JUDGED_WORDS];
  leva::judge(high_halves, N - 1, verdicts);
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2)
    settle_open_avx2(verdicts);
  else
#endif
    settle_open_baseline(verdicts);
  judged_serial = block_serial;
}
#endif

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
  move_to(N);
}
