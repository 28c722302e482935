// What the tests read back from the streams they hand to the program.
#ifndef DRAVEL_TESTS_SUPPORT_FILE_TEXT_H
#define DRAVEL_TESTS_SUPPORT_FILE_TEXT_H

#include <cstdio>
#include <string>

// The whole content of f, from its start.
inline std::string slurp(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  return text;
}

#endif
