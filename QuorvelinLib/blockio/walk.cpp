// The block walk: stepping a set of streams row by row through one block,
// with the checked row reads and writes that every reader and writer uses.
#include "QuorvelinLib/blockio/walk.h"

#include <limits.h>
#include <math.h>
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
    const int64_t first = (int64_t)b.Off_lig * s[k].row_bytes;
    if (target < first && s[k].row_bytes > 0) {
      // Earlier blocks were shorter than the window's half height: the rows
      // above the sub-window's first row (and before the file start) are
      // margin rows, zero as in block 0; the stream moves past them.
      s[k].zero_rows = (first - target + s[k].row_bytes - 1) / s[k].row_bytes;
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
             st.id >= 0 ? st.id : k, b.Nb, out_row);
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

void require_window(const char *reader, float ***window, int nplanes, const Block &b) {
  if (window == nullptr) refuse("Scratch row not allocated : ", "_MF_in for %s", reader);
  if (window != g_made.mf) return;
  const int64_t cols = (int64_t)b.Sub_Ncol + b.NwinC;
  if (g_made.npolar < nplanes || g_made.nwinl < b.NwinL || g_made.mf_cols < cols)
    refuse("Averaging window smaller than the reader needs : ",
           "%s needs %d planes of %d rows of %lld floats, _MF_in holds %lld planes of %lld rows "
           "of %lld floats (init_matrix_block with other extents)",
           reader, nplanes, b.NwinL, (long long)cols, (long long)g_made.npolar,
           (long long)g_made.nwinl, (long long)g_made.mf_cols);
}

// n = NwinL * NwinC as an int, converted to float32.
static float window_count(const Block &b) { return (float)(int)((int64_t)b.NwinL * b.NwinC); }

void window_row_margins(float ***window, int row, int nplanes, const Block &b) {
  const int hC = b.hC(), width = b.Sub_Ncol + b.NwinC;
  for (int p = 0; p < nplanes; ++p) zero_margins(window[p][row], hC, b.Sub_Ncol, width);
}

void window_row_divide(float ***window, int row, int nplanes, const Block &b) {
  const float n = window_count(b);
  const int hC = b.hC();
  for (int p = 0; p < nplanes; ++p) {
    float *__restrict v = window[p][row] + hC;
    for (int c = 0; c < b.Sub_Ncol; ++c) v[c] = v[c] / n;
  }
}

float *stream_row(Stream &s) {
  const int64_t floats = s.row_bytes / 4;
  if (s.row_bytes < 0 || s.row_bytes % 4 != 0 || floats > INT_MAX)
    refuse("Stream rows that no scratch row can hold : ", "%lld bytes a row", (long long)s.row_bytes);
  float *row = vector_float((int)floats);
  s.row = row;
  return row;
}

void release_stream_row(Stream &s) {
  free_vector_float((float *)s.row);
  s.row = nullptr;
}

namespace {

// Planes whose running sums are carried side by side: independent chains of
// additions that the processor overlaps.
constexpr int kPlaneGroup = 8;

// Column c's window mean summed afresh: rows outer, columns c .. c+NwinC-1
// inner, from 0.
float fresh_sum(float *const *rows, int ring, int base, int NwinL, int NwinC, int c) {
  float m = 0.0f;
  for (int r = 0, idx = base; r < NwinL; ++r, idx = idx + 1 == ring ? 0 : idx + 1)
    for (int q = 0; q < NwinC; ++q) m = m + rows[idx][c + q];
  return m;
}

bool column_finite(float *const *rows, int ring, int base, int NwinL, int c) {
  for (int r = 0, idx = base; r < NwinL; ++r, idx = idx + 1 == ring ? 0 : idx + 1)
    if (!isfinite(rows[idx][c])) return false;
  return true;
}

}  // namespace

void box_mean_row(float ***window, int ring, int base, int nplanes, const Block &b, float ***M,
                  int i) {
  const int L = b.NwinL, C = b.NwinC, ncol = b.Sub_Ncol;
  if (ncol <= 0) return;
  for (int p0 = 0; p0 < nplanes; p0 += kPlaneGroup) {
    const int np = nplanes - p0 < kPlaneGroup ? nplanes - p0 : kPlaneGroup;
    float *const *const *w = window + p0;
    float m[kPlaneGroup];
    for (int p = 0; p < np; ++p) m[p] = 0.0f;
    for (int r = 0, idx = base; r < L; ++r, idx = idx + 1 == ring ? 0 : idx + 1)
      for (int q = 0; q < C; ++q)
        for (int p = 0; p < np; ++p) m[p] = m[p] + w[p][idx][q];
    for (int p = 0; p < np; ++p) M[p0 + p][i][0] = m[p];
    for (int c = 1; c < ncol; ++c) {
      // A running sum that is still finite has no non-finite value in its
      // window, so only a non-finite one needs its leaving column looked at.
      unsigned stale = 0;
      for (int p = 0; p < np; ++p)
        if (!isfinite(m[p])) stale |= 1u << p;
      for (int r = 0, idx = base; r < L; ++r, idx = idx + 1 == ring ? 0 : idx + 1)
        for (int p = 0; p < np; ++p) {
          const float *row = w[p][idx];
          m[p] = m[p] - row[c - 1];
          m[p] = m[p] + row[c + C - 1];
        }
      for (int p = 0; stale != 0; ++p, stale >>= 1)
        if ((stale & 1u) && !column_finite(w[p], ring, base, L, c - 1))
          m[p] = fresh_sum(w[p], ring, base, L, C, c);
      for (int p = 0; p < np; ++p) M[p0 + p][i][c] = m[p];
    }
  }
}

}  // namespace qvl_blockio
