// Block planning, the free-memory decoder and the scratch rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/blockio/scratch.h"

namespace {

std::vector<int> plan_of(int count, const int *heights) { return std::vector<int>(heights, heights + count); }

struct MemoryCase {
  int nlig, nwin, nblock_a, nblock_b, memory;
  std::vector<int> plan;
};

TEST(MemoryAlloc, PlansFromTheBudget) {
  // h = floor((memory*250000 - NBlockB) / NBlockA).
  const MemoryCase cases[] = {
      {1000, 7, 2500, 0, 3, {300, 300, 300, 100}},     // h 300, rest 100 >= Nwin
      {1000, 7, 750, 1000, 1, {336, 332, 332}},        // h 332, rest 4 joins block 0
      {1000, 7, 2500, 0, 4, {400, 400, 200}},          // h 400
      {1000, 7, 250, 0, 1, {1000}},                    // h 1000 = Nlig: one block
      {999, 7, 1, 0, 100, {999}},                      // h far above Nlig
      {900, 7, 2500, 0, 3, {300, 300, 300}},           // rest 0
      {907, 7, 2500, 0, 3, {300, 300, 300, 7}},        // rest exactly Nwin
      {906, 7, 2500, 0, 3, {306, 300, 300}},           // rest Nwin-1
      {5, 1, 125000, 0, 1, {2, 2, 1}},                 // h 2, the smallest height
      {10, 3, 1, 0, 2000000, {10}},                    // h beyond the int range
      // float32 steps: 25000000 - 1 rounds back to 25000000 (in double the
      // plan would be 25000002, 24999999)
      {50000001, 7, 1, 1, 100, {25000001, 25000000}},
  };
  for (const auto &c : cases) {
    int heights[QVL_MAX_BLOCKS] = {0};
    int count = -1;
    EXPECT_EQ(memory_alloc("unused.txt", c.nlig, c.nwin, &count, heights, c.nblock_a, c.nblock_b,
                           c.memory),
              1);
    EXPECT_EQ(plan_of(count, heights), c.plan) << c.nlig << " " << c.nblock_a << " " << c.memory;
  }
}

struct BlockAllocCase {
  std::vector<int> before;
  int f1, f2, rows;
  std::vector<int> after;
};

TEST(BlockAlloc, ReplansToMultiplesOfTheStep) {
  const BlockAllocCase cases[] = {
      {{336, 332, 332}, 5, 1, 1000, {335, 335, 330}},
      {{301, 301, 298}, 10, 1, 900, {300, 300, 300, 0}},  // rest below a step: block of 0 rows
      {{300, 300, 107}, 5, 2, 707, {300, 300, 107}},       // first already a multiple: unchanged
      {{336, 332, 332}, 2, 3, 1000, {336, 332, 332}},      // 336 = 56 * 6
      {{7, 7, 7}, 3, 1, 21, {6, 6, 6, 3}},
  };
  for (const auto &c : cases) {
    int heights[QVL_MAX_BLOCKS] = {0};
    for (size_t i = 0; i < c.before.size(); ++i) heights[i] = c.before[i];
    int count = (int)c.before.size();
    EXPECT_EQ(block_alloc(heights, c.f1, c.f2, c.rows, &count), 1);
    EXPECT_EQ(plan_of(count, heights), c.after) << c.before[0] << " step " << c.f1 * c.f2;
  }
}

TEST(FreeMemory, DecodesMemAvailable) {
  struct Case {
    const char *text;
    int mb;
  } cases[] = {
      {"MemTotal:       24000000 kB\nMemFree:        1000 kB\nMemAvailable:   4096000 kB\n", 3000},
      {"MemAvailable: 1365 kB\n", 0},             // floor(0.75 * 1365 / 1024) = 0
      {"MemAvailable:\t2731 kB\r\n", 2},          // tab and CR LF
      {"MemTotal: 100 kB\nMemFree: 5000 kB\n", 0},  // no MemAvailable line
      {"MemAvailable: kB\n", 0},
      {"MemAvailable: -4096 kB\n", 0},
      {"XMemAvailable: 4096000 kB\n", 0},         // not at a line start
      {"MemAvailable: 99999999999999999 kB\n", 2147483647},
      {"", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(qvl_meminfo_free_mb(c.text), c.mb) << c.text;
  EXPECT_EQ(CheckFreeMemoryLinux(), 0);
  // The live query is the decoder applied to this host's /proc/meminfo.
  EXPECT_GT(CheckFreeMemory(), 0);
}

TEST(InitMatrixBlock, AllocatesTheFourScratchRows) {
  init_matrix_block(6, 3, 5, 3);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(_VC_in[i], 0.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(_VF_in[i], 0.0f);
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < 12; ++i) EXPECT_EQ(_MC_in[ch][i], 0.0f);
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < 5; ++r)
      for (int q = 0; q < 9; ++q) EXPECT_EQ(_MF_in[p][r][q], 0.0f);
  float *first = _VF_in;
  float *first_vc = _VC_in;
  float **first_mc = _MC_in;
  float ***first_mf = _MF_in;
  init_matrix_block(6, 3, 5, 3);
  EXPECT_NE(_VF_in, first);  // a second call makes new buffers
  free_vector_float(first);
  free_vector_float(first_vc);
  free_matrix_float(first_mc, 4);
  free_matrix3d_float(first_mf, 3, 5);
  release_scratch();
}

}  // namespace
