// The tool run as a real process on synthetic pairs: the command line, the
// estimated fringe (read back from the phase screen it writes), and every
// path that ends the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <cstdio>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pair.h"
#include "tests/support/process.h"

namespace {

using qvl_test::ProcessResult;
using qvl_test::TempDir;

const std::string kUsage =
    "\nkelvastor.exe\n"
    "\nParameters:\n"
    " (string)\t-ifm \tinput master file\n"
    " (string)\t-ifs \tinput slave file\n"
    " (string)\t-od  \toutput directory\n"
    " (int)   \t-nwr \tNwin Row\n"
    " (int)   \t-nwc \tNwin Col\n"
    " (int)   \t-nr  \tNumber of Row\n"
    " (int)   \t-nc  \tNumber of Col\n"
    " (string)\t-fmt \tOutput Format (cmplx / realdeg / realrad)\n"
    "\nOptional Parameters:\n"
    " (noarg) \t-help\tdisplays this message\n";

const std::string kBanner = "\n A processing error occured ! \n ";

std::string fatal(const std::string &message, const std::string &detail) {
  return kBanner + message + detail + "\n";
}

ProcessResult run_tool(std::vector<std::string> args, const std::string &threads = "4") {
  args.insert(args.begin(), qvl_test::built_program("kelvastor"));
  return qvl_test::run_process(args, {"OMP_NUM_THREADS=" + threads});
}

struct ToolArgs {
  std::string master, slave, dir;
  int nwr, nwc, nr, nc;
  std::string fmt;
  std::vector<std::string> args() const {
    return {"-ifm", master, "-ifs", slave, "-od", dir, "-nwr", std::to_string(nwr),
            "-nwc", std::to_string(nwc), "-nr", std::to_string(nr), "-nc", std::to_string(nc),
            "-fmt", fmt};
  }
};

// Everything a successful run prints is progress: values with "%f\r".
bool only_progress(const std::string &out) {
  size_t i = 0;
  while (i < out.size()) {
    size_t cr = out.find('\r', i);
    if (cr == std::string::npos) return false;
    std::string v = out.substr(i, cr - i);
    char *end = nullptr;
    std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0' || v.find('.') == std::string::npos) return false;
    i = cr + 1;
  }
  return true;
}

// ---- Command line ------------------------------------------------------

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    qvl_test::write_fringe_pair(tmp.file("m.bin"), tmp.file("s.bin"), 16, 16, 0.0, 0.0);
    base = {tmp.file("m.bin"), tmp.file("s.bin"), tmp.path(), 4, 4, 16, 16, "cmplx"};
  }
  bool output_exists() const { return access(tmp.file("flat_earth_fft.bin").c_str(), F_OK) == 0; }
  TempDir tmp;
  ToolArgs base;
};

