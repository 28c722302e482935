#include "command/report.h"

#include "command/diagnostic.h"
#include "command/exit_status.h"
#include "command/limits.h"
#include "command/write_fault.h"

// The wins of all arms add up to at most ROUNDS, so every product and the
// total stay within 2^31 * ROUNDS < 2^53: exact as integers and as doubles.
static_assert(2147483648.0 * ROUNDS < 9007199254740992.0,
              "weighted wins must be exact in a double");

std::int64_t weigh(const ArmRow table[], const std::int32_t wins[],
                   std::int32_t row_count) {
  std::int64_t total = 0;
  for (std::int32_t j = 0; j < row_count; ++j)
    total += weighted_wins(table[j], wins[j]);
  return total;
}

namespace {

// Why the weighted wins sum to 0, told from the exact integers. With a
// total of 0, one weighted win that is not 0 has others of the other sign
// beside it.
const char* no_shares_cause(const ArmRow table[], const std::int32_t wins[],
                            std::int32_t row_count) {
  bool weighted = false;
  for (std::int32_t j = 0; j < row_count; ++j) {
    if (weighted_wins(table[j], wins[j]) != 0)
      return "the weighted wins of positive and negative weights cancel";
    if (table[j].weight != 0) weighted = true;
  }
  return weighted ? "no arm with a non-zero weight won a round"
                  : "every weight is 0";
}

}  // namespace

int report(const char* path, const ArmRow table[], const std::int32_t wins[],
           std::int32_t row_count, std::int64_t total, std::FILE* out,
           std::FILE* diag) {
  if (row_count > 0 && total == 0) {
    diagnose_file(diag, path, "no shares: %s",
                  no_shares_cause(table, wins, row_count));
    return EXIT_FAILED;
  }
  // The reason is taken where the write fails: a long report fails inside
  // fprintf, when the buffer fills, and the final flush no longer knows why.
  // Windows' runtime (Wine's at least) flags the stream and sets errno but
  // still returns the count, so the flag is read after every line too.
  bool failed = false;
  WriteFault fault = {0, 0};
  for (std::int32_t j = 0; j < row_count && !failed; ++j) {
    // Two exact values, divided once: the share is the correctly rounded
    // quotient. + 0.0 turns the -0.0 of a zero weighted value over a
    // negative total into 0.0, so it prints without a sign.
    const double share =
        static_cast<double>(weighted_wins(table[j], wins[j])) /
            static_cast<double>(total) +
        0.0;
    begin_write();
    if (std::fprintf(out, "%d %lf\n", static_cast<int>(table[j].id), share) <
            0 ||
        std::ferror(out)) {
      failed = true;
      fault = write_fault();
    }
  }
  if (!failed) {
    begin_write();
    if (std::fflush(out) != 0) {
      failed = true;
      fault = write_fault();
    }
  }
  if (failed || std::ferror(out)) {
    diagnose_file(diag, "standard output", "cannot write the report: %s",
                  write_fault_reason(fault));
    return EXIT_FAILED;
  }
  return EXIT_OK;
}
