// Runs one statistics operation whose outcome may end the process, for the
// tests that watch a real process's output and exit status.
//   stats_driver bins OP NBINS         (OP on small arrays with NBINS bins)
//   stats_driver matrix-size ROWS COLS (HistogramMatrixReal of ROWS x COLS)
//   stats_driver gammp|gammq|gser|gcf A X
//   stats_driver chisq-fit NBINS        (a uniform sample that fits)
//   stats_driver chisq-infinite         (an infinite expected count)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>

#include <string>
#include <vector>

#include "QuorvelinLib/numerics/statistics.h"

namespace {

int bins(const std::string &op, int nbins) {
  // Large enough for any bin count the operations accept here.
  const int room = nbins > 4 ? nbins : 4;
  std::vector<float> x = {0.1f, 0.5f, 0.7f, 0.2f}, centres(room, 0.25f), out(room, 0.0f);
  centres[1] = 0.75f;
  float *row = x.data();
  float a = 0, b = 0, c = 0;
  if (op == "HistogramVectorReal") HistogramVectorReal(x.data(), 4, 0, 1, nbins, centres.data(), out.data());
  if (op == "HistogramVectorRealNorm")
    HistogramVectorRealNorm(x.data(), 4, 0, 1, nbins, centres.data(), out.data());
  if (op == "HistogramMatrixReal") HistogramMatrixReal(&row, 1, 4, 0, 1, nbins, centres.data(), out.data());
  if (op == "GaussHist") GaussHist(0.5f, 0.1f, 4, nbins, centres.data(), out.data());
  if (op == "ExpHist") ExpHist(0.5f, 4, nbins, centres.data(), out.data());
  if (op == "RayHist") RayHist(0.5f, 4, nbins, centres.data(), out.data());
  if (op == "UnifHist") UnifHist(0, 1, 4, nbins, centres.data(), out.data());
  if (op == "GaussHistNorm") GaussHistNorm(0.5f, 0.1f, 4, nbins, centres.data(), out.data());
  if (op == "ExpHistNorm") ExpHistNorm(0.5f, 4, nbins, centres.data(), out.data());
  if (op == "RayHistNorm") RayHistNorm(0.5f, 4, nbins, centres.data(), out.data());
  if (op == "UnifHistNorm") UnifHistNorm(0, 1, 4, nbins, centres.data(), out.data());
  if (op == "chisq_testVector") chisq_testVector(x.data(), 4, 0, 1, nbins, 3, &a, &b, &c);
  if (op == "ksks") ksks(x.data(), centres.data(), (unsigned int)nbins, UnifCDF, &a, &b);
  if (op == "ks_testVector") ks_testVector(x.data(), 4, 0, 1, nbins, 3, &a, &b);
  printf("done\n");
  return 0;
}

// The rows share one buffer: a refusal reads none of them.
int matrix_size(int rows, int cols) {
  std::vector<float> row(cols > 0 ? cols : 1, 0.5f);
  std::vector<float *> m(rows > 0 ? rows : 1, row.data());
  float centres[2], counts[2];
  HistogramMatrixReal(m.data(), rows, cols, 0, 1, 2, centres, counts);
  printf("counts %.9g %.9g\n", counts[0], counts[1]);
  return 0;
}

int gamma(const std::string &op, float a, float x) {
  float g = 0, gln = 0;
  if (op == "gammp") g = gammp(a, x);
  if (op == "gammq") g = gammq(a, x);
  if (op == "gser") gser(&g, a, x, &gln);
  if (op == "gcf") gcf(&g, a, x, &gln);
  printf("%.9g\n", g);
  return 0;
}

// nbins bins of width 1 over [0, nbins), 100 values expected in each, 90 and
// 110 in turn at the bin centres: chi2 = nbins, df = nbins - 1.
int chisq_fit(int nbins) {
  std::vector<float> x;
  for (int k = 0; k < nbins; ++k)
    for (int i = 0; i < (k % 2 ? 110 : 90); ++i) x.push_back((float)k + 0.5f);
  float df, chi2, prob;
  chisq_testVector(x.data(), (int)x.size(), 0, (float)nbins, nbins, 3, &df, &chi2, &prob);
  printf("%.9g %.9g %.9g\n", df, chi2, prob);
  return 0;
}

// (1 - inf)^2 / inf is NaN: reported as a statistic that is not finite.
int chisq_infinite() {
  float observed[3] = {1, 2, 3}, expected[3] = {1, INFINITY, 3};
  float df, chi2, prob;
  chisq(observed, expected, 3, 1, &df, &chi2, &prob);
  printf("%.9g %.9g %.9g\n", df, chi2, prob);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const std::string step = argv[1];
  if (step == "bins" && argc == 4) return bins(argv[2], atoi(argv[3]));
  if (step == "matrix-size" && argc == 4) return matrix_size(atoi(argv[2]), atoi(argv[3]));
  if ((step == "gammp" || step == "gammq" || step == "gser" || step == "gcf") && argc == 4)
    return gamma(step, strtof(argv[2], nullptr), strtof(argv[3], nullptr));
  if (step == "chisq-fit" && argc == 3) return chisq_fit(atoi(argv[2]));
  if (step == "chisq-infinite" && argc == 2) return chisq_infinite();
  return 2;
}
