// The spectral steps of the tool on their own: grid sizes, the peak rule,
// frequencies, and the exact arithmetic of the ramps and the output rows.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kelvastor/command_line.h"
#include "kelvastor/flat_earth.h"
#include "tests/support/files.h"
#include "tests/support/pair.h"
#include "tests/support/process.h"

namespace {

TEST(Steps, GridSize) {
  const struct {
    int window;
    double grid;
  } cases[] = {{1, 4},        {2, 8},          {3, 16},         {4, 16},   {5, 32},
               {8, 32},       {9, 64},         {16, 64},        {65, 512}, {128, 512},
               {129, 1024},   {1 << 26, 1 << 28}, {(1 << 27) - 1, 1 << 29},
               {1 << 27, 1 << 30}};  // log(2^29) / ln 2 lies just above 29
  for (const auto &c : cases) EXPECT_EQ(fe_grid_size(c.window), c.grid) << c.window;
}

TEST(Steps, Frequency) {
  const struct {
    int peak, nfft;
    float f;
  } cases[] = {{0, 16, 0.0f},  {3, 16, 0.1875f},   {8, 16, 0.5f},  {9, 16, -0.4375f},
               {15, 16, -0.0625f}, {3, 4, -0.25f}, {2, 4, 0.5f},   {0, 1, 0.0f}};
  for (const auto &c : cases) EXPECT_EQ(fe_frequency(c.peak, c.nfft), c.f) << c.peak << "/" << c.nfft;
}

// A grid of 4 rows x 3 samples from the powers wanted (power p as (sqrt p, 0)).
struct Grid {
  std::vector<std::vector<float>> rows;
  std::vector<float *> ptrs;
  explicit Grid(const std::vector<float> &re) : rows(4, std::vector<float>(6, 0.0f)) {
    for (int i = 0; i < 12; ++i) rows[i / 3][2 * (i % 3)] = re[i];
    for (auto &r : rows) ptrs.push_back(r.data());
  }
};

TEST(Steps, PeakRule) {
  const float nan = NAN, inf = INFINITY;
  const struct {
    const char *name;
    std::vector<float> re;
    int row, col;
  } cases[] = {
      {"single maximum", {0, 1, 2, 3, 9, 1, 0, 0, 0, 0, 0, 0}, 1, 1},
      {"all equal: the last cell", std::vector<float>(12, 1.0f), 3, 2},
      {"equal maxima: the later one", {0, 5, 0, 0, 0, 0, 0, -5, 0, 0, 0, 1}, 2, 1},
      {"NaN never wins", {1, 2, nan, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1},
      {"NaN at the first cell keeps the peak there", {nan, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 1}, 0, 0},
      {"infinity, the last of several", {inf, 0, 0, 0, -inf, 0, 0, 0, 0, 0, 0, 0}, 1, 1},
  };
  for (const auto &c : cases) {
    Grid g(c.re);
    int r = -1, col = -1;
    fe_peak(g.ptrs.data(), 4, 3, &r, &col);
    EXPECT_EQ(r, c.row) << c.name;
    EXPECT_EQ(col, c.col) << c.name;
  }
}

TEST(Steps, RampAndRowArithmetic) {
  // The ramps in double from the float32 index and frequency; the row as
  // float32 complex products; phases from atan2 in double; degrees
  // multiplied by 180 first, then divided by pi, in double.
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> freq(-0.5f, 0.5f);
  const int n = 3000;
  for (int trial = 0; trial < 4; ++trial) {
    const float f = freq(gen), g = freq(gen);
    std::vector<float> px(2 * n), py(2 * n);
    fe_ramp(px.data(), n, f);
    fe_ramp(py.data(), n, g);
    for (int i = 0; i < n; ++i) {
      const double a = (double)(float)i * (6.283185307179586 * (double)f);
      ASSERT_EQ(px[2 * i], (float)std::cos(a)) << i;
      ASSERT_EQ(px[2 * i + 1], (float)std::sin(a)) << i;
    }
    for (int r : {0, 1, 2047, 2999}) {
      std::vector<float> cx(2 * n), deg(2 * n), rad(2 * n);
      fe_form_row(&px[2 * r], py.data(), n, FE_CMPLX, cx.data());
      fe_form_row(&px[2 * r], py.data(), n, FE_REALDEG, deg.data());
      fe_form_row(&px[2 * r], py.data(), n, FE_REALRAD, rad.data());
      for (int c = 0; c < n; ++c) {
        const float pr = px[2 * r], pi = px[2 * r + 1], qr = py[2 * c], qi = py[2 * c + 1];
        const float re = pr * qr - pi * qi, im = pi * qr + pr * qi;
        ASSERT_EQ(cx[2 * c], re);
        ASSERT_EQ(cx[2 * c + 1], im);
        const float phase = (float)std::atan2((double)im, (double)re);
        ASSERT_EQ(rad[c], phase);
        ASSERT_EQ(deg[c], (float)((double)phase * 180.0 / 3.141592653589793)) << c;
      }
    }
  }
}

TEST(Steps, ParseFormat) {
  EXPECT_EQ(fe_parse_format("cmplx"), FE_CMPLX);
  EXPECT_EQ(fe_parse_format("realdeg"), FE_REALDEG);
  for (const char *other : {"realrad", "CMPLX", "cmplx ", "realDeg", "", "x"})
    EXPECT_EQ(fe_parse_format(other), FE_REALRAD) << other;
}

// The screen of an image taller than one batch of rows formed in parallel
// equals the screen formed row by row from the ramps, for 1 and 8 threads.
TEST(Steps, ScreenAcrossBatchesOfRows) {
  const int nr = 2100, nc = 1024;  // 2048 rows a batch at this width
  qvl_test::TempDir tmp;
  qvl_test::write_fringe_pair(tmp.file("m.bin"), tmp.file("s.bin"), nr, nc, 5.0 / 64, -7.0 / 64);
  std::vector<float> px(2 * nr), py(2 * nc), row(2 * nc);
  fe_ramp(px.data(), nr, 5.0f / 64);
  fe_ramp(py.data(), nc, -7.0f / 64);
  for (const char *fmt : {"cmplx", "realdeg"}) {
    const fe_format format = fe_parse_format(fmt);
    std::string want;
    for (int r = 0; r < nr; ++r) {
      fe_form_row(&px[2 * r], py.data(), nc, format, row.data());
      want.append((const char *)row.data(), sizeof(float) * nc * (format == FE_CMPLX ? 2 : 1));
    }
    for (const char *threads : {"1", "8"}) {
      qvl_test::TempDir out;
      qvl_test::ProcessResult r = qvl_test::run_process(
          {qvl_test::built_program("kelvastor"), "-ifm", tmp.file("m.bin"), "-ifs", tmp.file("s.bin"),
           "-od", out.path(), "-nwr", "16", "-nwc", "16", "-nr", std::to_string(nr), "-nc",
           std::to_string(nc), "-fmt", fmt},
          {std::string("OMP_NUM_THREADS=") + threads});
      ASSERT_EQ(r.status, 1);
      EXPECT_TRUE(qvl_test::read_file(out.file("flat_earth_fft.bin")) == want) << fmt << " " << threads;
    }
  }
}

// The memory a run needs is charged to the option whose arrays take the most,
// and a run is accepted when it needs exactly what is available or when the
// platform reports nothing (the refusals run as a real process in
// tool_test.cpp).
TEST(Steps, MemoryNeededAndItsOption) {
  const struct {
    int nlig, ncol, nwr, nwc;
    const char *keyword;
  } cases[] = {
      {134217727, 1, 134217727, 1, "-nwr"},  // grid of 2^29 rows x 4 columns
      {8, 1 << 20, 1, 1 << 20, "-nwc"},      // grid of 4 rows x 2^22 columns
      {1 << 28, 4, 1, 1, "-nr"},             // row ramp of 2^29 floats
      {4, 1 << 28, 1, 1, "-nc"},             // row buffers, column ramp, output rows
  };
  for (const auto &c : cases) {
    const char *keyword = nullptr;
    const uint64_t needed = fe_memory_needed(c.nlig, c.ncol, c.nwr, c.nwc, 4, &keyword);
    ASSERT_NE(keyword, nullptr);
    EXPECT_STREQ(keyword, c.keyword) << c.nlig << " x " << c.ncol;
    fe_check_memory(c.nlig, c.ncol, c.nwr, c.nwc, 4, (int64_t)needed);  // returns
    fe_check_memory(c.nlig, c.ncol, c.nwr, c.nwc, 4, 0);
  }
  // The grid of 2^29 rows alone, each row of 8 floats a heap block of its own
  // behind a row pointer, is over 24 GiB.
  EXPECT_GT(fe_memory_needed(134217727, 1, 134217727, 1, 1, nullptr), 24ull << 30);
  // More threads hold more scratch buffers at once, up to the iterations.
  EXPECT_GT(fe_memory_needed(64, 64, 64, 64, 8, nullptr), fe_memory_needed(64, 64, 64, 64, 1, nullptr));
  EXPECT_EQ(fe_memory_needed(64, 64, 1, 1, 8, nullptr), fe_memory_needed(64, 64, 1, 1, 64, nullptr));
}

}  // namespace
