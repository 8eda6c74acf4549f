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

void check_window(const char *op, int NwinL, int NwinC) {
  if (NwinL < 1 || NwinC < 1 || NwinL % 2 == 0 || NwinC % 2 == 0)
    edit_error_format("Window sizes must be odd and at least 1 : ",
                      "%s with NwinL = %d, NwinC = %d", op, NwinL, NwinC);
}

void check_block(const char *reader, const Block &b) {
  check_window(reader, b.NwinL, b.NwinC);
  if (b.Nb < 0 || b.Nb >= b.NbBlock)
    edit_error_format("Block index outside the plan : ", "%s with Nb = %d, NbBlock = %d", reader,
                      b.Nb, b.NbBlock);
  if (b.NligBlock < 0 || b.Off_lig < 0)
    edit_error_format("Negative block height or row offset : ",
                      "%s with NligBlock = %d, Off_lig = %d", reader, b.NligBlock, b.Off_lig);
  if (b.Off_col < 0 || b.Sub_Ncol < 0 || (int64_t)b.Off_col + b.Sub_Ncol > b.Ncol)
    edit_error_format(
        "Column window outside the file rows : ", "%s with Off_col = %d, Sub_Ncol = %d, Ncol = %d",
        reader, b.Off_col, b.Sub_Ncol, b.Ncol);
}

void require_scratch(const void *row, const void *made, int64_t made_items, int64_t items,
                     const char *name) {
  if (row == nullptr) edit_error_format("Scratch row not allocated : ", "%s", name);
  if (row == made && items > made_items)
    edit_error_format(
        "File rows wider than the scratch rows : ",
        "%s holds %lld elements, the rows need %lld (init_matrix_block with a larger Ncol)", name,
        (long long)made_items, (long long)items);
}

int stream_number(const Stream &s, int k) { return s.id >= 0 ? s.id : k; }

void stream_read_failed(const Stream &s, int k) {
  edit_error_format(kReadFailed, "(block stream %d)", stream_number(s, k));
}

void stream_too_short(int stream, int Nb, int out_row) {
  edit_error_format(
      kFileTooShort,
      "(block stream %d) block %d needs a row that the file does not hold, output row %d", stream,
      Nb, out_row);
}

// Reads up to bytes bytes of stream k into its scratch row; returns how many
// the file held. A read error (not the end of the file) ends the process.
static size_t read_stream_row(const Stream &s, int k) {
  const size_t bytes = (size_t)s.row_bytes, got = fread(s.row, 1, bytes, s.file);
  if (got < bytes && ferror(s.file)) stream_read_failed(s, k);
  return got;
}

void walk_start(const Block &b, Stream *s, int n) {
  for (int k = 0; k < n; ++k) {
    s[k].zero_rows = 0;
    s[k].above = &s[k].zero_rows;
    for (int j = 0; j < k; ++j)
      if (s[j].file == s[k].file) {
        s[k].above = s[j].above;
        break;
      }
    if (qvl_is_directory(s[k].file))
      edit_error_format(kReadFailed, "(block stream %d) is a directory", stream_number(s[k], k));
  }
  if (b.Nb == 0) {
    if (b.Off_lig == 0) return;
    for (int k = 0; k < n; ++k)
      if (qvl_seek64(s[k].file, (int64_t)b.Off_lig * s[k].row_bytes, SEEK_CUR) != 0)
        for (int r = 0; r < b.Off_lig; ++r) read_stream_row(s[k], k);
    return;
  }
  if (b.NwinL == 1) return;
  for (int k = 0; k < n; ++k) {
    const int64_t back = (int64_t)(b.NwinL - 1) * s[k].row_bytes;
    const int64_t pos = qvl_tell64(s[k].file);
    if (pos < 0) edit_error_format(kReadFailed, "cannot locate the stream of block %d", b.Nb);
    // Where the FILE stands: an earlier stream of the set given the same
    // FILE may have stepped it above the sub-window already.
    int64_t target = pos - *s[k].above * s[k].row_bytes - back;
    *s[k].above = 0;
    const int64_t first = (int64_t)b.Off_lig * s[k].row_bytes;
    if (target < first && s[k].row_bytes > 0) {
      // Earlier blocks were shorter than the window's half height: the rows
      // above the sub-window's first row (and before the file start) are
      // margin rows, zero as in block 0; the stream moves past them.
      *s[k].above = (first - target + s[k].row_bytes - 1) / s[k].row_bytes;
      target += *s[k].above * s[k].row_bytes;
    }
    if (qvl_seek64(s[k].file, target, SEEK_SET) != 0)
      edit_error_format(kReadFailed, "cannot step the stream of block %d back", b.Nb);
  }
}

