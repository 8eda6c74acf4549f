// read_config on a config.txt made of the bytes, then a round trip of what
// it read through write_config and read_config, and through the sub-aperture
// form written by write_config_sub, whose lines after the base ones are
// checked as text.
#include <ctype.h>
#include <string.h>
#include <sys/stat.h>

#include <stdio.h>

#include <string>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/numerics/subaperture.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &dir = qvl_fuzz::scratch_dir();
  const std::string copy_dir = dir + "copy/";
  static const bool made = mkdir(copy_dir.c_str(), 0700) == 0;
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

  // The sub-aperture form: the same base lines read back, then the four
  // blocks of the sub-aperture; the numbers come from the values read.
  const int number = nlig ^ ncol, total = ncol;
  const float resolution = (float)nlig / 7.0f, offset = -(float)ncol / 3.0f;
  int nlig3 = nlig ^ 1, ncol3 = ncol ^ 1;
  qvl_fuzz::Buffer case3(QVL_FORMAT_LEN, "x"), type3(QVL_FORMAT_LEN, "y");
  const bool sub_round_trip = qvl_fuzz::run([&] {
    write_config_sub(copy.get(), nlig, ncol, polar_case.get(), polar_type.get(), number, total,
                     resolution, offset);
    read_config(copy.get(), &nlig3, &ncol3, case3.get(), type3.get());
  });
  qvl_fuzz::require(sub_round_trip, "a sub-aperture configuration could not be written and read back");
  qvl_fuzz::require(nlig3 == nlig && ncol3 == ncol, "the numbers changed in a sub-aperture round trip");
  qvl_fuzz::require(strcmp(case3.get(), polar_case.get()) == 0 && strcmp(type3.get(), polar_type.get()) == 0,
                    "the words changed in a sub-aperture round trip");
  char tail[512];
  snprintf(tail, sizeof tail,
           "---------\nSub Aperture Number\n%i\n---------\nTotal Sub Aperture Number\n%i\n"
           "---------\nResolutionFraction(pct)\n%7.3f\n---------\nFrequencyOffset(pct)\n%7.3f\n",
           number, total, resolution, offset);
  std::string text;
  if (FILE *f = fopen((copy_dir + "config.txt").c_str(), "r")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    fclose(f);
  }
  const size_t tail_len = strlen(tail);
  qvl_fuzz::require(text.size() >= tail_len && text.compare(text.size() - tail_len, tail_len, tail) == 0,
                    "the sub-aperture lines are not as written");
  return 0;
}
