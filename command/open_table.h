// Opening the table by the name the user gave.
#ifndef DRAVEL_COMMAND_OPEN_TABLE_H
#define DRAVEL_COMMAND_OPEN_TABLE_H

#include <cstdio>

// Opens the file named by path for reading in binary mode; null with errno
// set when it cannot. On Windows path is the name's WTF-8 (wide_name.h) and
// the file is opened by its UTF-16 name, so that a name outside the ANSI
// code page opens that very file and no best-fit look-alike.
std::FILE* open_table(const char* path);

#endif
