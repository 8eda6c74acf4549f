// Block readers given a stream that opens but cannot be read: a directory
// (fopen takes one on POSIX) is refused at the start of the walk, before any
// progress, and a stream whose reads fail (a link to /proc/self/mem, whose
// page 0 is never mapped) at its first read; both name the stream by its
// number in the set. Each reader runs in a driver process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const std::string kBanner = "\n A processing error occured ! \n Could not read input file : ";

struct Case {
  const char *reader;
  std::vector<std::string> args;  // "@k": the path of stream k, "@bad" the unreadable one
  int streams, bad;               // stream count, the unreadable one
};

// The driver arguments: every stream a file of 6 rows of 4 samples, one block
// of 4 rows with a 3 x 3 window.
const std::vector<Case> &cases() {
  static const std::vector<Case> table = {
      {"read_block_matrix_float",
       {"blockio_driver", "walk", "f", "@0", "4", "4", "4", "3", "3", "0", "0", "4"}, 1, 0},
      {"read_block_matrix_cmplx",
       {"blockio_driver", "walk", "c", "@0", "4", "4", "4", "3", "3", "0", "0", "4"}, 1, 0},
      {"read_block_TCI_noavg",
       {"planes_driver", "tci", "noavg", "4", "4", "4", "3", "3", "0", "0", "4", "3", "3", "@0",
        "@1", "@2"},
       3, 1},
      {"read_block_TCI_avg",
       {"planes_driver", "tci", "avg", "4", "4", "4", "3", "3", "0", "0", "4", "3", "3", "@0", "@1",
        "@2"},
       3, 2},
      {"read_block_S2T6_avg",
       {"planes_driver", "t6", "4", "4", "4", "3", "3", "0", "0", "4", "36", "3", "both", "@0",
        "@1", "@2", "@3", "@4", "@5", "@6", "@7"},
       8, 5},
      {"read_block_S2_noavg",
       {"polread_driver", "S2_noavg", "T3", "9", "@0,@1,@2,@3", "4", "4", "4", "3", "3", "0", "0",
        "4", "16", "3", "3"},
       4, 3},
      {"read_block_S2_avg",
       {"polread_driver", "S2_avg", "C3", "9", "@0,@1,@2,@3", "4", "4", "4", "3", "3", "0", "0",
        "4", "16", "3", "3"},
       4, 0},
      {"read_block_SPP_TCIelt_noavg",
       {"polread_driver", "SPP_elt", "C2", "1", "@0,@1", "4", "4", "4", "3", "3", "0", "0", "4",
        "16", "3", "3"},
       2, 1},
  };
  return table;
}

TEST(UnreadableStreams, EveryBlockReaderRefusesAStreamThatCannotBeReadNamingIt) {
  const bool failing_read = qvl_test::failing_read_available();
  for (const Case &c : cases())
    for (bool directory : {true, false}) {
      if (!directory && !failing_read) continue;
      qvl_test::TempDir dir;
      std::vector<std::string> paths;
      for (int k = 0; k < c.streams; ++k) {
        paths.push_back(dir.file("s" + std::to_string(k) + ".bin"));
        if (k != c.bad) {
          qvl_test::write_values(paths.back(), std::vector<float>(6 * 4 * 2, 1.0f));
        } else if (directory) {
          ASSERT_EQ(mkdir(paths.back().c_str(), 0700), 0);
        } else {
          ASSERT_EQ(symlink("/proc/self/mem", paths.back().c_str()), 0);
        }
      }
      std::vector<std::string> argv = {qvl_test::built_program(c.args[0])};
      for (size_t i = 1; i < c.args.size(); ++i) {
        std::string a = c.args[i];
        for (size_t at; (at = a.find('@')) != std::string::npos;) {
          const size_t end = a.find_first_not_of("0123456789", at + 1);
          const int k = std::stoi(a.substr(at + 1, end - at - 1));
          a.replace(at, (end == std::string::npos ? a.size() : end) - at, paths[k]);
        }
        argv.push_back(a);
      }
      const auto res = qvl_test::run_process(argv, {"OMP_NUM_THREADS=2"});
      const std::string what = std::string(c.reader) + (directory ? ", a directory" : ", failing reads");
      EXPECT_EQ(res.status, 1) << what;
      const std::string stream = "(block stream " + std::to_string(c.bad) + ")";
      if (directory)  // refused before any row, so before any progress
        EXPECT_EQ(res.out, kBanner + stream + " is a directory\n") << what;
      else
        EXPECT_EQ(res.out.substr(res.out.rfind('\r') + 1), kBanner + stream + "\n") << what;
    }
}

}  // namespace
