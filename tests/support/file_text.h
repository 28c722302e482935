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

// A stream to hand the code under test and read back with slurp: the file
// of that name, created empty; close_scratch closes and removes it. Not
// tmpfile(): under Wine that picks a free name and creates the file in two
// steps, so test programs run side by side (ctest -j) can be handed one
// file between them. Each test program uses names of its own.
inline std::FILE* open_scratch(const char* name) {
  return std::fopen(name, "w+b");
}

inline void close_scratch(std::FILE* f, const char* name) {
  std::fclose(f);
  std::remove(name);
}

#endif
