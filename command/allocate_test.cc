// Whole runs in-process: a chosen seed, a table file on disk, the report
// read back. Equal draws in one round, and rounds in which no draw exceeds
// 0.0, cannot come from valid counts (every draw is a beta variate in (0, 1)
// from a continuous distribution), so the rule that the earlier arm keeps a
// tie is not observable in a run. The rounds loop as a whole is compared
// with a plain reference loop in tests/rounds_match_test.cc.
#include "command/allocate.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "command/exit_status.h"
#include "command/limits.h"
#include "command/rounds.h"
#include "random/mt19937.h"
#include "gtest/gtest.h"
#include "tests/support/file_text.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// <filesystem> does not link in the static mingw build.
#ifdef _WIN32
int make_directory(const char* path) { return _mkdir(path); }
int remove_directory(const char* path) { return _rmdir(path); }
#else
int make_directory(const char* path) { return mkdir(path, 0700); }
int remove_directory(const char* path) { return rmdir(path); }
#endif

ArmRow g_table[MAX_ARMS];
std::int32_t g_wins[MAX_ARMS];

const char* const TABLE_FILE = "allocate_test_table.txt";
const char* const OUT_FILE = "allocate_test_out.tmp";
const char* const DIAG_FILE = "allocate_test_diag.tmp";

struct Outcome {
  int status;
  std::string out;
  std::string diag;
};

Outcome run_path(unsigned long seed, const char* path) {
  std::FILE* out = open_scratch(OUT_FILE);
  std::FILE* diag = open_scratch(DIAG_FILE);
  Outcome r = {-1, "", "cannot create the scratch files"};
  if (out == nullptr || diag == nullptr) return r;
  init_genrand(seed);
  r.status = allocate(path, g_table, g_wins, out, diag);
  r.out = slurp(out);
  r.diag = slurp(diag);
  close_scratch(out, OUT_FILE);
  close_scratch(diag, DIAG_FILE);
  return r;
}

// Binary mode, so the bytes on disk are exactly the ones given.
Outcome run_table(unsigned long seed, const std::string& bytes) {
  std::FILE* f = std::fopen(TABLE_FILE, "wb");
  if (f == nullptr) return {-1, "", "cannot create the table file"};
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  Outcome r = run_path(seed, TABLE_FILE);
  std::remove(TABLE_FILE);
  return r;
}

struct Share {
  int id;
  double share;
};

std::vector<Share> parse(const std::string& report) {
  std::vector<Share> shares;
  std::size_t start = 0;
  while (start < report.size()) {
    const std::size_t end = report.find('\n', start);
    if (end == std::string::npos) break;
    Share s;
    char rest;
    const std::string line = report.substr(start, end - start);
    if (std::sscanf(line.c_str(), "%d %lf%c", &s.id, &s.share, &rest) == 2)
      shares.push_back(s);
    else
      shares.push_back({-1, -1e300});
    start = end + 1;
  }
  return shares;
}

// Each printed share is off by at most half a millionth.
void expect_sum_is_one(const std::vector<Share>& shares) {
  double sum = 0.0;
  for (const Share& s : shares) sum += s.share;
  EXPECT_NEAR(1.0, sum, 5e-7 * static_cast<double>(shares.size()) + 1e-12);
}

const unsigned long SEED = 20310506ul;

const char* const FOUR_ARMS =
    "1 10 100 1\n2 12 100 1\n3 0 0 1\n4 30 300 2\n";

TEST(Allocate, LayoutsOfOneTableGiveOneReport) {
  const Outcome reference = run_table(SEED, FOUR_ARMS);
  ASSERT_EQ(EXIT_OK, reference.status);
  EXPECT_EQ("", reference.diag);
  const std::vector<Share> shares = parse(reference.out);
  ASSERT_EQ(4u, shares.size()) << reference.out;
  for (int j = 0; j < 4; ++j) EXPECT_EQ(j + 1, shares[j].id);
  expect_sum_is_one(shares);

  const char* const layouts[] = {
      "1 10 100 1 2 12 100 1 3 0 0 1 4 30 300 2",
      "1\n10\n100\n1\n2 12\n100 1 3\n0 0 1 4 30\n300\n2\n",
      "1 10 100 1\r\n2 12 100 1\r\n3 0 0 1\r\n4 30 300 2\r\n",
      "\t1\t10\t100\t1\v2\f12 100 1\n\n  3 0 0 1\n4 +30 0300 2\n\n\n ",
  };
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    const Outcome r = run_table(SEED, layout);
    EXPECT_EQ(EXIT_OK, r.status);
    EXPECT_EQ(reference.out, r.out);
    EXPECT_EQ("", r.diag);
  }
}

TEST(Allocate, OneSeedGivesOneReport) {
  const Outcome first = run_table(SEED, FOUR_ARMS);
  const Outcome again = run_table(SEED, FOUR_ARMS);
  const Outcome other = run_table(SEED + 1, FOUR_ARMS);
  ASSERT_EQ(EXIT_OK, first.status);
  EXPECT_EQ(first.out, again.out);
  // The seed reaches the draws: another one moves the shares.
  EXPECT_NE(first.out, other.out);
}

