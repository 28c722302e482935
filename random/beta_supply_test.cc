// The supply's constants, span by span, against beta_arm of each arm's two
// shapes: over full tables, so that their spans include kept arms and arms
// whose constants are worked out anew, and arms of every trial count from
// 0 to 12 besides large ones; and every pair of a set of counts, small and
// large on either shape, so that arms of few trials and of many alternate
// in every pattern within a span; and spans whose arms are all alike, one
// after another, after spans that are not, and a short one at the end
// after one of other arms.
#include <cstdint>
#include <cstring>

#include "command/arm_row.h"
#include "command/limits.h"
#include "gtest/gtest.h"
#include "random/beta_run.h"
#include "random/beta_supply.h"
#include "tests/support/simd_choice.h"

namespace {

bool same_arm(const BetaArm& x, const BetaArm& y) {
  for (int s = 0; s < 2; ++s) {
    if (std::memcmp(&x.a[s], &y.a[s], sizeof x.a[s]) != 0 ||
        std::memcmp(&x.d[s], &y.d[s], sizeof x.d[s]) != 0 ||
        std::memcmp(&x.c[s], &y.c[s], sizeof x.c[s]) != 0)
      return false;
  }
  return x.flags == y.flags && x.course_words[0] == y.course_words[0] &&
         x.course_words[1] == y.course_words[1];
}

// Row j: trials 0 to 12 in turn, every count of successes of each, then
// every fourth row of many trials (a few 2147483647, all successes or
// none).
ArmRow row_of(std::int32_t j) {
  if (j % 4 == 3) {
    const std::int32_t trials = j % 3 == 0 ? 2147483647 : 200 + j;
    const std::int32_t successes = j % 5 == 0 ? 0 : j % 5 == 1 ? trials : j;
    return ArmRow{j, successes, trials, 1};
  }
  std::int32_t at = j % 91;  // 91 pairs of counts with trials below 13
  std::int32_t trials = 0;
  while (at > trials) at -= ++trials;
  return ArmRow{j, at, trials, 1};
}

// Row j: a pair of the counts below in turn, as successes and failures.
const std::int32_t COUNTS[] = {0,    1,     2,       10,        11,
                               12,   200,   9999,    65535,     1000000,
                               1073741823};
const std::int32_t COUNT_KINDS = sizeof COUNTS / sizeof COUNTS[0];
ArmRow pair_row(std::int32_t j) {
  const std::int32_t successes = COUNTS[j % COUNT_KINDS];
  const std::int32_t failures = COUNTS[j / COUNT_KINDS % COUNT_KINDS];
  return ArmRow{j, successes, successes + failures, 1};
}

// Row j by its span: spans of 0 of 0 twice, then 3 of 7, then 0 of 0 but
// for the span's last arm (1 of 2), then all 200 of 500, then the rows of
// row_of.
ArmRow alike_row(std::int32_t j) {
  const std::int32_t at = j % SPAN_ARMS;
  switch (j / SPAN_ARMS % 6) {
    case 0:
    case 1:
      return ArmRow{j, 0, 0, 1};
    case 2:
      return ArmRow{j, 3, 7, 1};
    case 3:
      return at == SPAN_ARMS - 1 ? ArmRow{j, 1, 2, 1} : ArmRow{j, 0, 0, 1};
    case 4:
      return ArmRow{j, 200, 500, 1};
  }
  return row_of(j);
}

// Row j: 0 of 0, but 3 of 7 in the span before the last, so that a short
// last span of 0 of 0 follows one of other constants, and the next pass
// starts with a full span of 0 of 0.
ArmRow new_row(std::int32_t j) {
  if (j / SPAN_ARMS == MAX_ARMS / SPAN_ARMS - 2) return ArmRow{j, 3, 7, 1};
  return ArmRow{j, 0, 0, 1};
}

void expect_spans_of(ArmRow (*row)(std::int32_t)) {
  static ArmRow table[MAX_ARMS];
  for (std::int32_t j = 0; j < MAX_ARMS; ++j) table[j] = row(j);
  for (Simd path : EVERY_SIMD) {
    if (!use_simd(path)) continue;
    SCOPED_TRACE(simd_name(path));
    // A full table, and one that ends in a short span.
    for (std::int32_t rows : {MAX_ARMS, MAX_ARMS - SPAN_ARMS / 2 - 1}) {
      keep_constants(table, rows, 0.5);
      // Twice, as the rounds ask: spans worked out anew come out alike.
      for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t first = 0; first < rows; first += SPAN_ARMS) {
          const std::int32_t count =
              rows - first < SPAN_ARMS ? rows - first : SPAN_ARMS;
          const SpanConstants span = span_constants(table, first, count);
          // One form or the other, never both.
          ASSERT_TRUE((span.arms == nullptr) != (span.reached == nullptr))
              << "span at row " << first;
          for (std::int32_t k = 0; k < count; ++k) {
            const ArmRow& row = table[first + k];
            BetaArm want;
            beta_arm(row.successes + 0.5, row.trials - row.successes + 0.5,
                     &want);
            const BetaArm& got =
                span.arms != nullptr ? span.arms[k] : *span.reached[k];
            ASSERT_TRUE(same_arm(got, want))
                << "row " << first + k << ": " << row.successes << " of "
                << row.trials;
          }
        }
      }
    }
  }
  use_program_simd();
}

TEST(BetaSupply, SpansHoldEachArmsOwnConstants) {
  expect_spans_of(row_of);
  expect_spans_of(pair_row);
  expect_spans_of(alike_row);
  expect_spans_of(new_row);
}

}  // namespace
