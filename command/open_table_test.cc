#include "command/open_table.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/file_text.h"

namespace {

struct Name {
  const char* bytes;  // as the program holds it: UTF-8 (WTF-8 on Windows)
#if defined(_WIN32)
  const wchar_t* wide;  // the same name as Windows holds it
#endif
};

#if defined(_WIN32)
#define NAME(bytes, wide) {bytes, wide}
#else
#define NAME(bytes, wide) {bytes}
#endif

// Made the way the system's own tools make it: by the wide name on Windows.
void make(const Name& name, const char* text) {
#if defined(_WIN32)
  std::FILE* f = _wfopen(name.wide, L"wb");
#else
  std::FILE* f = std::fopen(name.bytes, "wb");
#endif
  ASSERT_NE(nullptr, f) << name.bytes;
  std::fputs(text, f);
  std::fclose(f);
}

void unmake(const Name& name) {
#if defined(_WIN32)
  _wremove(name.wide);
#else
  std::remove(name.bytes);
#endif
}

// Each name opens its own file, also where a look-alike in the ANSI code
// page lies beside it.
TEST(OpenTable, OpensTheFileOfThatVeryName) {
  const Name names[] = {
      NAME("open_table_Omega.txt", L"open_table_Omega.txt"),
      NAME("open_table_\xce\xa9mega.txt", L"open_table_\u03a9mega.txt"),
      NAME("open_table_\xe6\x97\xa5\xe6\x9c\xac.txt",
           L"open_table_\u65e5\u672c.txt"),
      NAME("open_table_smile\xf0\x9f\x98\x80.txt",
           L"open_table_smile\U0001F600.txt"),
      NAME("open_table_caf\xc3\xa9.txt", L"open_table_caf\u00e9.txt"),
      NAME("open_table_na\xc3\xafve space.txt", L"open_table_na\u00efve space.txt"),
  };
  for (const Name& name : names) make(name, name.bytes);
  for (const Name& name : names) {
    SCOPED_TRACE(name.bytes);
    std::FILE* f = open_table(name.bytes);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(name.bytes, slurp(f));
    std::fclose(f);
  }
  for (const Name& name : names) unmake(name);
}

// A name that cannot be opened says why in errno.
TEST(OpenTable, FailsWithTheReason) {
  errno = 0;
  EXPECT_EQ(nullptr, open_table("open_table_\xce\xa9missing.txt"));
  EXPECT_EQ(ENOENT, errno);
  const std::string long_name(40000, 'a');
  errno = 0;
  EXPECT_EQ(nullptr, open_table(long_name.c_str()));
  EXPECT_EQ(ENAMETOOLONG, errno);
#if defined(_WIN32)
  // Bytes that no UTF-16 name turns into name no file.
  errno = 0;
  EXPECT_EQ(nullptr, open_table("open_table_\xff.txt"));
  EXPECT_EQ(EINVAL, errno);
#endif
}

}  // namespace
