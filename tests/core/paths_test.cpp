/*
 * Checks that check_file turns backslashes into slashes in place, and that check_dir does the same
 * and then appends a slash even where one already ends the path.
 */
#include <gtest/gtest.h>

#include <string>

#include "QuorvelinLib/core/core.h"

namespace {

struct PathCase {
  const char *in;
  const char *file;  // after check_file
  const char *dir;   // after check_dir
};

TEST(Paths, SeparatorsAndTrailingSeparator) {
  const PathCase cases[] = {
      {"", "", "/"},
      {"a\\b\\c.bin", "a/b/c.bin", "a/b/c.bin/"},
      {"out/", "out/", "out//"},
      {"out\\", "out/", "out//"},
      {"/abs\\mixed/x", "/abs/mixed/x", "/abs/mixed/x/"},
  };
  for (const auto &c : cases) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", c.in);
    check_file(buf);
    EXPECT_STREQ(buf, c.file) << c.in;
    // Refilled because check_file has already changed the buffer.
    std::snprintf(buf, sizeof buf, "%s", c.in);
    check_dir(buf);
    EXPECT_STREQ(buf, c.dir) << c.in;
  }
}

}  // namespace