void walk_read_stream(const Block &b, Stream *s, int k, bool data, int out_row) {
  Stream &st = s[k];
  const size_t bytes = (size_t)st.row_bytes;
  if (*st.above > 0) {  // a row above the sub-window
    --*st.above;
    memset(st.row, 0, bytes);
    return;
  }
  const size_t got = read_stream_row(st, k);
  if (got == bytes) return;
  if (data) stream_too_short(stream_number(st, k), b.Nb, out_row);
  // A margin row past the end of the file: its missing samples are zero and
  // the stream moves on by a whole row all the same.
  const size_t kept = got - got % 4;
  memset((char *)st.row + kept, 0, bytes - kept);
  if (qvl_seek64(st.file, (int64_t)(bytes - got), SEEK_CUR) != 0)
    edit_error_format(kReadFailed, "cannot move the stream of block %d past its end", b.Nb);
}

int read_run(Stream &s, void *const *rows, int count, const char *file, int k) {
  if (s.row_bytes == 0) return count;  // rows of no samples
  const int64_t got = qvl_read_rows(s.file, rows, count, (size_t)s.row_bytes);
  if (got < 0) {
    if (file != nullptr) edit_error(kReadFailed, file);
    stream_read_failed(s, k);
  }
  return (int)(got / s.row_bytes);
}

void progress_polarimetric(int i, int N) { PrintfRowProgress(i, N, 0, 1); }

void write_bytes(FILE *f, const void *src, size_t bytes, const char *who) {
  if (fwrite(src, 1, bytes, f) != bytes) edit_error(kWriteFailed, who);
}

void require_window(const char *reader, float ***window, int nplanes, const Block &b) {
  if (window == nullptr) edit_error_format("Scratch row not allocated : ", "_MF_in for %s", reader);
  if (window != g_made.mf) return;
  const int64_t cols = (int64_t)b.Sub_Ncol + b.NwinC;
  if (g_made.npolar < nplanes || g_made.nwinl < b.NwinL || g_made.mf_cols < cols)
    edit_error_format(
        "Averaging window smaller than the reader needs : ",
        "%s needs %d planes of %d rows of %lld floats, _MF_in holds %lld planes of %lld rows "
        "of %lld floats (init_matrix_block with other extents)",
        reader, nplanes, b.NwinL, (long long)cols, (long long)g_made.npolar,
        (long long)g_made.nwinl, (long long)g_made.mf_cols);
}

// n = NwinL * NwinC as an int, converted to float32.
static float window_count(const Block &b) { return (float)(int)((int64_t)b.NwinL * b.NwinC); }

int margin_rows_inside(const Block &b) {
  const int hL = b.hL();
  if (b.last()) return 0;
  if (::NbBlock != b.NbBlock || b.NbBlock > QVL_MAX_BLOCKS || ::NligBlock[b.Nb] != b.NligBlock)
    return hL;  // not the global plan
  int64_t rows = 0;
  for (int k = b.Nb + 1; k < b.NbBlock && rows < hL; ++k)
    if (::NligBlock[k] > 0) rows += ::NligBlock[k];
  return rows < hL ? (int)rows : hL;
}

