// The block walk: stepping a set of streams row by row through one block,
// with the checked row reads and writes that every reader and writer uses.
#include "QuorvelinLib/blockio/walk.h"

#include <stdarg.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"

namespace qvl_blockio {

const char *const kOpenFailed = "Could not open input file : ";
const char *const kReadFailed = "Could not read input file : ";
const char *const kFileTooShort = "The input file ends before the rows to read : ";
const char *const kWriteFailed = "Could not write output file : ";

ScratchMade g_made = {nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};

void refuse(const char *message, const char *detail_format, ...) {
  char detail[512];
  va_list args;
  va_start(args, detail_format);
  vsnprintf(detail, sizeof detail, detail_format, args);
  va_end(args);
  edit_error(message, detail);
}

void check_window(const char *op, int NwinL, int NwinC) {
  if (NwinL < 1 || NwinC < 1 || NwinL % 2 == 0 || NwinC % 2 == 0)
    refuse("Window sizes must be odd and at least 1 : ", "%s with NwinL = %d, NwinC = %d", op,
           NwinL, NwinC);
}

void check_block(const char *reader, const Block &b) {
  check_window(reader, b.NwinL, b.NwinC);
  if (b.Nb < 0 || b.Nb >= b.NbBlock)
    refuse("Block index outside the plan : ", "%s with Nb = %d, NbBlock = %d", reader, b.Nb,
           b.NbBlock);
  if (b.NligBlock < 0 || b.Off_lig < 0)
    refuse("Negative block height or row offset : ", "%s with NligBlock = %d, Off_lig = %d",
           reader, b.NligBlock, b.Off_lig);
  if (b.Off_col < 0 || b.Sub_Ncol < 0 || (int64_t)b.Off_col + b.Sub_Ncol > b.Ncol)
    refuse("Column window outside the file rows : ", "%s with Off_col = %d, Sub_Ncol = %d, Ncol = %d",
           reader, b.Off_col, b.Sub_Ncol, b.Ncol);
}

void require_scratch(const void *row, const void *made, int64_t made_items, int64_t items,
                     const char *name) {
  if (row == nullptr) refuse("Scratch row not allocated : ", "%s", name);
  if (row == made && items > made_items)
    refuse("File rows wider than the scratch rows : ",
           "%s holds %lld elements, the rows need %lld (init_matrix_block with a larger Ncol)",
           name, (long long)made_items, (long long)items);
}

void walk_start(const Block &b, Stream *s, int n) {
  for (int k = 0; k < n; ++k) s[k].zero_rows = 0;
  if (b.Nb == 0) {
    if (b.Off_lig == 0) return;
    for (int k = 0; k < n; ++k)
      if (qvl_seek64(s[k].file, (int64_t)b.Off_lig * s[k].row_bytes, SEEK_CUR) != 0)
        for (int r = 0; r < b.Off_lig; ++r)
          read_bytes(s[k].file, s[k].row, (size_t)s[k].row_bytes, "(block stream)");
    return;
  }
  if (b.NwinL == 1) return;
  for (int k = 0; k < n; ++k) {
    const int64_t back = (int64_t)(b.NwinL - 1) * s[k].row_bytes;
    const int64_t pos = qvl_tell64(s[k].file);
    if (pos < 0) refuse(kReadFailed, "cannot locate the stream of block %d", b.Nb);
    int64_t target = pos - back;
    if (target < 0) {
      // Earlier blocks were shorter than the window's half height: the rows
      // before the file start are margin rows, delivered as zeros.
      s[k].zero_rows = (-target + s[k].row_bytes - 1) / s[k].row_bytes;
      target += s[k].zero_rows * s[k].row_bytes;
    }
    if (qvl_seek64(s[k].file, target, SEEK_SET) != 0)
      refuse(kReadFailed, "cannot step the stream of block %d back", b.Nb);
  }
}

void walk_read(const Block &b, Stream *s, int n, bool data, int out_row) {
  for (int k = 0; k < n; ++k) {
    Stream &st = s[k];
    const size_t bytes = (size_t)st.row_bytes;
    if (st.zero_rows > 0 && !data) {
      --st.zero_rows;
      memset(st.row, 0, bytes);
      continue;
    }
    const size_t got = st.zero_rows > 0 ? 0 : read_bytes(st.file, st.row, bytes, "(block stream)");
    if (got == bytes) continue;
    if (data)
      refuse(kFileTooShort, "(block stream %d) block %d needs a row that the file does not hold, output row %d",
             st.index < 0 ? k : st.index, b.Nb, out_row);
    // A margin row past the end of the file: its missing samples are zero
    // and the stream moves on by a whole row all the same.
    const size_t kept = got - got % 4;
    memset((char *)st.row + kept, 0, bytes - kept);
    if (qvl_seek64(st.file, (int64_t)(bytes - got), SEEK_CUR) != 0)
      refuse(kReadFailed, "cannot move the stream of block %d past its end", b.Nb);
  }
}

int read_run(Stream &s, void *const *rows, int count, const char *who) {
  if (s.row_bytes == 0) return count;  // rows of no samples
  const int64_t got = qvl_read_rows(s.file, rows, count, (size_t)s.row_bytes);
  if (got < 0) edit_error(kReadFailed, who);
  return (int)(got / s.row_bytes);
}

void walk_zero(Stream *s, int n) {
  for (int k = 0; k < n; ++k) memset(s[k].row, 0, (size_t)s[k].row_bytes);
}

void progress_polarimetric(int i, int N) {
  if (N < 20) {
    PrintfLine(i, N);
    return;
  }
  if (i % (N / 20) == 0) {
    printf("%f\r", 100.0 * (double)i / (double)(N - 1));
    fflush(stdout);
  }
}

size_t read_bytes(FILE *f, void *dst, size_t bytes, const char *who) {
  const size_t got = fread(dst, 1, bytes, f);
  if (got < bytes && ferror(f)) edit_error(kReadFailed, who);
  return got;
}

void write_bytes(FILE *f, const void *src, size_t bytes, const char *who) {
  if (fwrite(src, 1, bytes, f) != bytes) edit_error(kWriteFailed, who);
}

}  // namespace qvl_blockio