TEST(Allocate, OneArmTakesTheWholeShare) {
  const struct {
    const char* table;
    const char* report;
  } cases[] = {
      {"42 3 9 5\n", "42 1.000000\n"},
      {"-7 0 0 -2", "-7 1.000000\n"},
      {"2147483647 0 2147483647 2147483647", "2147483647 1.000000\n"},
      {"-2147483648 2147483647 2147483647 -2147483648",
       "-2147483648 1.000000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Outcome r = run_table(SEED, c.table);
    EXPECT_EQ(EXIT_OK, r.status);
    EXPECT_EQ(c.report, r.out);
    EXPECT_EQ("", r.diag);
  }
}

// The weight-0 arm has no share but still takes rounds from the others, so
// removing it changes their shares.
TEST(Allocate, ArmOfWeightZeroStillDraws) {
  const char* const with_it = "1 5 10 1\n2 50 100 0\n3 5 10 1\n";
  const char* const without_it = "1 5 10 1\n3 5 10 1\n";

  init_genrand(SEED);
  std::int32_t rows = 3;
  g_table[0] = {1, 5, 10, 1};
  g_table[1] = {2, 50, 100, 0};
  g_table[2] = {3, 5, 10, 1};
  for (int j = 0; j < rows; ++j) g_wins[j] = 0;
  run_rounds(g_table, rows, g_wins);
  EXPECT_GT(g_wins[1], 500);
  EXPECT_EQ(ROUNDS, g_wins[0] + g_wins[1] + g_wins[2]);

  const Outcome a = run_table(SEED, with_it);
  const Outcome b = run_table(SEED, without_it);
  ASSERT_EQ(EXIT_OK, a.status);
  ASSERT_EQ(EXIT_OK, b.status);
  const std::vector<Share> sa = parse(a.out);
  const std::vector<Share> sb = parse(b.out);
  ASSERT_EQ(3u, sa.size()) << a.out;
  ASSERT_EQ(2u, sb.size()) << b.out;
  EXPECT_EQ(2, sa[1].id);
  EXPECT_EQ(0.0, sa[1].share);
  expect_sum_is_one(sa);
  expect_sum_is_one(sb);
  EXPECT_NE(sa[0].share, sb[0].share);
  EXPECT_NE(sa[2].share, sb[1].share);
}

TEST(Allocate, SharesSumToOne) {
  const char* const tables[] = {
      "1 1 2 1\n2 1 2 1\n",
      "1 10 20 1\n2 11 20 2\n3 9 20 3\n",
      // One table of ten rows, written over two lines.
      ("1 0 0 5\n2 0 10 5\n3 10 10 5\n4 3 7 1\n5 100 1000 9\n6 1 1 2\n"
       "7 2 3 4\n8 40 90 1\n9 0 1 1\n10 5 5 3\n"),
      // Negative weights with a positive total.
      "1 30 60 4\n2 30 60 -1\n3 20 60 2\n",
  };
  for (const char* table : tables) {
    SCOPED_TRACE(table);
    const Outcome r = run_table(SEED, table);
    ASSERT_EQ(EXIT_OK, r.status);
    expect_sum_is_one(parse(r.out));
  }
}

// With its sign the negative weight lifts the other share above 1; taken
// as a magnitude it would push it below.
TEST(Allocate, NegativeWeightEntersTheTotalWithItsSign) {
  const Outcome r = run_table(SEED, "1 5 10 3\n2 5 10 -1\n");
  ASSERT_EQ(EXIT_OK, r.status);
  const std::vector<Share> shares = parse(r.out);
  ASSERT_EQ(2u, shares.size()) << r.out;
  EXPECT_GT(shares[0].share, 1.0);
  EXPECT_LT(shares[1].share, 0.0);
  expect_sum_is_one(shares);
}

// Ids are only printed back: repeating one changes nothing but the ids.
TEST(Allocate, DuplicateIdsAreSeparateArms) {
  const Outcome dup = run_table(SEED, "5 1 4 1\n5 10 20 2\n5 0 3 1\n");
  const Outcome distinct = run_table(SEED, "1 1 4 1\n2 10 20 2\n3 0 3 1\n");
  ASSERT_EQ(EXIT_OK, dup.status);
  const std::vector<Share> sd = parse(dup.out);
  const std::vector<Share> si = parse(distinct.out);
  ASSERT_EQ(3u, sd.size()) << dup.out;
  ASSERT_EQ(3u, si.size()) << distinct.out;
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(5, sd[j].id);
    EXPECT_EQ(si[j].share, sd[j].share);
  }
}

// Weights do not enter the draws, so the wins of one seed's rounds give
// weights whose weighted wins cancel exactly in a run of that seed.
std::string cancelling_table() {
  init_genrand(SEED);
  g_table[0] = {1, 5, 10, 1};
  g_table[1] = {2, 5, 10, 1};
  g_wins[0] = g_wins[1] = 0;
  run_rounds(g_table, 2, g_wins);
  EXPECT_GT(g_wins[0], 0);
  EXPECT_GT(g_wins[1], 0);
  return "1 5 10 " + std::to_string(g_wins[1]) + "\n2 5 10 -" +
         std::to_string(g_wins[0]) + "\n";
}