RowKind padded_row_kind(const Block &b, int k) {
  const int j = k - b.hL();  // data row
  if (j < 0) return b.Nb == 0 ? kRowZero : kRowMargin;
  if (j < b.NligBlock) return kRowData;
  if (b.last()) return kRowZero;
  return j - b.NligBlock < margin_rows_inside(b) ? kRowMargin : kRowBelow;
}

// Memory that one averaging walk may take for its batches of rows.
constexpr int64_t kAveragingBytes = 48 << 20;

namespace {

// Four float32 lanes (GCC and Clang vector extensions): each operation is
// the float32 operation of every lane, with the same rounding.
typedef float v4f __attribute__((vector_size(16)));
typedef int v4i __attribute__((vector_size(16)));

inline v4f load4(const float *p) {
  v4f v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float *p, v4f v) { memcpy(p, &v, sizeof v); }

// Planes of a pixel read at once by the ring's kernel (one vector), and the
// output rows that it forms side by side: enough independent chains of
// additions for the processor to overlap.
constexpr int kLanes = 4;
constexpr int kRowsAtOnce = 8;

int plane_vectors(int nplanes) { return (nplanes + kLanes - 1) / kLanes; }

}  // namespace

AveragingStore averaging_store(const Block &b, Stream *s, int n, int nplanes) {
  const int64_t width = (int64_t)b.Sub_Ncol + b.NwinC;
  const int64_t stride = (int64_t)plane_vectors(nplanes) * kLanes;  // floats of a pixel
  const int64_t ring_row = width * stride * 4, planar_row = (int64_t)nplanes * width * 4;
  int64_t stream_bytes = 0, widest = 0;
  for (int m = 0; m < n; ++m) {
    if (s[m].row_bytes < 0 || s[m].row_bytes % 4 != 0 || s[m].row_bytes / 4 > INT_MAX)
      edit_error_format("Stream rows that no scratch row can hold : ", "%lld bytes a row",
                        (long long)s[m].row_bytes);
    stream_bytes += s[m].row_bytes;
    widest = s[m].row_bytes / 4 > widest ? s[m].row_bytes / 4 : widest;
  }
  if (width * stride > INT_MAX)
    edit_error_format("Window rows beyond the int range : ", "%lld columns of %d planes",
                      (long long)width, nplanes);
  // Rows a batch: as many as the memory allows, at most kAveragingBatch.
  const int64_t per_row = ring_row + planar_row + stream_bytes;
  int64_t batch = (kAveragingBytes - (int64_t)(b.NwinL - 1) * ring_row) / (per_row > 0 ? per_row : 1);
  if (batch > kAveragingBatch) batch = kAveragingBatch;
  if (batch < 1) batch = 1;
  AveragingStore st;
  st.batch = (int)batch;
  st.ring_rows = st.batch + b.NwinL - 1;
  st.vectors = plane_vectors(nplanes);
  st.ring = matrix_float(st.ring_rows, (int)(width * stride));
  st.planar = matrix3d_float(nplanes, st.batch, (int)width);
  st.rows = matrix_float(n * st.batch, (int)widest);
  st.rows_at_once = kRowsAtOnce;
  // A stream without a scratch row of its own skips with the batch's.
  for (int m = 0; m < n; ++m)
    if (s[m].row == nullptr) s[m].row = st.rows[m * st.batch];
  return st;
}

void release_averaging_store(AveragingStore &st, Stream *s, int n, int nplanes) {
  for (int m = 0; m < n; ++m)
    if (s[m].row == st.rows[m * st.batch]) s[m].row = nullptr;
  free_matrix_float(st.rows, n * st.batch);
  free_matrix3d_float(st.planar, nplanes, st.batch);
  free_matrix_float(st.ring, st.ring_rows);
}

void planar_margins(const AveragingStore &st, int j, int nplanes, const Block &b) {
  const int width = b.Sub_Ncol + b.NwinC;
  for (int p = 0; p < nplanes; ++p) zero_margins(st.planar[p][j], b.hC(), b.Sub_Ncol, width);
}

