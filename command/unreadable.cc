#include "command/unreadable.h"

#include "command/diagnostic.h"
#include "command/usage.h"

void diagnose_unreadable(std::FILE* diag, const char* path,
                         const char* reason) {
  // `dravel --help` should not leave the user wondering which file is meant,
  // whether it fails at the open or, like a directory on Linux, at the first
  // read; a file of that name would still have been read as a table.
  if (path[0] == '-')
    diagnose_file(diag, path, "%s (dravel takes no options; %s)", reason,
                  USAGE);
  else
    diagnose_file(diag, path, "%s", reason);
}
