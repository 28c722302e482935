// The table's name as Windows hands it over, in UTF-16, turned into the
// bytes that the rest of the program takes.
#ifndef DRAVEL_COMMAND_WINDOWS_ARGUMENT_H
#define DRAVEL_COMMAND_WINDOWS_ARGUMENT_H

// The argument's WTF-8 (wide_name.h), in storage of this file's own that
// the next call overwrites. Null only for an argument longer than a Windows
// command line can be.
const char* windows_argument(const wchar_t* argument);

#endif
