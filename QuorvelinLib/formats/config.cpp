// Dataset files: the dataset description config.txt (write_config,
// read_config) and the ENVI header of an element file (write_envi_config).
#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/core/dataset_text.h"
#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/qvl_globals.h"

namespace {

// Value of a hexadecimal digit character, -1 for any other.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The whitespace-separated words of config.txt, read one item at a time as
// formatted reads would: a number takes the longest prefix of a word that
// reads as one, and what is left of the word is the next item.
class WordReader {
 public:
  WordReader(FILE *f, const char *path) : f_(f), path_(path) {}

  // The next word (the rest of a word partly read as a number, or a new
  // one); nullptr at the end of the file. A word that does not fit in
  // capacity characters, terminator included, is refused.
  const char *next(size_t capacity) {
    if (word_[pos_] == '\0') {
      if (!read_word()) return nullptr;
    }
    if (strlen(word_ + pos_) >= capacity)
      edit_error("Word too long in configuration file : ", path_);
    const char *w = word_ + pos_;
    pos_ += strlen(w);
    return w;
  }

  // A word into a caller buffer of capacity characters; the buffer is left
  // as it was at the end of the file.
  void word_into(char *dest, size_t capacity) {
    const char *w = next(capacity);
    if (w != nullptr) memcpy(dest, w, strlen(w) + 1);
  }

  void skip_word() { next(sizeof word_); }

  // A number read like "%i": an optional sign, then hexadecimal after "0x"
  // or "0X", octal after a leading 0, decimal otherwise. A word that does
  // not begin with a number leaves dest as it was and stays for the next
  // read; a number outside int range is refused, never wrapped.
  void number_into(int *dest) {
    if (word_[pos_] == '\0' && !read_word()) return;
    const char *p = word_ + pos_;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit((unsigned char)p[2])) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      base = 8;
    }
    const long long limit = negative ? -(long long)INT_MIN : INT_MAX;
    long long v = 0;
    const char *digits = p;
    for (int d; (d = digit_value(*p)) >= 0 && d < base; ++p) {
      v = v * base + d;
      if (v > limit) edit_error("Number out of range in configuration file : ", path_);
    }
    if (p == digits) return;
    *dest = (int)(negative ? -v : v);
    pos_ = (size_t)(p - word_);
  }

 private:
  // Skips white space (blanks, tabs, CR and LF alike) and reads one word;
  // false at the end of the file. A word longer than the word buffer is
  // refused.
  bool read_word() {
    int c;
    do {
      c = getc(f_);
    } while (c != EOF && isspace(c));
    if (c == EOF) return false;
    size_t n = 0;
    while (c != EOF && !isspace(c)) {
      if (n + 1 >= sizeof word_) edit_error("Word too long in configuration file : ", path_);
      word_[n++] = (char)c;
      c = getc(f_);
    }
    word_[n] = '\0';
    pos_ = 0;
    return true;
  }

  FILE *f_;
  const char *path_;
  char word_[QVL_PATH_LEN] = {0};
  size_t pos_ = 0;
};

}  // namespace

extern "C" void write_config(const char *directory, int nlig, int ncol, const char *polar_case,
                             const char *polar_type) {
  char path[QVL_PATH_LEN];
  FILE *f = begin_config_text(path, directory, nlig, ncol, polar_case, polar_type);
  close_dataset_text(f, path);
}

extern "C" void read_config(const char *directory, int *nlig, int *ncol, char *polar_case,
                            char *polar_type) {
  char path[QVL_PATH_LEN];
  form_dataset_text_path(path, directory, "config.txt");
  FILE *f = open_dataset_text(path, "r");
  // A file that opens but cannot be read (a directory, a failed read) is
  // refused; one that only ends early leaves the outputs its reads do not
  // reach as they were.
  const char *const not_read = "Could not read configuration file : ";
  check_readable(f, not_read, path);
  // The labels and separators are never compared: the values are words 2,
  // 5, 8 and 11, so the sub-aperture form reads the same way.
  WordReader words(f, path);
  words.skip_word();
  words.number_into(nlig);
  words.skip_word();
  words.skip_word();
  words.number_into(ncol);
  words.skip_word();
  words.skip_word();
  words.word_into(polar_case, QVL_FORMAT_LEN);
  words.skip_word();
  words.skip_word();
  words.word_into(polar_type, QVL_FORMAT_LEN);
  check_readable(f, not_read, path);
  fclose(f);
}

extern "C" void write_envi_config(const char *file, int nlig, int ncol, int data_type) {
  char path[QVL_PATH_LEN];
  form_dataset_text_path(path, file, ".hdr");
  FILE *f = open_dataset_text(path, "w");
  fprintf(f, "ENVI\ndescription = {\nQuorvelin File Imported to ENVI}\n");
  fprintf(f, "samples = %i\nlines   = %i\nbands   = 1\n", ncol, nlig);
  fprintf(f, "header offset = 0\nfile type = ENVI Standard\ndata type = %i\n", data_type);
  fprintf(f, "interleave = bsq\nsensor type = Unknown\nbyte order = 0\n");
  fprintf(f, "band names = {\n%s }\n", file);
  close_dataset_text(f, path);
}