void ring_store(const AveragingStore &st, int j, int k, bool zero, int nplanes, const Block &b) {
  const int width = b.Sub_Ncol + b.NwinC;
  float *__restrict row = st.ring[k % st.ring_rows];
  if (zero) {
    memset(row, 0, (size_t)width * st.vectors * kLanes * sizeof(float));
    return;
  }
  // Four planes and four columns at a time: divided by n, then turned from
  // plane rows into pixels. Lanes past the last plane hold 0.
  const float n = window_count(b);
  const v4f n4 = {n, n, n, n}, zero4 = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int v = 0; v < st.vectors; ++v) {
    const int p = v * kLanes;
    float *__restrict dst = row + (int64_t)v * width * kLanes;
    const float *src[kLanes];
    for (int l = 0; l < kLanes; ++l) src[l] = p + l < nplanes ? st.planar[p + l][j] : nullptr;
    int q = 0;
    for (; q + kLanes <= width; q += kLanes) {
      v4f r[kLanes];
      for (int l = 0; l < kLanes; ++l) r[l] = src[l] ? load4(src[l] + q) / n4 : zero4;
      for (int t = 0; t < kLanes; ++t) {
        const v4f px = {r[0][t], r[1][t], r[2][t], r[3][t]};
        store4(dst + (int64_t)(q + t) * kLanes, px);
      }
    }
    for (; q < width; ++q)
      for (int l = 0; l < kLanes; ++l) dst[(int64_t)q * kLanes + l] = src[l] ? src[l][q] / n : 0.0f;
  }
}

bool shares_file(const Stream *s, int n) {
  for (int m = 0; m < n; ++m)
    for (int k = 0; k < m; ++k)
      if (s[k].file == s[m].file) return true;
  return false;
}

// read_batch for streams of files of their own: several rows of a stream a
// call, one stream after the other.
static int read_runs(const Block &b, Stream *s, int n, const AveragingStore &st, int k0, int count,
                     int *who) {
  RowKind kind[kAveragingBatch];
  for (int j = 0; j < count; ++j) kind[j] = padded_row_kind(b, k0 + j);
  int missing = count;  // first row that the row-by-row walk finds missing
  for (int m = 0; m < n; ++m) {
    Stream &sm = s[m];
    float *const *rows = st.rows + (int64_t)m * st.batch;
    const size_t bytes = (size_t)sm.row_bytes;
    for (int j = 0; j < count;) {
      if (kind[j] == kRowZero || *sm.above > 0) {
        if (kind[j] != kRowZero) --*sm.above;  // a row above the sub-window
        memset(rows[j], 0, bytes);
        ++j;
        continue;
      }
      int end = j;
      while (end < count && kind[end] != kRowZero) ++end;
      const int64_t got = bytes == 0 ? 0 : qvl_read_rows(sm.file, (void *const *)(rows + j), end - j, bytes);
      if (got < 0) stream_read_failed(sm, m);
      const int whole = bytes == 0 ? end - j : (int)(got / (int64_t)bytes);
      if (j + whole < end) {
        // The file ends inside the run: a data row among the rows it lacks
        // ends the run; margin rows past the end are zeros, and the stream
        // moves on by whole rows all the same.
        const size_t partial = (size_t)(got - (int64_t)whole * (int64_t)bytes);
        const size_t kept = partial - partial % 4;
        memset((char *)rows[j + whole] + kept, 0, bytes - kept);
        for (int r = j + whole + 1; r < end; ++r) memset(rows[r], 0, bytes);
        int lacking = end;  // first data row that the file does not hold
        for (int r = j + whole; r < end && lacking == end; ++r)
          if (kind[r] == kRowData) lacking = r;
        if (lacking < end) {
          if (lacking < missing) {
            missing = lacking;
            *who = stream_number(sm, m);
          }
          break;  // the run ends there
        }
        if (qvl_seek64(sm.file, (int64_t)(end - j) * (int64_t)bytes - got, SEEK_CUR) != 0)
          edit_error_format(kReadFailed, "cannot move the stream of block %d past its end", b.Nb);
      }
      j = end;
    }
  }
  return missing;
}

