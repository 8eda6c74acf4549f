// Statistics paths that end the process or print on it, run in a driver
// process: bin counts and matrix sizes refused, the incomplete gamma
// function's messages and its "Error " line, a chi-square test of 1024 bins
// that fits, one with an infinite expected count, and the math library's
// erff beside the library's own.
#include <gtest/gtest.h>

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using qvl_test::ProcessResult;

const std::string kBanner = "\n A processing error occured ! \n ";

ProcessResult stats(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {qvl_test::built_program("stats_driver")};
  argv.insert(argv.end(), args.begin(), args.end());
  return qvl_test::run_process(argv);
}

TEST(StatsProcess, BinCountsRefused) {
  const struct {
    const char *op, *nbins;
    int least;
  } cases[] = {
      {"HistogramVectorReal", "0", 1},   {"HistogramVectorRealNorm", "-3", 1},
      {"HistogramMatrixReal", "0", 1},   {"GaussHist", "1", 2},
      {"ExpHist", "1", 2},               {"RayHist", "0", 2},
      {"UnifHist", "-1", 2},             {"GaussHistNorm", "1", 2},
      {"ExpHistNorm", "1", 2},           {"RayHistNorm", "1", 2},
      {"UnifHistNorm", "1", 2},          {"chisq_testVector", "1", 2},
      {"ksks", "0", 1},                  {"ks_testVector", "0", 1},
  };
  for (const auto &c : cases) {
    ProcessResult r = stats({"bins", c.op, c.nbins});
    EXPECT_EQ(r.out, kBanner + c.op + ": the bin count must be at least " +
                         std::to_string(c.least) + " : " + c.nbins + "\n")
        << c.op;
    EXPECT_EQ(r.status, 1) << c.op;
    // The smallest count each accepts.
    r = stats({"bins", c.op, std::to_string(c.least)});
    EXPECT_EQ(r.out, "done\n") << c.op;
    EXPECT_EQ(r.status, 0) << c.op;
  }
}

TEST(StatsProcess, MatrixHistogramOfMoreValuesThanAnIntCounts) {
  ProcessResult r = stats({"matrix-size", "46341", "46341"});
  EXPECT_EQ(r.out, kBanner + "HistogramMatrixReal: more values than an int can count : 46341 x 46341\n");
  EXPECT_EQ(r.status, 1);
  r = stats({"matrix-size", "3", "4"});
  EXPECT_EQ(r.out, "counts 0 12\n");
  EXPECT_EQ(r.status, 0);
}

TEST(StatsProcess, IncompleteGammaMessages) {
  const struct {
    std::vector<std::string> args;
    std::string out;
    int status;
  } cases[] = {
      // Invalid arguments: Q prints its line and goes on, P ends the run.
      {{"gammq", "0", "1"}, "Error \n0\n", 0},
      {{"gammq", "1", "-1"}, "Error \n" + kBanner + "x less than 0 in routine gser\n", 1},
      {{"gammp", "0", "1"}, kBanner + "Invalid arguments in routine gammp\n", 1},
      {{"gammp", "1", "-0.5"}, kBanner + "Invalid arguments in routine gammp\n", 1},
      {{"gser", "2", "-1"}, kBanner + "x less than 0 in routine gser\n", 1},
      // What never settles: a = 0 in the series, NaN in the fraction.
      {{"gser", "0", "1"}, kBanner + "a too large, ITMAX too small in routine gser\n", 1},
      {{"gcf", "nan", "1"}, kBanner + "a too large, ITMAX too small in gcf\n", 1},
      {{"gammq", "1", "nan"}, kBanner + "a too large, ITMAX too small in gcf\n", 1},
      // Valid arguments print no line.
      {{"gammq", "1", "0"}, "1\n", 0},
  };
  for (const auto &c : cases) {
    ProcessResult r = stats(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1] << " " << c.args[2];
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1] << " " << c.args[2];
  }
}

// 1024 bins, chi2 = 1024 for df = 1023: Q(511.5, 512) by the series, which
// needs more than 100 terms there.
TEST(StatsProcess, ChiSquareTestOfManyBinsThatFits) {
  for (int nbins : {1024, 4000}) {
    ProcessResult r = stats({"chisq-fit", std::to_string(nbins)});
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream in(r.out);
    double df, chi2, prob;
    in >> df >> chi2 >> prob;
    EXPECT_EQ(df, nbins - 1);
    EXPECT_EQ(chi2, nbins);
    const double want = boost::math::gamma_q(df / 2, chi2 / 2);
    EXPECT_NEAR(prob, want, 1e-5 + 1e-7 * df) << nbins;
    EXPECT_GT(prob, 0.4) << nbins;
  }
}

// Read literally, a NaN statistic would reach the continued fraction and end
// the run with its message.
TEST(StatsProcess, ChiSquareWithAnInfiniteExpectedCount) {
  ProcessResult r = stats({"chisq-infinite"});
  EXPECT_EQ(r.out, "2 -1 0\n");
  EXPECT_EQ(r.status, 0);
}

// The library defines no global erff: a program that links it and the math
// library gets the math library's.
TEST(StatsProcess, MathLibraryErffStaysTheMathLibrarys) {
  ProcessResult r = qvl_test::run_process({qvl_test::built_program("stats_erff_driver")});
  ASSERT_EQ(r.status, 0);
  std::istringstream in(r.out);
  std::string object;
  float libm_value, own_value;
  in >> object >> libm_value >> own_value;
  EXPECT_NE(object.find("libm"), std::string::npos) << object;
  EXPECT_NEAR(libm_value, std::erf(0.5), 1e-7);
  EXPECT_NEAR(own_value, std::erf(0.5), 3e-7);
}

}  // namespace
