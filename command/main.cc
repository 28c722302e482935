#include <csignal>
#include <cstdio>

#include "command/allocate.h"
#include "command/exit_status.h"
#include "command/limits.h"
#include "command/seed.h"
#include "random/mt19937.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: dravel TABLE\n"
               "  TABLE holds records of four integers: id successes "
               "trials weight\n",
               stderr);
    return EXIT_USAGE;
  }
#ifdef SIGPIPE
  // A reader that goes away must show as a failed write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  init_genrand(clock_seed());
  ArmRow table[MAX_ARMS];
  std::int32_t wins[MAX_ARMS];
  double work[MAX_ARMS];
  return allocate(argv[1], table, wins, work, stdout, stderr);
}