int read_batch(const Block &b, Stream *s, int n, const AveragingStore &st, int k0, int count,
               int *who) {
  if (!shares_file(s, n)) return read_runs(b, s, n, st, k0, count, who);
  // A FILE given twice: row by row, the streams in index order for each row,
  // as the padded walk reads them.
  AveragingStore one = st;
  for (int j = 0; j < count; ++j) {
    one.rows = st.rows + j;  // row j of every stream's rows of the batch
    if (read_runs(b, s, n, one, k0 + j, 1, who) < 1) return j;
  }
  return count;
}

bool can_read_at(const Stream *s, int n) {
  for (int m = 0; m < n; ++m)
    if (!qvl_can_read_at(s[m].file)) return false;
  return !shares_file(s, n);
}

void plan_batch_reads(const Block &b, Stream *s, int n, const AveragingStore &st, int k0,
                      int count, int64_t *at) {
  for (int m = 0; m < n; ++m) {
    Stream &sm = s[m];
    int64_t pos = qvl_tell64(sm.file);
    if (pos < 0) edit_error_format(kReadFailed, "cannot locate the stream of block %d", b.Nb);
    for (int j = 0; j < count; ++j) {
      const RowKind kind = padded_row_kind(b, k0 + j);
      int64_t &a = at[m * st.batch + j];
      if (kind == kRowZero || *sm.above > 0) {
        if (kind != kRowZero) --*sm.above;  // a row above the sub-window
        a = -1;
        continue;
      }
      a = pos;
      pos += sm.row_bytes;
    }
    // The stream moves past the batch's rows, past the end of the file too,
    // as reading them one by one would leave it.
    if (qvl_seek64(sm.file, pos, SEEK_SET) != 0)
      edit_error_format(kReadFailed, "cannot move the stream of block %d", b.Nb);
  }
}

bool read_row_at(const Stream &s, int m, float *row, int64_t at, int64_t *got) {
  const size_t bytes = (size_t)s.row_bytes;
  if (at < 0) {
    memset(row, 0, bytes);
    *got = (int64_t)bytes;
    return true;
  }
  *got = bytes == 0 ? 0 : qvl_read_at(s.file, row, bytes, at);
  if (*got < 0) stream_read_failed(s, m);
  return *got == (int64_t)bytes;
}

int finish_batch_reads(const Block &b, const Stream *s, int n, const AveragingStore &st, int k0,
                       int count, const int64_t *at, const int64_t *got, int *who, bool *redo) {
  for (int j = 0; j < count; ++j) {
    redo[j] = false;
    for (int m = 0; m < n; ++m) {
      const int64_t bytes = s[m].row_bytes, g = got[m * st.batch + j];
      if (at[m * st.batch + j] < 0 || g == bytes) continue;
      if (padded_row_kind(b, k0 + j) == kRowData) {
        *who = stream_number(s[m], m);
        return j;
      }
      // A margin row past the end of the file: its missing samples are zero.
      const int64_t kept = g - g % 4;
      memset((char *)st.rows[m * st.batch + j] + kept, 0, (size_t)(bytes - kept));
      redo[j] = true;
    }
  }
  return count;
}

void averaging_progress(const Block &b, int i0, int i1) {
  if (b.NbBlock != 1) return;
  if (i0 < 0) i0 = 0;
  if (i1 > b.NligBlock) i1 = b.NligBlock;
  for (int i = i0; i < i1; ++i) progress_polarimetric(i, b.NligBlock);
}

