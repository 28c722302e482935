// Bytes from outside (a path, a token of the table) shown in a message, so
// that the message stays one line of printable ASCII whatever they hold: a
// line feed in a file name cannot split it, nor an ESC byte reach the
// terminal.
#ifndef DRAVEL_COMMAND_PRINTABLE_H
#define DRAVEL_COMMAND_PRINTABLE_H

#include <cstdio>

// Room for the longest form of one byte, "\xHH", and its terminator.
const int PRINTABLE_BYTE_SIZE = 5;

// Writes c into out as itself when it is printable ASCII (0x20 to 0x7e),
// else as \xHH with lower-case digits; returns the characters written.
int printable_byte(unsigned char c, char out[PRINTABLE_BYTE_SIZE]);

// Writes text to f, each byte as printable_byte writes it.
void put_printable(std::FILE* f, const char* text);

#endif
