#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "QuorvelinLib/platform/platform.h"

namespace {

// The one draw of the library: 0 ... 32767 on every platform, from the
// runtime generator that srand seeds.
TEST(RandomDraw, RangeAndSeed) {
  srand(7);
  std::vector<int> first;
  int lo = 32767, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    const int r = qvl_random_draw();
    if (i < 10) first.push_back(r);
    lo = r < lo ? r : lo;
    hi = r > hi ? r : hi;
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
  srand(7);
  for (int v : first) EXPECT_EQ(qvl_random_draw(), v);
}

}  // namespace
