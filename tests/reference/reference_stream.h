// The uniform source of the reference variates: std::mt19937, an engine
// written independently of the program's, turned into uniforms the same
// way (output times 2^-32), with a count of what it handed out and of
// which branch of each routine the draws went through.
#ifndef DRAVEL_TESTS_REFERENCE_REFERENCE_STREAM_H
#define DRAVEL_TESTS_REFERENCE_REFERENCE_STREAM_H

#include <cstdint>
#include <random>

// How often each branch was taken, so that a comparison can show that it
// went down every one of them.
struct ReferencePaths {
  long long normal_zero_u;        // u = 0: the pair has no ratio
  long long normal_inner;         // accepted by the inner bound
  long long normal_outer;         // rejected by the outer bound
  long long normal_exact_accept;  // accepted by the logarithm
  long long normal_exact_reject;  // rejected by the logarithm
  long long gamma_dropped_normal; // 1 + c z <= 0
  long long gamma_squeeze;        // accepted by the squeeze
  long long gamma_log_accept;     // accepted by the logarithm test
  long long gamma_log_reject;     // rejected by it
  long long gamma_boosted;        // shape below 1: boost applied
  long long gamma_boost_zero;     // a boost uniform of 0, drawn again
};

struct ReferenceStream {
  std::mt19937 engine;
  long long drawn;  // uniforms handed out since seeding
  ReferencePaths paths;
};

// Starts the stream at seed, counts and paths at zero.
void reference_seed(ReferenceStream* s, std::uint32_t seed);

// Skips n outputs of the engine, counted as drawn.
void reference_skip(ReferenceStream* s, long long n);

// Next uniform in [0, 1): one engine output times 2^-32.
double reference_uniform(ReferenceStream* s);

#endif
