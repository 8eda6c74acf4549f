/*
 * Checks when PrintfLine writes a progress percentage and how the text looks, by running a loop of
 * N lines with standard output captured. Small counts are compared as whole strings, larger ones
 * by their number of carriage returns and by the text at one end.
 */
#include <gtest/gtest.h>

#include <string>

#include "QuorvelinLib/core/core.h"

namespace {

std::string progress(int N) {
  testing::internal::CaptureStdout();
  // The return value is 1 whether or not the line prints.
  for (int lig = 0; lig < N; ++lig) EXPECT_EQ(PrintfLine(lig, N), 1);
  return testing::internal::GetCapturedStdout();
}

TEST(PrintfLine, WhenAndWhatItPrints) {
  const struct {
    int N;
    std::string out;
  } cases[] = {
      {0, ""},
      {1, ""},
      {2, "50.000000\r100.000000\r"},
      {4, "25.000000\r50.000000\r75.000000\r100.000000\r"},
  };
  for (const auto &c : cases) EXPECT_EQ(progress(c.N), c.out) << c.N;

  // N = 10: every line, 10 to 100.
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += std::to_string(i * 10) + ".000000\r";
  EXPECT_EQ(progress(10), ten);

  // N = 21: N/20 = 1, every line, 100 * lig / 20, ending at 100.
  std::string out21 = progress(21);
  EXPECT_EQ(std::count(out21.begin(), out21.end(), '\r'), 21);
  EXPECT_EQ(out21.substr(out21.size() - 11), "100.000000\r");

  // N = 40: every second line, never 100.
  std::string out40 = progress(40);
  EXPECT_EQ(std::count(out40.begin(), out40.end(), '\r'), 20);
  EXPECT_EQ(out40.find("100.000000"), std::string::npos);
  EXPECT_EQ(out40.substr(0, 18), "0.000000\r5.128205\r");

  // N = 100: lines 0, 5, ... 95, values 100 * lig / 99.
  std::string out100 = progress(100);
  EXPECT_EQ(std::count(out100.begin(), out100.end(), '\r'), 20);
  EXPECT_EQ(out100.substr(out100.size() - 10), "95.959596\r");
}

}  // namespace
