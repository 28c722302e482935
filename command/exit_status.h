// The process's exit statuses, in one place.
#ifndef DRAVEL_COMMAND_EXIT_STATUS_H
#define DRAVEL_COMMAND_EXIT_STATUS_H

const int EXIT_OK = 0;
// Bad input, an unreadable file, no shares to form, a failed write.
const int EXIT_FAILED = 1;
// The command line itself is wrong.
const int EXIT_USAGE = 2;

#endif
