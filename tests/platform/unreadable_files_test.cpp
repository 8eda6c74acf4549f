// Files that open but cannot be read, given to every reader of files from
// outside: a directory where the file is expected (fopen takes one on POSIX
// and every read of it then fails), and a file whose first read fails (a
// link to /proc/self/mem: page 0 of the reading process is never mapped).
// Each reader runs in a real process, a subsystem's driver or the tool, and
// must print the fatal banner naming the file, end with status 1 and leave
// what it wrote before the read as a file that cannot be opened leaves it.
// Beside them, files that only end early, which are no read error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pair.h"
#include "tests/support/process.h"

namespace {

using qvl_test::TempDir;

const std::string kBanner = "\n A processing error occured ! \n ";

// A reader of outside files and the process that runs it: args[0] is a
// program built beside the tests, and "@" in an argument stands for the
// run's directory.
struct Reader {
  const char *name;
  std::vector<std::string> args;
  std::string file;  // where the reader expects its file, in the run's directory
  std::string not_opened, not_read;
  std::vector<std::string> written;  // files it writes before it reads
  bool reads = true;  // false: the call reads no row, only a directory is refused
};

const char *const kConfigOpen = "Could not open configuration file : ";
const char *const kConfigRead = "Could not read configuration file : ";
const char *const kBitmapOpen = "Could not open the bitmap file ";
const char *const kBitmapRead = "Could not read the bitmap file ";
const char *const kInputOpen = "Could not open input file : ";
const char *const kInputRead = "Could not read input file : ";

const std::vector<std::string> kTool = {"kelvastor", "-ifm", "@/m.bin", "-ifs", "@/s.bin",
                                        "-od",       "@",    "-nwr",    "4",    "-nwc",
                                        "4",         "-nr",  "16",      "-nc",  "16",
                                        "-fmt",      "cmplx"};

std::vector<std::string> image(const char *writer, const char *file) {
  return {"imageout_driver", writer, std::string("@/") + file, "@/map.txt"};
}

std::vector<std::string> whole(const char *kind, const char *file, const char *rows = "2") {
  return {"blockio_driver", "whole", kind, file, rows, "4", "3", "3"};
}

const Reader kReaders[] = {
    {"read_config", {"vocab_driver", "read_config", "@/"}, "config.txt", kConfigOpen, kConfigRead,
     {}},
    {"bmp_8bit", image("bmp_8bit", "pic.bmp"), "map.txt", kBitmapOpen, kBitmapRead,
     {"pic.bmp", "pic.bmp.hdr"}},
    {"bmp_8bit_char", image("bmp_8bit_char", "pic.bmp"), "map.txt", kBitmapOpen, kBitmapRead,
     {"pic.bmp", "pic.bmp.hdr"}},
    {"write_header_bmp_8bit",
     {"imageout_driver", "header", "bmp8map", "@/h.bmp", "2", "3", "@/map.txt"}, "map.txt",
     kBitmapOpen, kBitmapRead, {"h.bmp"}},
    {"write_header_bmp_8bit_mask",
     {"imageout_driver", "header", "bmp8mask", "@/h.bmp", "2", "3", "@/map.txt", "white"},
     "map.txt", kBitmapOpen, kBitmapRead, {"h.bmp"}},
    {"bmp_training_set", image("bmp_training_set", "pic"), "map.txt", kBitmapOpen, kBitmapRead,
     {"pic.bmp", "pic.bmp.hdr"}},
    {"bmp_wishart", image("bmp_wishart", "pic"), "map.txt", kBitmapOpen, kBitmapRead,
     {"pic.bmp", "pic.bmp.hdr"}},
    {"bmp_h_alpha", image("bmp_h_alpha", "pic"), "map.txt", "Could not open the file ",
     "Could not read the file ", {"pic.bmp", "pic.bmp.hdr"}},
    {"read_matrix_float", whole("f", "@/e.bin"), "e.bin", kInputOpen, kInputRead, {}},
    {"read_matrix_cmplx", whole("c", "@/e.bin"), "e.bin", kInputOpen, kInputRead, {}},
    {"read_matrix_int", whole("i", "@/e.bin"), "e.bin", kInputOpen, kInputRead, {}},
    // A directory is refused before any row is read.
    {"read_matrix_float of no rows", whole("f", "@/e.bin", "0"), "e.bin", kInputOpen, kInputRead,
     {}, false},
    // Plane 0 is read, plane 1 is the file that fails.
    {"read_matrix3d_float", whole("3f", "@/plane0.bin,@/e.bin"), "e.bin", kInputOpen, kInputRead,
     {}},
    {"read_matrix3d_cmplx", whole("3c", "@/plane0.bin,@/e.bin"), "e.bin", kInputOpen, kInputRead,
     {}},
    {"kelvastor -ifm", kTool, "m.bin", kInputOpen, kInputRead, {}},
    {"kelvastor -ifs", kTool, "s.bin", kInputOpen, kInputRead, {}},
};

enum class Put { kNothing, kDirectory, kFailingRead };

const char *put_name(Put p) {
  return p == Put::kNothing ? "nothing" : p == Put::kDirectory ? "a directory" : "a failing read";
}

struct Outcome {
  int status;
  std::string path;    // where the reader's file was
  std::string fatal;   // standard output after any progress lines
  std::vector<std::string> written;
};

// Runs reader r in a fresh directory that holds a master and a slave image,
// a two-plane element file's first plane, and `put` where r's file goes.
Outcome run(const Reader &r, Put put) {
  TempDir d;
  qvl_test::write_fringe_pair(d.file("m.bin"), d.file("s.bin"), 16, 16, 0.0, 0.0);
  qvl_test::write_values(d.file("plane0.bin"), std::vector<float>(2 * 4 * 2, 1.0f));
  const std::string path = d.file(r.file);
  unlink(path.c_str());
  if (put == Put::kDirectory) {
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
  } else if (put == Put::kFailingRead) {
    EXPECT_EQ(symlink("/proc/self/mem", path.c_str()), 0);
  }

  std::vector<std::string> argv = {qvl_test::built_program(r.args[0])};
  for (size_t i = 1; i < r.args.size(); ++i) {
    std::string a = r.args[i];
    for (size_t at; (at = a.find('@')) != std::string::npos;) a.replace(at, 1, d.path());
    argv.push_back(a);
  }
  const qvl_test::ProcessResult p = qvl_test::run_process(argv, {"OMP_NUM_THREADS=2"});
  Outcome o{p.status, path, p.out.substr(p.out.rfind('\r') + 1), {}};
  for (const std::string &w : r.written) {
    const std::string f = d.file(w);
    o.written.push_back(access(f.c_str(), F_OK) == 0 ? qvl_test::read_file(f) : "(absent)");
  }
  return o;
}

TEST(UnreadableFiles, EveryReaderRefusesAFileThatOpensButCannotBeReadNamingIt) {
  const bool failing_read = qvl_test::failing_read_available();
  if (!failing_read) std::cout << "/proc/self/mem does not fail its reads here: only directories\n";
  for (const Reader &r : kReaders) {
    // What a file that cannot be opened leaves is the reference.
    const Outcome absent = run(r, Put::kNothing);
    EXPECT_EQ(absent.status, 1) << r.name;
    EXPECT_EQ(absent.fatal, kBanner + r.not_opened + absent.path + "\n") << r.name;
    for (const std::string &w : absent.written) EXPECT_NE(w, "(absent)") << r.name;
    for (Put put : {Put::kDirectory, Put::kFailingRead}) {
      if (put == Put::kFailingRead && (!failing_read || !r.reads)) continue;
      const Outcome o = run(r, put);
      EXPECT_EQ(o.status, 1) << r.name << " given " << put_name(put);
      EXPECT_EQ(o.fatal, kBanner + r.not_read + o.path + "\n")
          << r.name << " given " << put_name(put);
      for (size_t i = 0; i < r.written.size(); ++i)
        EXPECT_TRUE(o.written[i] == absent.written[i])
            << r.name << " given " << put_name(put) << ": " << r.written[i] << " holds "
            << o.written[i].size() << " bytes, " << absent.written[i].size()
            << " when the file is absent";
    }
  }
}

// A config.txt that ends early leaves the outputs its reads do not reach as
// they were (the driver sets them to -1 -1 unset unset first).
TEST(UnreadableFiles, AShortConfigurationIsReadAsFarAsItGoes) {
  const std::pair<const char *, const char *> cases[] = {
      {"", "-1 -1 unset unset\n"},
      {"Nrow\n10\n---------\n", "10 -1 unset unset\n"},
      {"Nrow\n10\n---------\nNcol\n20\n---------\nPolarCase\nmono\n", "10 20 mono unset\n"},
  };
  for (const auto &[text, printed] : cases) {
    TempDir d;
    qvl_test::write_file(d.file("config.txt"), text);
    const auto p = qvl_test::run_process(
        {qvl_test::built_program("vocab_driver"), "read_config", d.path() + "/"});
    EXPECT_EQ(p.status, 0) << text;
    EXPECT_EQ(p.out, printed) << text;
  }
}

// A colour map that ends early defines what it holds; the other entries of
// the palette are 0.
TEST(UnreadableFiles, AShortColourMapDefinesWhatItHolds) {
  struct Case {
    const char *text;
    std::vector<std::array<int, 3>> entries;  // red, green, blue
  };
  const Case cases[] = {
      {"", {}},
      {"colour map", {}},
      {"colour map 3\n1 2 3\n4 5", {{1, 2, 3}, {4, 5, 0}}},
  };
  for (const Case &c : cases) {
    std::string palette(1024, '\0');
    for (size_t k = 0; k < c.entries.size(); ++k)
      for (int b = 0; b < 3; ++b) palette[4 * k + b] = (char)c.entries[k][2 - b];
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"bmp_8bit", "pic.bmp"},
          std::vector<std::string>{"header", "bmp8map", "pic.bmp", "2", "3"}}) {
      TempDir d;
      qvl_test::write_file(d.file("map.txt"), c.text);
      std::vector<std::string> argv = {qvl_test::built_program("imageout_driver")};
      for (const std::string &a : args) argv.push_back(a == "pic.bmp" ? d.file(a) : a);
      argv.push_back(d.file("map.txt"));
      const auto p = qvl_test::run_process(argv);
      EXPECT_EQ(p.status, 0) << args[0] << " " << c.text;
      EXPECT_EQ(p.out, "ok\n") << args[0] << " " << c.text;
      const std::string bmp = qvl_test::read_file(d.file("pic.bmp"));
      ASSERT_GE(bmp.size(), 54u + 1024u) << args[0];
      EXPECT_EQ(bmp.substr(54, 1024), palette) << args[0] << " " << c.text;
    }
  }
}

}  // namespace
