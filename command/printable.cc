/*
 * Escapes text byte by byte, so a two-byte UTF-8 é comes out as \xc3\xa9.
 */
#include "command/printable.h"

int printable_byte(unsigned char c, char out[PRINTABLE_BYTE_SIZE]) {
  if (c >= 0x20 && c < 0x7f) {
    out[0] = static_cast<char>(c);
    out[1] = '\0';
    return 1;
  }
  // A line feed gives \x0a: four characters plus the terminator fill out exactly.
  return std::snprintf(out, PRINTABLE_BYTE_SIZE, "\\x%02x", c);
}

void put_printable(std::FILE* f, const char* text) {
  char shown[PRINTABLE_BYTE_SIZE];
  for (; *text != '\0'; ++text) {
    printable_byte(static_cast<unsigned char>(*text), shown);
    std::fputs(shown, f);
  }
}
