// read_config on a config.txt made of the bytes, then a round trip of what
// it read through write_config and read_config.
#include <ctype.h>
#include <string.h>
#include <sys/stat.h>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/qvl_globals.h"
#include "fuzz/support/fuzz_support.h"

namespace {

// A word of config.txt holds no white space; a NUL byte in the file cuts it
// short, as it would a word read with "%s".
bool is_word(const char *s) {
  for (; *s != '\0'; ++s)
    if (isspace((unsigned char)*s)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  qvl_fuzz::quiet_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &dir = qvl_fuzz::scratch_dir();
  const std::string copy_dir = dir + "copy/";
  static const bool made = [&] {
    qvl_fuzz::Buffer d(copy_dir.size() + 1, copy_dir);
    d.get()[copy_dir.size() - 1] = '\0';
    return mkdir(d.get(), 0700) == 0;
  }();
  qvl_fuzz::require(made, "cannot create the copy directory");
  qvl_fuzz::write_file(dir + "config.txt", data, size);

  // The outputs are caller buffers of the sizes of the globals PolarCase and
  // PolarType; their first values show which outputs the file left alone.
  qvl_fuzz::Buffer polar_case(QVL_FORMAT_LEN, "case0"), polar_type(QVL_FORMAT_LEN, "type0");
  qvl_fuzz::Buffer directory(dir.size() + 1, dir);
  int nlig = -7, ncol = -9;
  if (!qvl_fuzz::run([&] { read_config(directory.get(), &nlig, &ncol, polar_case.get(), polar_type.get()); }))
    return 0;
  for (const char *w : {polar_case.get(), polar_type.get()}) {
    qvl_fuzz::require(strnlen(w, QVL_FORMAT_LEN) < QVL_FORMAT_LEN, "a word without its terminator");
    qvl_fuzz::require(is_word(w), "a word read with white space in it");
  }

  // What was read is written and read back the same (an empty word, cut
  // short by a NUL byte, cannot be: the next word would take its place).
  if (polar_case.get()[0] == '\0' || polar_type.get()[0] == '\0') return 0;
  qvl_fuzz::Buffer copy(copy_dir.size() + 1, copy_dir);
  qvl_fuzz::Buffer case2(QVL_FORMAT_LEN, "x"), type2(QVL_FORMAT_LEN, "y");
  int nlig2 = nlig ^ 1, ncol2 = ncol ^ 1;
  const bool round_trip = qvl_fuzz::run([&] {
    write_config(copy.get(), nlig, ncol, polar_case.get(), polar_type.get());
    read_config(copy.get(), &nlig2, &ncol2, case2.get(), type2.get());
  });
  qvl_fuzz::require(round_trip, "a configuration that was read could not be written and read back");
  qvl_fuzz::require(nlig2 == nlig && ncol2 == ncol, "the numbers changed in a round trip");
  qvl_fuzz::require(strcmp(case2.get(), polar_case.get()) == 0 && strcmp(type2.get(), polar_type.get()) == 0,
                    "the words changed in a round trip");
  return 0;
}