namespace {

constexpr int kMaxRows = 64;  // window rows whose row addresses are tabled

// Output rows of the ring side by side: rows(rr, r) is the ring row that
// holds logical window row r of output row rr of the call.
struct RingTable {
  const float *const *rows;
  int L;
  const float *operator()(int rr, int r) const { return rows[rr * L + r]; }
};
struct RingIndex {  // windows of more than kMaxRows rows
  float *const *ring;
  int ring_rows, i0, last;
  const float *operator()(int rr, int r) const {
    return ring[(i0 + (rr < last ? rr : last) + r) % ring_rows];
  }
};

// The running box mean of box_mean_row for kRowsAtOnce output rows and the
// four planes p0 .. p0+3 of each pixel, one vector: every lane is its own
// chain of float32 additions in the order of the scalar mean. Lanes of
// planes past np, and rows past nr, are not stored.
template <class Rows>
void box_mean_lanes(Rows rows, int L, int C, int ncol, int width, int p0, int np, int nr,
                    float ***M, int i0) {
  constexpr int RR = kRowsAtOnce;
  // Plane p of window column q: float ((p/4) * width + q) * 4 + p%4 of a row.
  auto at = [width](int p, int q) {
    return ((int64_t)(p / kLanes) * width + q) * kLanes + p % kLanes;
  };
  auto fresh_sum = [&](int rr, int p, int c) {
    float m = 0.0f;
    for (int r = 0; r < L; ++r)
      for (int q = 0; q < C; ++q) m = m + rows(rr, r)[at(p, c + q)];
    return m;
  };
  auto column_finite = [&](int rr, int p, int c) {
    for (int r = 0; r < L; ++r)
      if (!isfinite(rows(rr, r)[at(p, c)])) return false;
    return true;
  };
  // The sums of kTile columns are kept as they come, looked at for
  // non-finite values once a tile, then written out.
  constexpr int kTile = 32;
  v4f tile[kTile][RR];
  v4f m[RR];
  for (int rr = 0; rr < RR; ++rr) m[rr] = v4f{0.0f, 0.0f, 0.0f, 0.0f};
  for (int r = 0; r < L; ++r)
    for (int q = 0; q < C; ++q)
      for (int rr = 0; rr < RR; ++rr) m[rr] = m[rr] + load4(rows(rr, r) + at(p0, q));
  for (int c0 = 0; c0 < ncol; c0 += kTile) {
    const int c1 = ncol - c0 < kTile ? ncol : c0 + kTile;
    const int first = c0 == 0 ? 1 : c0;  // column 0 is summed in full above
    if (c0 == 0)
      for (int rr = 0; rr < RR; ++rr) tile[0][rr] = m[rr];
    v4f before[RR];  // the sums of column first-1
    for (int rr = 0; rr < RR; ++rr) before[rr] = m[rr];
    for (int c = first; c < c1; ++c) {
      const int64_t leave = at(p0, c - 1), enter = at(p0, c + C - 1);
      for (int r = 0; r < L; ++r)
        for (int rr = 0; rr < RR; ++rr) {
          const float *row = rows(rr, r);
          m[rr] = m[rr] - load4(row + leave);
          m[rr] = m[rr] + load4(row + enter);
        }
      for (int rr = 0; rr < RR; ++rr) tile[c - c0][rr] = m[rr];
    }
    // A running sum that meets a non-finite value stays non-finite, so a
    // lane that is finite at the tile's end needed no fresh sum in it. A lane
    // that is not is formed again one column at a time: a column whose
    // leaving column holds a non-finite value (its sum before was then not
    // finite) is summed afresh, every other one updated as above.
    v4i nonfinite = {0, 0, 0, 0};
    for (int rr = 0; rr < RR; ++rr) {
      const v4f z = m[rr] * 0.0f;
      nonfinite |= (z != z);
    }
    if ((nonfinite[0] | nonfinite[1] | nonfinite[2] | nonfinite[3]) != 0)
      for (int rr = 0; rr < RR; ++rr)
        for (int l = 0; l < kLanes; ++l) {
          if (isfinite(m[rr][l])) continue;
          const int p = p0 + l;
          float x = before[rr][l];
          for (int c = first; c < c1; ++c) {
            if (!isfinite(x) && !column_finite(rr, p, c - 1)) {
              x = fresh_sum(rr, p, c);
            } else {
              for (int r = 0; r < L; ++r) {
                x = x - rows(rr, r)[at(p, c - 1)];
                x = x + rows(rr, r)[at(p, c + C - 1)];
              }
            }
            tile[c - c0][rr][l] = x;
          }
          m[rr][l] = x;
        }
    // Out four columns at a time: the four lanes of four columns turned into
    // four columns of each of the four planes.
    const int len = c1 - c0, lanes = np < kLanes ? np : kLanes;
    for (int rr = 0; rr < nr; ++rr) {
      float *dst[kLanes];
      for (int l = 0; l < lanes; ++l) dst[l] = M[p0 + l][i0 + rr] + c0;
      int t = 0;
      for (; t + kLanes <= len; t += kLanes) {
        const v4f a0 = tile[t][rr], a1 = tile[t + 1][rr], a2 = tile[t + 2][rr], a3 = tile[t + 3][rr];
        for (int l = 0; l < lanes; ++l) store4(dst[l] + t, v4f{a0[l], a1[l], a2[l], a3[l]});
      }
      for (; t < len; ++t)
        for (int l = 0; l < lanes; ++l) dst[l][t] = tile[t][rr][l];
    }
  }
}

}  // namespace

