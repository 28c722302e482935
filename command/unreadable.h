// The message for a table file that cannot be opened or read.
#ifndef DRAVEL_COMMAND_UNREADABLE_H
#define DRAVEL_COMMAND_UNREADABLE_H

#include <cstdio>

// "dravel: PATH: REASON", REASON being the system's. A PATH that starts with
// '-' gets "(dravel takes no options; usage: dravel TABLE)" after it.
void diagnose_unreadable(std::FILE* diag, const char* path,
                         const char* reason);

#endif
