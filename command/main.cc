#include <csignal>
#include <cstdio>

#include "command/allocate.h"
#include "command/exit_status.h"
#include "command/limits.h"
#include "command/seed.h"
#include "command/usage.h"
#include "random/mt19937.h"

namespace {

// Static, not on the stack: 1.25 MiB there would make every run depend on
// the stack limit (`ulimit -s`), even one that never reads a table.
ArmRow table[MAX_ARMS];
std::int32_t wins[MAX_ARMS];

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "%s\n%s\n", USAGE, USAGE_HINT);
    return EXIT_USAGE;
  }
  // A reader that goes away, or a file-size limit, must show as a failed
  // write with its reason, not as a silent death by signal.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  init_genrand(clock_seed());
  return allocate(argv[1], table, wins, stdout, stderr);
}