TEST_F(CommandLine, HelpAnywherePrintsUsageAndWritesNothing) {
  std::vector<std::vector<std::string>> cases = {{"-help"}, {"-nwr", "3", "-help"}};
  auto all = base.args();
  all.insert(all.begin() + 6, "-help");
  cases.push_back(all);
  for (const auto &args : cases) {
    ProcessResult r = run_tool(args);
    EXPECT_EQ(r.out, "\n Usage:\n" + kUsage + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(output_exists());
}

TEST_F(CommandLine, ArgumentCountRule) {
  auto args = base.args();  // 16 arguments: runs
  ProcessResult ok = run_tool(args);
  EXPECT_EQ(ok.status, 1);
  EXPECT_TRUE(only_progress(ok.out)) << ok.out;
  EXPECT_TRUE(output_exists());

  args.pop_back();  // 15
  ProcessResult r = run_tool(args);
  EXPECT_EQ(r.out, fatal("Not enough input arguments\n Usage:\n", kUsage));
  EXPECT_EQ(r.status, 1);
}

TEST_F(CommandLine, OptionErrorsNameTheOption) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string line;
  };
  auto with = [&](const std::string &key, const std::string &value) {
    auto a = base.args();
    for (size_t i = 0; i + 1 < a.size(); ++i)
      if (a[i] == key) a[i + 1] = value;
    return a;
  };
  auto without = [&](const std::string &key) {
    auto a = base.args();
    for (size_t i = 0; i + 1 < a.size(); ++i)
      if (a[i] == key) {
        a[i] = "-x" + key;  // keeps the count at 16
      }
    return a;
  };
  auto last = base.args();  // "-fmt" moved to the end, its value gone
  last.erase(last.end() - 2, last.end());
  last.insert(last.begin(), "x");
  last.push_back("-fmt");

  const std::vector<Case> cases = {
      {"missing option", without("-nc"), "\n The required argument -nc could not be found\n"},
      {"missing value", last, "\n A parameter is needed for the -fmt option\n"},
      {"value looks like a keyword", with("-ifm", "-a.bin"),
       "\n A parameter is needed for the -ifm option\n"},
      {"minus alone", with("-nwc", "-"), "\n A parameter is needed for the -nwc option\n"},
      {"out of int range", with("-nr", "4294967297"),
       "\n The value of the -nr option is out of range\n"},
      {"not a number", with("-nwr", "abc"),
       "\n The value of the -nwr option must be a positive number\n"},
      {"zero window", with("-nwc", "0"), "\n The value of the -nwc option must be a positive number\n"},
      {"negative image", with("-nr", "-16"), "\n The value of the -nr option must be a positive number\n"},
      {"window taller than image", with("-nwr", "17"),
       "\n The window of the -nwr option does not fit the image rows\n"},
      {"window wider than image", with("-nwc", "17"),
       "\n The window of the -nwc option does not fit the image columns\n"},
      {"rows overflow 2*Nlig", with("-nr", "1073741824"), "\n The value of the -nr option is too large\n"},
      {"format too long", with("-fmt", "realradrealradrad"),
       "\n The value of the -fmt option is too long (at most 15 characters)\n"},
      {"directory too long", with("-od", std::string(8173, 'd')),
       "\n The value of the -od option is too long (at most 8172 characters)\n"},
      {"path too long", with("-ifs", std::string(8192, 'p')),
       "\n The value of the -ifs option is too long (at most 8191 characters)\n"},
      {"master path too long", with("-ifm", std::string(9000, 'p')),
       "\n The value of the -ifm option is too long (at most 8191 characters)\n"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(c.args.size(), 16u) << c.name;
    ProcessResult r = run_tool(c.args);
    EXPECT_EQ(r.out, c.line + fatal("Usage:\n", kUsage)) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
  }
  EXPECT_FALSE(output_exists());
}

TEST_F(CommandLine, OversizedGridRefusedBeforeAnyFileIsOpened) {
  // A grid axis of 2^30 cells would need rows of 2^31 floats. Windows of
  // 2^27 (whose grid formula lands on 2^30) and 2^28 + 1 (2^31) are refused
  // before the absent master file would be opened.
  for (int nwr : {1 << 27, (1 << 28) + 1}) {
    ToolArgs r = base;
    r.master = tmp.file("none.bin");
    r.nr = 1 << 29;
    r.nwr = nwr;
    ProcessResult refused = run_tool(r.args());
    EXPECT_EQ(refused.out, "\n The value of the -nwr option is too large\n" + fatal("Usage:\n", kUsage))
        << nwr;
    EXPECT_EQ(refused.status, 1);
  }
}

TEST_F(CommandLine, MissingFiles) {
  ToolArgs r = base;
  r.master = tmp.file("absent master.bin");
  ProcessResult no_master = run_tool(r.args());
  EXPECT_EQ(no_master.out, fatal("Could not open input file : ", r.master));
  EXPECT_EQ(no_master.status, 1);

  r = base;
  r.slave = tmp.file("absent.bin");
  ProcessResult no_slave = run_tool(r.args());
  EXPECT_EQ(no_slave.out, fatal("Could not open input file : ", r.slave));
  EXPECT_EQ(no_slave.status, 1);

  // An output directory that does not exist is found only when the screen
  // is to be written, after both inputs were read.
  r = base;
  r.dir = tmp.file("nodir") + "\\";
  ProcessResult no_dir = run_tool(r.args());
  const std::string out_path = tmp.file("nodir") + "//flat_earth_fft.bin";
  EXPECT_NE(no_dir.out.find("\r"), std::string::npos);  // read progress came first
  EXPECT_EQ(no_dir.out.substr(no_dir.out.rfind('\r') + 1), fatal("Could not open input file : ", out_path));
  EXPECT_EQ(no_dir.status, 1);
}

TEST_F(CommandLine, ShortInputAndFailedWriteEndTheRun) {
  // 16 rows, window 4: rows 0..9 are read; the slave ends inside row 9.
  qvl_test::write_fringe_pair(tmp.file("m2.bin"), tmp.file("s2.bin"), 16, 16, 0.0, 0.0);
  std::string bytes = qvl_test::read_file(tmp.file("s2.bin"));
  qvl_test::write_file(tmp.file("s2.bin"), bytes.substr(0, 9 * 16 * 8 + 20));
  ToolArgs r = base;
  r.master = tmp.file("m2.bin");
  r.slave = tmp.file("s2.bin");  // window rows 6..9: row 9 is cut short
  ProcessResult short_read = run_tool(r.args());
  EXPECT_EQ(short_read.out.substr(short_read.out.rfind('\r') + 1),
            fatal("Input file ends before the rows to read : ", r.slave));
  EXPECT_EQ(short_read.status, 1);

  // A disk that is full: the output file is a link to /dev/full. A small
  // screen fails when the file is closed, a large one at a write.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
  qvl_test::write_fringe_pair(tmp.file("m3.bin"), tmp.file("s3.bin"), 64, 256, 0.0, 0.0);
  for (int rows : {16, 64}) {
    TempDir out;
    ASSERT_EQ(symlink("/dev/full", out.file("flat_earth_fft.bin").c_str()), 0);
    r = base;
    if (rows == 64) r = {tmp.file("m3.bin"), tmp.file("s3.bin"), "", 4, 4, 64, 256, "cmplx"};
    r.dir = out.path();
    ProcessResult full = run_tool(r.args());
    EXPECT_EQ(full.out.substr(full.out.rfind('\r') + 1),
              fatal("Could not write output file : ", out.path() + "/flat_earth_fft.bin"))
        << rows;
    EXPECT_EQ(full.status, 1);
  }
}

// ---- Memory --------------------------------------------------------------

// MemAvailable of /proc/meminfo in MiB; 0 when it cannot be read.
long long available_mib() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  long long kib = 0;
  while (in >> key) {
    if (key == "MemAvailable:") {
      in >> kib;
      return kib / 1024;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

TEST_F(CommandLine, WindowThatMemoryCannotHoldIsRefusedBeforeAnythingIsAllocated) {
  if (available_mib() == 0) GTEST_SKIP() << "the platform reports no available memory";
  // A grid of 2^29 x 2^22 cells (16 PiB), and the grid of 2^29 rows of 4
  // cells (each row its own block, over 24 GiB) where the machine cannot
  // hold it. The absent master is never opened.
  std::vector<ToolArgs> cases;
  ToolArgs huge = base;
  huge.master = tmp.file("none.bin");
  huge.nr = huge.nwr = 134217727;
  huge.nc = huge.nwc = 1 << 20;
  cases.push_back(huge);
  if (available_mib() < 24 * 1024) {
    ToolArgs tall = huge;
    tall.nc = tall.nwc = 1;
    cases.push_back(tall);
  }
  const std::regex line(
      "\n The value of the -nwr option needs ([0-9]+) MB of memory, more than the ([0-9]+) MB available\n");
  for (const ToolArgs &c : cases) {
    ProcessResult r = run_tool(c.args());
    std::smatch m;
    const std::string usage = fatal("Usage:\n", kUsage);
    ASSERT_GT(r.out.size(), usage.size()) << r.out;
    const std::string head = r.out.substr(0, r.out.size() - usage.size());
    ASSERT_TRUE(std::regex_match(head, m, line)) << r.out;
    EXPECT_EQ(r.out.substr(head.size()), usage);
    EXPECT_GT(std::stoll(m[1]), std::stoll(m[2]));
    EXPECT_GE(std::stoll(m[1]), c.nwc == 1 ? 24 * 1024 : 1ll << 30) << c.nwc;
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(output_exists());
}

TEST(Memory, LargeOrdinaryWindowStillRuns) {
  // 8192 x 8192 image, 2048 x 2048 window: a grid of 8192 x 8192 cells
  // (512 MiB). The inputs are sparse files of zeros and the screen goes to
  // /dev/null.
  if (access("/dev/null", W_OK) != 0) GTEST_SKIP() << "/dev/null is not available";
  if (available_mib() != 0 && available_mib() < 2048) GTEST_SKIP() << "less than 2 GiB available";
  TempDir tmp, out;
  const off_t bytes = 8192LL * 8192 * 8;
  for (const char *name : {"m.bin", "s.bin"}) {
    std::FILE *f = std::fopen(tmp.file(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), bytes), 0);
    std::fclose(f);
  }
  ASSERT_EQ(symlink("/dev/null", out.file("flat_earth_fft.bin").c_str()), 0);
  ToolArgs run{tmp.file("m.bin"), tmp.file("s.bin"), out.path(), 2048, 2048, 8192, 8192, "cmplx"};
  ProcessResult r = run_tool(run.args());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(only_progress(r.out)) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
}

// ---- Estimated fringe --------------------------------------------------

// Reads the screen back as complex samples (phases turned back into unit
// samples for the real formats).
std::vector<std::complex<double>> read_screen(const std::string &path, const std::string &fmt, int nr,
                                              int nc) {
  std::vector<float> v = qvl_test::read_values<float>(path);
  std::vector<std::complex<double>> z;
  if (fmt == "cmplx") {
    EXPECT_EQ(v.size(), 2u * nr * nc);
    for (size_t i = 0; i + 1 < v.size(); i += 2) z.emplace_back(v[i], v[i + 1]);
  } else {
    EXPECT_EQ(v.size(), 1u * nr * nc);
    const double scale = fmt == "realdeg" ? M_PI / 180.0 : 1.0;
    for (float p : v) {
      EXPECT_LE(std::fabs(p * scale), M_PI * (1 + 1e-6));
      z.push_back(std::polar(1.0, p * scale));
    }
  }
  return z;
}

// Largest distance between the screen and exp(i*2*pi*(fr*r + fc*c)).
double screen_error(const std::vector<std::complex<double>> &z, int nr, int nc, double fr, double fc) {
  double worst = 0;
  for (int r = 0; r < nr; ++r)
    for (int c = 0; c < nc; ++c) {
      std::complex<double> e = std::polar(1.0, 2 * M_PI * (fr * r + fc * c));
      worst = std::max(worst, std::abs(z[(size_t)r * nc + c] - e));
    }
  return worst;
}

struct FringeCase {
  const char *name;
  int nr, nc, nwr, nwc;  // grid nfft = 2^ceil(log2(4*nw))
  double fr, fc;         // fringe of the pair, cycles per sample
  double want_fr, want_fc;
};

void PrintTo(const FringeCase &c, std::ostream *os) { *os << c.name; }

class Fringe : public ::testing::TestWithParam<FringeCase> {};

TEST_P(Fringe, EstimatedAndWrittenInEveryFormatForAnyThreadCount) {
  const FringeCase &k = GetParam();
  TempDir tmp;
  qvl_test::write_fringe_pair(tmp.file("m.bin"), tmp.file("s.bin"), k.nr, k.nc, k.fr, k.fc, 7);
  for (const std::string fmt : {"cmplx", "realdeg", "realrad", "Cmplx"}) {
    std::string first;
    for (const std::string threads : {"1", "8"}) {
      TempDir out;
      ToolArgs run{tmp.file("m.bin"), tmp.file("s.bin"), out.path(), k.nwr, k.nwc, k.nr, k.nc, fmt};
      ProcessResult r = run_tool(run.args(), threads);
      ASSERT_EQ(r.status, 1);
      ASSERT_TRUE(only_progress(r.out)) << r.out;
      const std::string bytes = qvl_test::read_file(out.file("flat_earth_fft.bin"));
      if (first.empty()) {
        first = bytes;
        const std::string shown = fmt == "cmplx" ? "cmplx" : (fmt == "realdeg" ? "realdeg" : "realrad");
        auto z = read_screen(out.file("flat_earth_fft.bin"), shown, k.nr, k.nc);
        EXPECT_LT(screen_error(z, k.nr, k.nc, k.want_fr, k.want_fc), 2e-3) << k.name << " " << fmt;
        // The first sample is exactly (1, 0), or the phase 0.
        std::vector<float> v = qvl_test::read_values<float>(out.file("flat_earth_fft.bin"));
        EXPECT_EQ(v[0], fmt == "cmplx" ? 1.0f : 0.0f);
        if (fmt == "cmplx") {
          EXPECT_EQ(v[1], 0.0f);
        }
      } else {
        EXPECT_EQ(bytes, first) << k.name << " " << fmt << ": differs between 1 and 8 threads";
      }
    }
  }
}

// Image 40 x 48, window 8 x 12: grid 32 rows x 64 columns.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Fringe,
    ::testing::Values(
        FringeCase{"positive both", 40, 48, 8, 12, 3.0 / 32, 5.0 / 64, 3.0 / 32, 5.0 / 64},
        FringeCase{"negative rows", 40, 48, 8, 12, -3.0 / 32, 5.0 / 64, -3.0 / 32, 5.0 / 64},
        FringeCase{"negative columns", 40, 48, 8, 12, 7.0 / 32, -9.0 / 64, 7.0 / 32, -9.0 / 64},
        FringeCase{"half the grid", 40, 48, 8, 12, 0.5, -0.5, 0.5, 0.5},
        FringeCase{"odd remainders", 41, 49, 8, 12, -1.0 / 32, 2.0 / 64, -1.0 / 32, 2.0 / 64},
        FringeCase{"window 1 x 1, grid 4 x 4", 5, 5, 1, 1, 0.25, 0.0, -0.25, -0.25}),
    [](const auto &info) {
      std::string s = info.param.name;
      for (char &ch : s)
        if (!isalnum((unsigned char)ch)) ch = '_';
      return s;
    });

// Writes an interferogram given directly: slave all ones, master = the
// wanted product.
void write_product(const TempDir &tmp, int nr, int nc,
                   const std::function<std::complex<float>(int, int)> &value) {
  std::vector<float> m, s;
  for (int r = 0; r < nr; ++r)
    for (int c = 0; c < nc; ++c) {
      std::complex<float> v = value(r, c);
      m.push_back(v.real());
      m.push_back(v.imag());
      s.push_back(1.0f);
      s.push_back(0.0f);
    }
  qvl_test::write_values(tmp.file("m.bin"), m);
  qvl_test::write_values(tmp.file("s.bin"), s);
}

std::vector<float> run_product(const TempDir &tmp, int nr, int nc, int nwr, int nwc) {
  TempDir out;
  ToolArgs run{tmp.file("m.bin"), tmp.file("s.bin"), out.path(), nwr, nwc, nr, nc, "cmplx"};
  ProcessResult r = run_tool(run.args());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(only_progress(r.out)) << r.out;
  return qvl_test::read_values<float>(out.file("flat_earth_fft.bin"));
}

// Frequencies read off the screen: phase step along row 0 and column 0.
std::pair<double, double> screen_frequencies(const std::vector<float> &v, int nc) {
  auto at = [&](size_t i) { return std::complex<double>(v[2 * i], v[2 * i + 1]); };
  double fc = std::arg(at(1) / at(0)) / (2 * M_PI);
  double fr = std::arg(at(nc) / at(0)) / (2 * M_PI);
  return {fr, fc};
}

TEST(FringePeak, AllEqualPowerPutsThePeakAtTheLastCell) {
  TempDir tmp;
  write_product(tmp, 12, 10, [](int, int) { return std::complex<float>(0, 0); });
  // Window 3 x 5: grid 16 rows x 32 columns.
  auto v = run_product(tmp, 12, 10, 3, 5);
  auto [fr, fc] = screen_frequencies(v, 10);
  EXPECT_NEAR(fr, -1.0 / 16, 1e-6);
  EXPECT_NEAR(fc, -1.0 / 32, 1e-6);
}

TEST(FringePeak, NaNInTheWindowNeverWins) {
  TempDir tmp;
  // NaN spreads over the whole spectrum: no cell wins, the peak stays at
  // (0, 0) and the screen is flat.
  write_product(tmp, 8, 8, [](int r, int c) {
    if (r == 4 && c == 4) return std::complex<float>(NAN, 0);
    return std::polar(1.0f, (float)(2 * M_PI * 0.25 * c));
  });
  auto v = run_product(tmp, 8, 8, 4, 4);
  for (size_t i = 0; i < v.size(); i += 2) {
    ASSERT_EQ(v[i], 1.0f) << i;
    ASSERT_EQ(v[i + 1], 0.0f) << i;
  }
}

TEST(FringePeak, WindowSitsNearerTheStartOnAnOddRemainder) {
  // 10 rows, window 3: (10 - 3) / 2 = 3, so rows 3..5. Each of rows 2, 3 and
  // 6 carries its own fringe along the columns (others are zero); the peak
  // column tells which rows the window took. Row 2 and row 6 are stronger,
  // so a window starting one row earlier or later would pick them.
  TempDir tmp;
  const int nc = 16;  // window of 16 columns: grid of 64 columns
  write_product(tmp, 10, nc, [](int r, int c) {
    double f = r == 2 ? 9.0 / 64 : r == 3 ? 5.0 / 64 : r == 6 ? 13.0 / 64 : 0.0;
    float a = r == 3 ? 1.0f : (r == 2 || r == 6) ? 4.0f : 0.0f;
    return std::polar(a, (float)(2 * M_PI * f * c));
  });
  auto v = run_product(tmp, 10, nc, 3, nc);
  auto [fr, fc] = screen_frequencies(v, nc);
  EXPECT_NEAR(fc, 5.0 / 64, 1e-5);
  // One non-zero row: every grid row has the same power, the last one wins.
  EXPECT_NEAR(fr, -1.0 / 16, 1e-5);

  // The same along the columns: 11 columns, window 4: columns 3..6.
  write_product(tmp, 8, 11, [](int r, int c) {
    double f = c == 2 ? 3.0 / 32 : c == 3 ? 6.0 / 32 : c == 7 ? 10.0 / 32 : 0.0;
    float a = c == 3 ? 1.0f : (c == 2 || c == 7) ? 4.0f : 0.0f;
    return std::polar(a, (float)(2 * M_PI * f * r));
  });
  v = run_product(tmp, 8, 11, 8, 4);
  std::tie(fr, fc) = screen_frequencies(v, 11);
  EXPECT_NEAR(fr, 6.0 / 32, 1e-5);
  EXPECT_NEAR(fc, -1.0 / 16, 1e-5);
}

TEST(FringePeak, OutputDirectoryWithTrailingSeparator) {
  TempDir tmp;
  qvl_test::write_fringe_pair(tmp.file("m.bin"), tmp.file("s.bin"), 8, 8, 0.0, 0.0);
  for (const char *sep : {"\\", "/"}) {
    std::remove(tmp.file("flat_earth_fft.bin").c_str());
    ToolArgs run{tmp.file("m.bin"), tmp.file("s.bin"), tmp.path() + sep, 2, 2, 8, 8, "realrad"};
    ProcessResult r = run_tool(run.args());
    EXPECT_EQ(r.status, 1);
    struct stat st;
    ASSERT_EQ(stat((tmp.path() + "//flat_earth_fft.bin").c_str(), &st), 0) << sep;
    EXPECT_EQ(st.st_size, 4 * 8 * 8);
  }
}

}  // namespace