TEST(Allocate, NoSharesNamesTheCause) {
  const struct {
    std::string table;
    const char* cause;
  } cases[] = {
      {"1 5 10 0\n2 7 10 0\n", "every weight is 0"},
      // The weighted arm never wins against one of 1000 successes in 1000.
      {"1 1000 1000 0\n2 0 1000 5\n",
       "no arm with a non-zero weight won a round"},
      {"1 1000 1000 0\n2 0 1000 -3\n3 0 1000 7\n",
       "no arm with a non-zero weight won a round"},
      {cancelling_table(),
       "the weighted wins of positive and negative weights cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Outcome r = run_table(SEED, c.table);
    EXPECT_EQ(EXIT_FAILED, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(std::string("dravel: ") + TABLE_FILE + ": no shares: " +
                  c.cause + "\n",
              r.diag);
  }
}

TEST(Allocate, EmptyTablePrintsNothing) {
  const Outcome r = run_table(SEED, " \n\n");
  EXPECT_EQ(EXIT_OK, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("", r.diag);
}

// Rejected input fails before the first draw: the generator is where the
// seed left it, and nothing reaches the report.
TEST(Allocate, RejectedTableDrawsNothing) {
  const std::string at = std::string("dravel: ") + TABLE_FILE + ":";
  const struct {
    const char* table;
    std::string diag;
  } cases[] = {
      {"1 2 3 4\n5 6 7 x\n", at + "2: expected an integer: \"x\"\n"},
      {"1 2 3 4\n5 6 7\n",
       at + "2: incomplete record: 3 of 4 integers (id successes trials "
            "weight) before end of input\n"},
      {"1 2 3 4\n5 6 7 8\n9 4 3 1\n", at + "3: successes (4) exceed trials (3)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Outcome r = run_table(SEED, c.table);
    std::mt19937 oracle(static_cast<std::uint32_t>(SEED));
    EXPECT_EQ(static_cast<std::uint32_t>(oracle()), genrand_int32());
    EXPECT_EQ(EXIT_FAILED, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.diag, r.diag);
  }
}

// The path is named as one printable line, and one that looks like an
// option gets a hint.
TEST(Allocate, MissingFileIsNamed) {
  const struct {
    const char* path;
    const char* diag;
  } cases[] = {
      {"allocate_test_no_such_file.txt",
       "dravel: allocate_test_no_such_file.txt: No such file or directory\n"},
      {"no such\x7f\xc3\xa9.txt",
       "dravel: no such\\x7f\\xc3\\xa9.txt: No such file or directory\n"},
#ifndef _WIN32
      // No Windows path holds control characters.
      {"no\nsuch\x1b[2J.txt",
       "dravel: no\\x0asuch\\x1b[2J.txt: No such file or directory\n"},
#endif
      {"--help",
       "dravel: --help: No such file or directory (dravel takes no options; "
       "usage: dravel TABLE)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.diag);
    const Outcome r = run_path(SEED, c.path);
    EXPECT_EQ(EXIT_FAILED, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.diag, r.diag);
  }
}

// A directory named like an option gets the hint too: Linux opens it and
// fails at the first read, Windows refuses to open it.
TEST(Allocate, DirectoryLikeAnOptionHasTheHint) {
  const char* const path = "-allocate_test_dir";
  remove_directory(path);
  ASSERT_EQ(0, make_directory(path));
  const Outcome r = run_path(SEED, path);
  remove_directory(path);
  EXPECT_EQ(EXIT_FAILED, r.status);
  EXPECT_EQ("", r.out);
  const std::string prefix = std::string("dravel: ") + path + ": ";
  const std::string hint = " (dravel takes no options; usage: dravel TABLE)\n";
  ASSERT_GT(r.diag.size(), prefix.size() + hint.size());
  EXPECT_EQ(prefix, r.diag.substr(0, prefix.size()));
  EXPECT_EQ(hint, r.diag.substr(r.diag.size() - hint.size()));
#ifdef __linux__
  EXPECT_EQ(prefix + "Is a directory" + hint, r.diag);
#endif
}

// A table whose line ends are lone CRs names the right line, and its path
// is escaped in that message too.
TEST(Allocate, TableMessagesEscapeThePath) {
#ifdef _WIN32
  const char* const path = "allocate_test_\x7f.txt";
  const char* const shown = "allocate_test_\\x7f.txt";
#else
  const char* const path = "allocate_test_\t\x01.txt";
  const char* const shown = "allocate_test_\\x09\\x01.txt";
#endif
  std::FILE* f = std::fopen(path, "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("1 2 3 4\r5 6 7 8\r9 x", f);
  std::fclose(f);
  const Outcome r = run_path(SEED, path);
  std::remove(path);
  EXPECT_EQ(EXIT_FAILED, r.status);
  EXPECT_EQ(std::string("dravel: ") + shown +
                ":3: expected an integer: \"x\"\n",
            r.diag);
}

}  // namespace