void box_mean_ring(const AveragingStore &st, int nplanes, const Block &b, float ***M, int i0,
                   int count, int v) {
  const int L = b.NwinL, C = b.NwinC, ncol = b.Sub_Ncol, width = ncol + C;
  if (ncol <= 0 || nplanes <= 0 || count <= 0) return;
  // Rows past count repeat the last one and are not stored.
  const bool tabled = L <= kMaxRows;
  const float *table[kRowsAtOnce * kMaxRows];
  if (tabled)
    for (int rr = 0; rr < kRowsAtOnce; ++rr) {
      const int i = i0 + (rr < count ? rr : count - 1);
      for (int r = 0; r < L; ++r) table[rr * L + r] = st.ring[(i + r) % st.ring_rows];
    }
  const int p0 = v * kLanes;
  if (p0 >= nplanes) return;
  if (tabled)
    box_mean_lanes(RingTable{table, L}, L, C, ncol, width, p0, nplanes - p0, count, M, i0);
  else
    box_mean_lanes(RingIndex{st.ring, st.ring_rows, i0, count - 1}, L, C, ncol, width, p0,
                   nplanes - p0, count, M, i0);
}

void box_mean_row(float ***window, int ring, int base, int nplanes, const Block &b, float ***M,
                  int i) {
  const int L = b.NwinL, C = b.NwinC, ncol = b.Sub_Ncol, width = ncol + C;
  if (ncol <= 0 || nplanes <= 0) return;
  // The window rows into a ring laid out as the walk's (logical row r at ring
  // row (i + r) mod L, four planes a pixel, lanes past the last plane 0), then
  // the walk's kernel. Column width-1 is never read: it stays 0.
  AveragingStore st{};
  st.ring_rows = L;
  st.vectors = plane_vectors(nplanes);
  st.ring = matrix_float(L, width * st.vectors * kLanes);
  for (int r = 0; r < L; ++r) {
    float *dst = st.ring[(i + r) % L];
    for (int p = 0; p < nplanes; ++p) {
      const float *src = window[p][(base + r) % ring];
      for (int q = 0; q < width - 1; ++q)
        dst[((int64_t)(p / kLanes) * width + q) * kLanes + p % kLanes] = src[q];
    }
  }
  for (int v = 0; v < st.vectors; ++v) box_mean_ring(st, nplanes, b, M, i, 1, v);
  free_matrix_float(st.ring, L);
}

}  // namespace qvl_blockio
