// Runs a real process and captures what it prints and how it ends, for the
// fatal paths that end a process (never tested by forking the test itself).
#ifndef QVL_TESTS_PROCESS_H
#define QVL_TESTS_PROCESS_H

#include <string>
#include <utility>
#include <vector>

namespace qvl_test {

struct ProcessResult {
  std::string out;   // standard output
  std::string err;   // standard error
  int status = -1;   // exit status, or -1 when the process did not exit normally
};

// Runs argv[0] with argv (no shell), with the extra environment variables
// given ("NAME=value"), standard input from stdin_text.
ProcessResult run_process(const std::vector<std::string> &argv,
                          const std::vector<std::string> &env = {},
                          const std::string &stdin_text = "");

// Path of a test driver or tool built beside the tests.
std::string built_program(const std::string &name);

}  // namespace qvl_test

#endif
