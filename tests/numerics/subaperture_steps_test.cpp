// Sub-aperture steps on small cases whose outcome is known: the Hamming
// window, the Doppler offset, the manual band, flat spectra, the shifts of
// the compensation, compensation then selection as an identity, the console
// progress and the sub-aperture config.txt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/numerics/subaperture.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/numerics/subaperture_fixtures.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using qvl_subaperture_test::ChannelFile;
using qvl_subaperture_test::random_image;
using qvl_subaperture_test::Rows;

TEST(SubApertureHamming, WindowValues) {
  float w[7];
  // The expected values fit a + (1 - a) cos(2 pi d / n), with d the distance from the middle. Here
  // n = 3 and d = 1 give cos(2 pi / 3) = -0.5, so the ends are 0.5 - 0.25 = 0.25, and the middle
  // is 0.5 + 0.5 = 1.
  hamming(0.5f, w, 3);
  EXPECT_EQ(w[0], 0.25f);
  EXPECT_EQ(w[1], 1.0f);
  EXPECT_EQ(w[2], 0.25f);

  // The divisor is n, not n - 1: the ends are cos(4 pi / 5), not cos(pi).
  hamming(0.54f, w, 5);
  EXPECT_FLOAT_EQ(w[0], (float)(0.54 + 0.46 * std::cos(4 * M_PI / 5)));
  EXPECT_FLOAT_EQ(w[1], (float)(0.54 + 0.46 * std::cos(2 * M_PI / 5)));
  EXPECT_EQ(w[2], 1.0f);
  // Compared with EXPECT_EQ, so mirrored weights must agree to the bit and not just within
  // rounding.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w[i], w[4 - i]) << i;

  // With a = 1 the cosine term has the factor 0, which leaves a flat window.
  hamming(1.0f, w, 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(w[i], 1.0f) << i;
  for (float a : {0.0f, 0.3f, 0.54f, 0.9f}) {
    // A value no window weight here can take, so a call that writes nothing for length 1 fails.
    // The single weight is the middle one, a + (1 - a) = 1 for each a.
    w[0] = -1.0f;
    hamming(a, w, 1);
    EXPECT_EQ(w[0], 1.0f) << a;
  }
}

// A spectrum of N bins with a V-shaped dip at each listed bin.
std::vector<float> dipped(int N, std::vector<int> dips) {
  // The level away from the dips. A dip is 1 at its bin and climbs by 1 a bin, so it meets this
  // level 9 bins away.
  std::vector<float> s(N, 10.0f);
  for (int b : dips)
    for (int j = 0; j < N; ++j) {
      // Distance around the period, so a dip near one end continues at the other: for N = 32 and b
      // = 0, bin 31 is 31 away directly but 32 - 31 = 1 around the end.
      int d = std::abs(j - b);
      d = std::min(d, N - d);
      // The lower value wins where dips overlap, so the order of the list has no effect on the
      // spectrum.
      s[j] = std::min(s[j], 1.0f + (float)d);
    }
  return s;
}

// Offsets count upwards from N/2 through one period. With N = 32 a minimum at bin 3 is met at
// position 35 of the repeated spectrum, which gives 35 - 16 = 19. On equal minima the first one
// met is kept, so bins 25 and 18 give 2, and a flat spectrum gives 0.
TEST(SubApertureDoppler, OffsetOfTheSmoothedMinimumFromHalfTheBand) {
  const int N = 32;
  struct Case {
    const char *what;
    std::vector<int> dips;
    int nwin, offset;
  } cases[] = {
      {"minimum at N/2", {N / 2}, 3, 0},
      {"minimum at N/2 + 5", {N / 2 + 5}, 5, 5},
      {"minimum at 3, in the second copy of the period", {3}, 3, N / 2 + 3},
      {"minimum at 0", {0}, 1, N / 2},
      {"first of two equal minima", {N / 2 + 9, N / 2 + 2}, 3, 2},
      {"flat spectrum", {}, 3, 0},
  };
  for (const Case &c : cases) {
    std::vector<float> s = dipped(N, c.dips);
    float *spec[1] = {s.data()};
    // None of the cases expects -7, so a call that leaves the result unwritten is noticed.
    int shift = -7;
    estimate_dopplershift(99, spec, &shift, N, c.nwin);
    EXPECT_EQ(shift, c.offset) << c.what;
  }
}

TEST(SubApertureCorrection, ManualBandIsTheCutCounts) {
  const int N = 64, Nwin = 7;
  for (int nch : {1, 2, 3}) {
    Rows spec(nch, N), corr(nch, N);
    for (int ch = 0; ch < nch; ++ch)
      for (int j = 0; j < N; ++j) spec[ch][j] = 1.0f + (float)((j * 7 + ch) % 5);
    // Both variables are input and output: cut counts go in, band edges come out. Counts below
    // Nwin are raised to it, so 3 and -1 both act as 7 and the edges are 7 and 64 - 7 - 1 = 56.
    int first = 3, last = -1;
    correction_function(nch, spec.get(), corr.get(), 0, &first, &last, N, Nwin, 0);
    EXPECT_EQ(first, Nwin) << nch;
    EXPECT_EQ(last, N - Nwin - 1) << nch;
    // Set again because the first call replaced the counts by edges. Both counts now exceed Nwin
    // and are used as given; the upper one is taken from the top end, 64 - 1 - 20 = 43.
    first = 10;
    last = 20;
    correction_function(nch, spec.get(), corr.get(), 0, &first, &last, N, Nwin, 0);
    EXPECT_EQ(first, 10) << nch;
    EXPECT_EQ(last, N - 21) << nch;
  }
}

TEST(SubApertureCorrection, FlatSpectraGiveCorrectionsOfOne) {
  const int N = 128;
  for (int shift : {0, 5, -20}) {
    Rows spec(2, N), corr(2, N);
    // Two very different levels: a correction is the largest smoothed value over the local one, so
    // the level cancels and both channels must give 1.
    for (int j = 0; j < N; ++j) {
      spec[0][j] = 0.7f;
      spec[1][j] = 123.25f;
    }
    int first = 0, last = 0;
    // The band edges found here are not compared, since in a flat spectrum the variation they are
    // searched by is just rounding.
    correction_function(2, spec.get(), corr.get(), 1, &first, &last, N, 9, shift);
    for (int ch = 0; ch < 2; ++ch)
      for (int j = 0; j < N; ++j) EXPECT_NEAR(corr[ch][j], 1.0f, 1e-5) << ch << " " << j;
  }
}

// The transformed rows of an image, as the library's Fft gives them.
Rows transformed(const std::vector<float> &img, int nlig, int ncol, int N, bool columns) {
  const int nrow = columns ? ncol : nlig;
  Rows t(nrow, 2 * N);
  for (int k = 0; k < nlig; ++k)
    for (int c = 0; c < ncol; ++c) {
      // A buffer row is an image column when columns is set, so the image row k becomes the sample
      // index. Each complex sample takes two floats, hence the factor 2.
      float *dst = columns ? t[c] + 2 * k : t[k] + 2 * c;
      dst[0] = img[2 * ((size_t)k * ncol + c)];
      dst[1] = img[2 * ((size_t)k * ncol + c) + 1];
    }
  // In place over N complex samples; 1 selects the forward transform.
  for (int i = 0; i < nrow; ++i) Fft(t[i], N, 1);
  return t;
}

TEST(SubApertureCompensation, ShiftsMoveTheBins) {
  const int N = 32, nlig = 12, ncol = 20;
  const std::vector<float> img = random_image(nlig, ncol, 7);
  // Corrections of one leave the transformed values unchanged, which lets the bins be compared
  // exactly below.
  std::vector<float> ones(N, 1.0f);
  for (int orientation : {0, 1}) {
    const bool columns = orientation == 1;
    const int nrow = columns ? ncol : nlig;
    Rows want = transformed(img, nlig, ncol, N, columns);
    ChannelFile f(img);
    // N and -N are whole turns and must give the same rows as 0, while -1 and 3 wrap at opposite
    // ends.
    for (int shift : {0, N, -N, -1, 3}) {
      Rows buf(nrow + 2, 2 * N + 2);  // more rows and floats than needed: left alone
      for (int i = 0; i < nrow + 2; ++i) buf[i][2 * N] = buf[i][2 * N + 1] = 42.0f;
      buf[nrow][0] = buf[nrow + 1][5] = 42.0f;
      // 16 bytes are two complex samples. The same stream also serves every shift, so without the
      // rewind a later call would start where the previous one stopped.
      fseek(f.get(), 16, SEEK_SET);  // the stream is rewound first
      compensate_spectrum(f.get(), ones.data(), buf.get(), nlig, ncol, N, 0, nrow, orientation,
                          shift);
      for (int i = 0; i < nrow; ++i)
        for (int j = 0; j < N; ++j) {
          const int src = ((j + shift) % N + N) % N;  // shift -1: sample 0 takes bin N - 1
          ASSERT_EQ(buf[i][2 * j], want[i][2 * src]) << orientation << " " << shift << " " << i;
          ASSERT_EQ(buf[i][2 * j + 1], want[i][2 * src + 1]) << orientation << " " << shift;
        }
      for (int i = 0; i < nrow + 2; ++i) EXPECT_EQ(buf[i][2 * N], 42.0f);
      EXPECT_EQ(buf[nrow][0], 42.0f);
      EXPECT_EQ(buf[nrow + 1][5], 42.0f);
    }
  }
}

// Compensation with shift 0 and ones, then selection of the whole band with
// ones: the rows that were read, zero-padded to N samples.
TEST(SubApertureSelection, WholeBandOfOnesReturnsTheRowsRead) {
  const int N = 64, nlig = 10, ncol = 50;
  const std::vector<float> img = random_image(nlig, ncol, 11);
  // The -1 in w shows that the selection fills in all N weights.
  std::vector<float> ones(N, 1.0f), w(N, -1.0f);
  for (int orientation : {0, 1}) {
    const bool columns = orientation == 1;
    const int nrow = columns ? ncol : nlig, len = columns ? nlig : ncol;
    ChannelFile f(img);
    Rows buf(nrow, 2 * N), out(nrow, 2 * N);
    // This must run first: it fills buf with the spectra that the selection weights and transforms
    // back.
    compensate_spectrum(f.get(), ones.data(), buf.get(), nlig, ncol, N, 0, nrow, orientation, 0);
    select_sub_spectrum(buf.get(), out.get(), 0, ones.data(), N, w.data(), N, nrow);
    for (int j = 0; j < N; ++j) ASSERT_EQ(w[j], 1.0f);
    for (int i = 0; i < nrow; ++i)
      for (int j = 0; j < N; ++j) {
        float re = 0, im = 0;
        if (j < len) {
          const float *s = qvl_subaperture_test::sample(img, ncol, columns ? j : i, columns ? i : j);
          re = s[0];
          im = s[1];
        }
        // The inverse transform includes the division by N, so samples return at their own scale;
        // the tolerance covers the float rounding of two transforms.
        ASSERT_NEAR(out[i][2 * j], re, 2e-6) << orientation << " " << i << " " << j;
        ASSERT_NEAR(out[i][2 * j + 1], im, 2e-6) << orientation << " " << i << " " << j;
      }
  }
}

// The weights are placed at pos in centred order and applied with their
// halves exchanged: one weight at N/2 + f keeps bin f alone.
TEST(SubApertureSelection, CentredWeightKeepsItsBin) {
  const int N = 16;
  for (int f : {0, 3, -5, -8, 7}) {
    Rows spec(1, 2 * N), out(1, 2 * N);
    // Every bin is 1 + 1i, so whichever bin is kept shows 1 in both its real and imaginary part.
    for (int j = 0; j < 2 * N; ++j) spec[0][j] = 1.0f;
    float one = 1.0f, w[N];
    // For f = -5 the weight stands at position 8 - 5 = 3 and keeps bin 11; f = -8 and f = 7 put it
    // at the first and last positions, 0 and 15.
    select_sub_spectrum(spec.get(), out.get(), N / 2 + f, &one, 1, w, N, 1);
    Fft(out[0], N, 1);  // back to the weighted spectrum
    const int bin = (f + N) % N;
    for (int j = 0; j < N; ++j) {
      const float want = j == bin ? 1.0f : 0.0f;
      EXPECT_NEAR(out[0][2 * j], want, 1e-6) << f << " " << j;
      EXPECT_NEAR(out[0][2 * j + 1], want, 1e-6) << f << " " << j;
    }
  }
}

std::string progress_line(double v) {
  char b[64];
  snprintf(b, sizeof b, "%f\r", v);
  return b;
}

// Runs the driver as a separate process so that its console output can be captured whole. With two
// OpenMP threads the lines must still come out in row order.
qvl_test::ProcessResult run_step(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {qvl_test::built_program("subaperture_driver")};
  argv.insert(argv.end(), args.begin(), args.end());
  return qvl_test::run_process(argv, {"OMP_NUM_THREADS=2"});
}

TEST(SubApertureProgress, RowsOfEachChannelAndOfTheCompensation) {
  // Fewer than 20 rows: every row, 100 (k + 1) / Nlig, whatever the channel.
  std::string ten;
  for (int k = 0; k < 10; ++k) ten += progress_line(10.0 * (k + 1));
  auto p = run_step({"spectrum", "10", "4", "16", "10", "0", "1", "10"});
  EXPECT_EQ(p.out, ten + "done\n");
  p = run_step({"spectrum", "10", "4", "16", "10", "0", "2", "10"});
  EXPECT_EQ(p.out, ten + ten + "done\n");
  p = run_step({"compensate", "10", "4", "16", "10", "1", "0", "10"});
  EXPECT_EQ(p.out, ten + "done\n");

  // 20 rows: every row, the row rule itself.
  std::string twenty;
  // The divisor is the row count less one, so the lines run from 0 to 100, whereas the shorter
  // runs above start at 10.
  for (int k = 0; k < 20; ++k) twenty += progress_line(100.0 * k / 19);
  p = run_step({"compensate", "20", "4", "32", "20", "0", "0", "20"});
  EXPECT_EQ(p.out, twenty + "done\n");
  p = run_step({"spectrum", "20", "4", "32", "20", "0", "1", "20"});
  EXPECT_EQ(p.out, twenty + "done\n");

  // 40 rows: rows 0, 2, ... 38; channel ch of Nch runs towards 100 (ch + 1) / Nch.
  std::string forty, ch0, ch1;
  for (int k = 0; k < 40; k += 2) {
    forty += progress_line(100.0 * k / 39);
    ch0 += progress_line(1.0 * (100 * k) / 39 / 2);
    // The factor 2 and the divisor 2 cancel, so the second channel starts again at 0 and ends at
    // 97.435897; it does not carry on from the 48.717949 of the first.
    ch1 += progress_line(2.0 * (100 * k) / 39 / 2);
  }
  // Literal endings pin the formulas above to known digits: the last row reported is 38, and 3800
  // / 39 = 97.435897, so 100 is not reached.
  EXPECT_EQ(forty.substr(forty.size() - 10), "97.435897\r");
  EXPECT_EQ(ch0.substr(ch0.size() - 10), "48.717949\r");
  p = run_step({"spectrum", "40", "4", "64", "40", "1", "1", "40"});
  EXPECT_EQ(p.out, forty + "done\n");
  p = run_step({"spectrum", "40", "4", "64", "40", "0", "2", "40"});
  EXPECT_EQ(p.out, ch0 + ch1 + "done\n");
  p = run_step({"compensate", "40", "4", "64", "40", "0", "0", "40"});
  EXPECT_EQ(p.out, forty + "done\n");
}

TEST(SubApertureConfig, WrittenByteForByteAndReadBack) {
  qvl_test::TempDir t;
  const std::string dir = t.path() + "/";
  write_config_sub(dir.c_str(), 30000, 1200, "monostatic", "full", 2, 5, 50.0f, 2.5f);
  // Both percentages are padded to seven characters with three decimals, hence one space before
  // 50.000 and two before 2.500.
  EXPECT_EQ(qvl_test::read_file(t.file("config.txt")),
            "Nrow\n30000\n---------\nNcol\n1200\n---------\nPolarCase\nmonostatic\n---------\n"
            "PolarType\nfull\n---------\nSub Aperture Number\n2\n---------\n"
            "Total Sub Aperture Number\n5\n---------\nResolutionFraction(pct)\n 50.000\n---------\n"
            "FrequencyOffset(pct)\n  2.500\n");
  int nlig = -1, ncol = -1;
  char polar_case[QVL_FORMAT_LEN] = "", polar_type[QVL_FORMAT_LEN] = "";
  // The reader takes its four base fields from the longer form too, so the added sub-aperture
  // entries must stay behind them.
  read_config(dir.c_str(), &nlig, &ncol, polar_case, polar_type);
  EXPECT_EQ(nlig, 30000);
  EXPECT_EQ(ncol, 1200);
  EXPECT_STREQ(polar_case, "monostatic");
  EXPECT_STREQ(polar_type, "full");

  // A shorter base form replaces it whole; wide values keep their digits.
  write_config(dir.c_str(), 1, 2, "c", "pp1");
  // The whole file is compared, so any remainder of the longer form written before would show.
  EXPECT_EQ(qvl_test::read_file(t.file("config.txt")),
            "Nrow\n1\n---------\nNcol\n2\n---------\nPolarCase\nc\n---------\nPolarType\npp1\n");
  // 123456.789 needs ten characters and is not cut to seven; -0.0004 rounds to zero but keeps its
  // sign.
  write_config_sub(dir.c_str(), 1, 2, "c", "pp1", -1, 100, 123456.789f, -0.0004f);
  EXPECT_EQ(qvl_test::read_file(t.file("config.txt")),
            "Nrow\n1\n---------\nNcol\n2\n---------\nPolarCase\nc\n---------\nPolarType\npp1\n"
            "---------\nSub Aperture Number\n-1\n---------\nTotal Sub Aperture Number\n100\n"
            "---------\nResolutionFraction(pct)\n123456.789\n---------\n"
            "FrequencyOffset(pct)\n -0.000\n");
}

}  // namespace
