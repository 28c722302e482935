#include "command/report.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "command/exit_status.h"
#include "command/limits.h"
#include "gtest/gtest.h"
#include "tests/support/file_text.h"

namespace {

ArmRow g_table[MAX_ARMS];
std::int32_t g_wins[MAX_ARMS];

const char* const OUT_FILE = "report_test_out.tmp";
const char* const DIAG_FILE = "report_test_diag.tmp";

struct Printed {
  int status;
  std::string out;
  std::string diag;
};

Printed print_report(const char* path, std::int32_t rows,
                     std::int64_t total) {
  std::FILE* out = open_scratch(OUT_FILE);
  std::FILE* diag = open_scratch(DIAG_FILE);
  Printed p = {-1, "cannot create the scratch files", ""};
  if (out == nullptr || diag == nullptr) return p;
  p.status = report(path, g_table, g_wins, rows, total, out, diag);
  p.out = slurp(out);
  p.diag = slurp(diag);
  close_scratch(out, OUT_FILE);
  close_scratch(diag, DIAG_FILE);
  return p;
}

void set_arm(int j, std::int32_t id, std::int32_t weight, std::int32_t wins) {
  g_table[j] = {id, 0, 0, weight};
  g_wins[j] = wins;
}

TEST(Weigh, WeightsWinsAndSumsThemExactlyWithTheirSigns) {
  set_arm(0, 1, 2, 2500);
  set_arm(1, 2, -4, 1250);
  set_arm(2, 3, 7, 0);
  set_arm(3, 4, 3, 5000);
  set_arm(4, 5, -2147483648, 5000);
  set_arm(5, 6, 2147483647, 5000);
  const std::int64_t weighted[] = {5000,           -5000,
                                   0,              15000,
                                   -10737418240000, 10737418235000};
  for (int j = 0; j < 6; ++j)
    EXPECT_EQ(weighted[j], weighted_wins(g_table[j], g_wins[j])) << j;
  EXPECT_EQ(10000, weigh(g_table, g_wins, 6));
}

// Weights that cancel, or nearly: in doubles, 2147483647 * (5000 / 5000)
// + 1 * (1 / 5000) - 2147483647 * (5000 / 5000) leaves 839 * 2^-22, and the
// other cases below left totals of about 1e-13 or shares off by 1e8. The
// shares printed are the exact quotients, checked against integers.
TEST(Weigh, SharesAreExactWhereWeightsNearlyCancel) {
  const struct {
    std::int32_t weights[3];
    std::int32_t wins[3];
    std::int64_t total;
    const char* text;
  } cases[] = {
      {{2147483647, 1, -2147483647}, {5000, 1, 5000}, 1,
       "1 10737418235000.000000\n2 1.000000\n3 -10737418235000.000000\n"},
      {{2000000001, -759381969, -759381526}, {1376, 3050, 574}, 2,
       "1 1376000000688.000000\n2 -1158057502725.000000\n"
       "3 -217942497962.000000\n"},
      {{3, 1, -2}, {1, 0, 1}, 1, "1 3.000000\n2 0.000000\n3 -2.000000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (int j = 0; j < 3; ++j) set_arm(j, j + 1, c.weights[j], c.wins[j]);
    const std::int64_t total = weigh(g_table, g_wins, 3);
    EXPECT_EQ(c.total, total);
    const Printed p = print_report("t.txt", 3, total);
    EXPECT_EQ(EXIT_OK, p.status);
    EXPECT_EQ(c.text, p.out);
  }
}

TEST(Report, PrintsEachArmsShareInTableOrder) {
  struct Case {
    std::int32_t ids[3];
    // Weights, each with one win.
    std::int32_t weights[3];
    std::int32_t rows;
    std::int64_t total;
    const char* text;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 0}, 3, 3,
       "1 0.333333\n2 0.666667\n3 0.000000\n"},
      // A negative weight makes a negative share and a share above 1.
      {{10, 20}, {3, -1}, 2, 2, "10 1.500000\n20 -0.500000\n"},
      // Zero over a negative total is -0.0; it prints without a sign.
      {{1, 2}, {0, -1}, 2, -1, "1 0.000000\n2 1.000000\n"},
      {{-2147483648, 2147483647, 5}, {1, 1, 2}, 3, 4,
       "-2147483648 0.250000\n2147483647 0.250000\n5 0.500000\n"},
      {{7, 7}, {1, 3}, 2, 4, "7 0.250000\n7 0.750000\n"},
      {{1}, {0}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (std::int32_t j = 0; j < c.rows; ++j) {
      set_arm(j, c.ids[j], c.weights[j], 1);
    }
    const Printed p = print_report("t.txt", c.rows, c.total);
    EXPECT_EQ(EXIT_OK, p.status);
    EXPECT_EQ(c.text, p.out);
    EXPECT_EQ("", p.diag);
  }
}

// The message names the cause, told from the integer weighted wins.
TEST(Report, TotalOfZeroHasNoSharesAndNamesTheCause) {
  const std::string every_weight_zero = "every weight is 0";
  const std::string none_won = "no arm with a non-zero weight won a round";
  const std::string cancel =
      "the weighted wins of positive and negative weights cancel";
  struct Case {
    std::int32_t weights[3];
    std::int32_t wins[3];
    const std::string* cause;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1000, 2000, 2000}, &every_weight_zero},
      {{0, 0, 0}, {5000, 0, 0}, &every_weight_zero},
      // Weighted arms that never won, of either sign and at the limits.
      {{0, 5, 0}, {4000, 0, 1000}, &none_won},
      {{0, 4, -4}, {5000, 0, 0}, &none_won},
      {{-2147483648, 0, 2147483647}, {0, 5000, 0}, &none_won},
      {{1, 1, -1}, {1250, 1250, 2500}, &cancel},
      {{5, -2, -3}, {625, 625, 625}, &cancel},
      // In doubles, 10 * 0.61 + 2 * 0.1148 - 23 * 0.2752 is not 0, and
      // the shares came out near 1e15.
      {{-23, 10, 2}, {1376, 3050, 574}, &cancel},
      // A weight of 0 beside the ones that cancel, and one that never won.
      {{0, 3, -1}, {2000, 1000, 3000}, &cancel},
      {{7, 2147483647, -2147483647}, {0, 2500, 2500}, &cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weights[0] << " " << c.weights[1]
                                    << " " << c.weights[2]);
    for (int j = 0; j < 3; ++j) set_arm(j, j + 1, c.weights[j], c.wins[j]);
    const std::int64_t total = weigh(g_table, g_wins, 3);
    ASSERT_EQ(0, total);
    const Printed p = print_report("t.txt", 3, total);
    EXPECT_EQ(EXIT_FAILED, p.status);
    EXPECT_EQ("", p.out);
    EXPECT_EQ("dravel: t.txt: no shares: " + *c.cause + "\n", p.diag);
  }
}

// A report that cannot be written must not end with status 0: both the
// short one left in the buffer until the flush and the long one whose
// writes fail on the way.
TEST(Report, FailedWriteIsReported) {
  // Linux has the device, and Wine maps it for a Windows program; Windows
  // itself has none.
  std::FILE* probe = std::fopen("/dev/full", "w");
  if (probe == nullptr) GTEST_SKIP() << "needs /dev/full";
  std::fclose(probe);
  const std::int32_t sizes[] = {1, MAX_ARMS};
  for (std::int32_t rows : sizes) {
    SCOPED_TRACE(rows);
    for (std::int32_t j = 0; j < rows; ++j) {
      set_arm(j, j, 1, 1);
    }
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(nullptr, full);
    std::FILE* diag = open_scratch(DIAG_FILE);
    ASSERT_NE(nullptr, diag);
    const int status =
        report("t.txt", g_table, g_wins, rows, rows, full, diag);
    std::fclose(full);
    EXPECT_EQ(EXIT_FAILED, status);
    EXPECT_EQ(
        "dravel: standard output: cannot write the report: No space left on "
        "device\n",
        slurp(diag));
    close_scratch(diag, DIAG_FILE);
  }
}

}  // namespace
