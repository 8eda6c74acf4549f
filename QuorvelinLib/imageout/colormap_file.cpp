// The colour-map text file: two skipped words, an entry count and one
// "red green blue" line per entry, read token by token straight from the
// stream (words of any length need no buffer), and the palette of a table.
#include <stdint.h>
#include <stdio.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/imageout/imageout_internal.h"
#include "QuorvelinLib/platform/platform.h"

namespace qvl_imageout {

namespace {

const int kMaxEntries = 256;

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number as "%i" reads it: its value modulo 2^32 and, for the entry
// count, its sign and its magnitude (kept exactly up to 2^40, above it only
// known to be large).
struct Number {
  int value;
  bool negative;
  uint64_t magnitude;
};

class TokenReader {
 public:
  explicit TokenReader(FILE *f) : f_(f) {}

  // Skips white space, then one word of any length; false at the end of
  // the stream.
  bool skip_word() {
    int c = skip_space();
    if (c == EOF) return false;
    while (c != EOF && !is_space(c)) c = getc(f_);
    return true;
  }

  // Reads the next number: optional sign, then "0x" and hexadecimal digits,
  // a leading 0 and octal digits, or decimal digits; the number ends at the
  // first character that is not a digit of its base, which stays for the
  // next read. False at the end of the stream or when no number begins
  // there (a formatted read would then stay stuck on that character, so
  // the reader keeps failing).
  bool number(Number *out) {
    if (stuck_) return false;
    int c = skip_space();
    Number n = {0, false, 0};
    if (c == '+' || c == '-') {
      n.negative = c == '-';
      c = getc(f_);
    }
    int base = 10;
    bool digits = false;
    if (c == '0') {
      digits = true;
      c = getc(f_);
      if (c == 'x' || c == 'X') {
        c = getc(f_);
        // "0x" without a hexadecimal digit reads as 0.
        if (digit_value(c) < 0) {
          if (c != EOF) ungetc(c, f_);
          *out = n;
          return true;
        }
        base = 16;
      } else {
        base = 8;
      }
    }
    uint32_t low = 0;
    for (int d; (d = digit_value(c)) >= 0 && d < base; c = getc(f_)) {
      digits = true;
      low = low * (uint32_t)base + (uint32_t)d;
      if (n.magnitude < ((uint64_t)1 << 40)) n.magnitude = n.magnitude * base + d;
    }
    if (c != EOF) ungetc(c, f_);
    if (!digits) {
      stuck_ = true;
      return false;
    }
    // Two's complement wrap: the low 8 bits are those of the number read.
    n.value = (int)(n.negative ? 0u - low : low);
    *out = n;
    return true;
  }

 private:
  int skip_space() {
    int c;
    do {
      c = getc(f_);
    } while (c != EOF && is_space(c));
    return c;
  }

  FILE *f_;
  bool stuck_ = false;
};

}  // namespace

int read_colormap_stream(FILE *stream, const char *name, int *red, int *green, int *blue) {
  for (int k = 0; k < kMaxEntries; ++k) red[k] = green[k] = blue[k] = 0;
  TokenReader tokens(stream);
  if (!tokens.skip_word() || !tokens.skip_word()) return 0;
  Number count;
  if (!tokens.number(&count) || count.negative || count.magnitude == 0) return 0;
  if (count.magnitude > (uint64_t)kMaxEntries)
    edit_error("The colour map declares more than 256 entries : ", name);
  const int n = (int)count.magnitude;
  int *const channels[3] = {red, green, blue};
  for (int k = 0; k < n; ++k)
    for (int *channel : channels) {
      Number v;
      if (!tokens.number(&v)) return n;
      channel[k] = v.value;
    }
  return n;
}

int read_colormap_file(const char *path, const MapTexts &texts, ColourTable &table) {
  FILE *f = qvl_fopen_text(path, "r");
  if (f == NULL) edit_error(texts.not_opened, path);
  // A directory opens on POSIX, and its reads fail as the end of a file
  // would: taken for an empty map, it would give an all-zero palette.
  check_readable(f, texts.not_read, path);
  const int n = read_colormap_stream(f, path, table.red, table.green, table.blue);
  check_readable(f, texts.not_read, path);
  fclose(f);
  return n;
}

void palette_bytes(const int *red, const int *green, const int *blue, unsigned char *palette) {
  for (int k = 0; k < 256; ++k) {
    palette[4 * k] = (unsigned char)(blue[k] & 0xFF);
    palette[4 * k + 1] = (unsigned char)(green[k] & 0xFF);
    palette[4 * k + 2] = (unsigned char)(red[k] & 0xFF);
    palette[4 * k + 3] = 0;
  }
}

void put_palette(FILE *stream, const ColourTable &table, const char *where) {
  unsigned char palette[1024];
  palette_bytes(table.red, table.green, table.blue, palette);
  write_checked(stream, palette, sizeof palette, where);
}

}  // namespace qvl_imageout
