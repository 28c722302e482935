// How the command is called, for the messages that tell the user.
#ifndef DRAVEL_COMMAND_USAGE_H
#define DRAVEL_COMMAND_USAGE_H

const char USAGE[] = "usage: dravel TABLE";
const char USAGE_HINT[] =
    "  TABLE holds records of four integers: id successes trials weight";

#endif
