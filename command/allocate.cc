/*
 * Runs the stages of one allocation over the caller's two arrays, where index j is the same arm in
 * both, and stops at the first failure.
 */
#include "command/allocate.h"

#include <cerrno>
#include <cstring>

#include "command/exit_status.h"
#include "command/open_table.h"
#include "command/report.h"
#include "command/rounds.h"
#include "command/table.h"
#include "command/unreadable.h"

int allocate(const char* path, ArmRow table[], std::int32_t wins[],
             std::FILE* out, std::FILE* diag) {
  std::FILE* in = open_table(path);
  if (in == nullptr) {
    // errno is turned into text before anything is written to diag, since those writes could
    // change it.
    diagnose_unreadable(diag, path, std::strerror(errno));
    return EXIT_FAILED;
  }
  std::int32_t row_count = 0;
  const int status = read_table(in, path, table, wins, &row_count, diag);
  std::fclose(in);
  // A rejected table stops here, before any draw.
  if (status != EXIT_OK) return status;
  run_rounds(table, row_count, wins);
  const std::int64_t total = weigh(table, wins, row_count);
  return report(path, table, wins, row_count, total, out, diag);
}
