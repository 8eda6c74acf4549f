// Block walk over element files: the one mechanism behind every block reader.
//
// A walk reads one block of rows of a set of streams (one stream for the
// single-band readers, several for the polarimetric ones), row by row, into
// each stream's scratch row, and hands every row of the set to the reader,
// which places it in its output (copy of the column sub-window, conversion,
// window of a running mean). Frames:
//   - file row y of a block with first data row y0 (= Off_lig + the heights
//     of the blocks before it) is output row y - y0 + hL of the padded block;
//   - the top margin of block 0 and the bottom margin of the last block are
//     zero rows; every other margin row is the file's neighbouring row;
//   - block 0 starts Off_lig rows into the file, a later block first steps
//     back NwinL-1 rows, so that it re-reads the previous block's last hL data
//     rows (its top margin) and hL bottom-margin rows (its first data rows).
// The only state between blocks is each stream's position.
//
// Rows outside the sub-window are zero in every block, so that any plan
// gives the rows of a one-block plan: when early blocks are shorter than hL
// a later block's step back reaches above Off_lig, and those margin rows are
// delivered as zeros, not read; when the blocks after a block hold fewer
// than hL rows, its bottom margin reaches below the sub-window's last row,
// and those rows are read (the stream moves past them) and delivered as
// zeros.
// Rows that a file does not hold: a data row ends the process; a margin row
// past the end of the file reads as zeros and the position still moves one
// row, so the next block steps back to the right place.
#ifndef QVL_BLOCKIO_WALK_H
#define QVL_BLOCKIO_WALK_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"

namespace qvl_blockio {

// Fatal-error texts shared by the readers and writers.
extern const char *const kOpenFailed;   // "Could not open input file : "
extern const char *const kReadFailed;   // a read error
extern const char *const kFileTooShort; // a data row that the file does not hold
extern const char *const kWriteFailed;  // a write that failed (disk full)

// Refuses window sizes that are even or below 1 (op names the operation).
void check_window(const char *op, int NwinL, int NwinC);

// Geometry of one block of a walk: the ints that every block reader takes.
struct Block {
  int Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol;
  int hL() const { return (NwinL - 1) / 2; }
  int hC() const { return (NwinC - 1) / 2; }
  bool last() const { return Nb == NbBlock - 1; }
};

// Refuses a block the walk cannot serve: Nb outside 0 .. NbBlock-1, a
// negative height or offset, even windows, a column window outside the row.
void check_block(const char *reader, const Block &b);

// What init_matrix_block made, so that the readers can refuse file rows
// wider than the scratch rows (nullptr and 0 until it runs).
struct ScratchMade {
  const float *vc, *vf;
  float *const *mc;
  float **const *mf;
  int64_t ncol;     // _VF_in: ncol floats; _VC_in and each _MC_in row: 2*ncol
  int64_t npolar;   // _MF_in planes
  int64_t nwinl;    // _MF_in rows a plane
  int64_t mf_cols;  // _MF_in floats a row
};
extern ScratchMade g_made;

// Refuses a scratch row that is missing, or that init_matrix_block made
// (row == made) with fewer than items elements. A row allocated by the tool
// itself is taken as wide enough.
void require_scratch(const void *row, const void *made, int64_t made_items, int64_t items,
                     const char *name);

// One stream of a walk: its file and the scratch row that receives each of
// its file rows (row_bytes bytes).
struct Stream {
  FILE *file;
  void *row;
  int64_t row_bytes;
  int64_t zero_rows;  // rows above the sub-window still to deliver (set by walk_start)
  int id = -1;        // stream number in messages (-1: its place in the walk)
  // The count of rows above the sub-window of this stream's FILE: its own
  // zero_rows, or that of the first stream of the set given the same FILE
  // (set by walk_start).
  int64_t *above = nullptr;
};

// Start of a block: a stream whose file is a directory is refused (it opens
// on POSIX, and no read of it succeeds); block 0 moves every stream Off_lig
// rows on (a stream that cannot seek reads and drops them); a later block
// steps every stream back NwinL-1 rows (64-bit offsets). A step that goes
// above the sub-window's first row leaves the FILE there, and the rows that
// it stands above are counted in *above: each row then read from that FILE,
// by any stream given it, is a zero row and uses one of them up.
void walk_start(const Block &b, Stream *s, int n);

// Next row of stream k of the set s into its scratch row. data: the block
// needs this row (missing: fatal, row counts from 0 at the block's first
// output row); otherwise missing samples read as zeros.
void walk_read_stream(const Block &b, Stream *s, int k, bool data, int out_row);

// Data rows of a block read at once by a walk in place.
constexpr int kRunRows = 32;

// The number that names stream k of a set in messages: its id, or k.
int stream_number(const Stream &s, int k);

// A read of stream k of a set that failed (not the end of its file): ends
// the process with kReadFailed, naming the stream.
[[noreturn]] void stream_read_failed(const Stream &s, int k);

// A data row that the file of stream number `stream` does not hold: ends the
// process with kFileTooShort, naming the stream, the block and the output
// row.
[[noreturn]] void stream_too_short(int stream, int Nb, int out_row);

// Reads up to count rows of stream k of a set straight into rows[0 ..
// count-1]; returns how many whole rows the file held. A read error ends the
// process with kReadFailed and file, or by stream_read_failed when file is
// null.
int read_run(Stream &s, void *const *rows, int count, const char *file, int k = 0);

// Bottom-margin rows of a block that hold rows of the sub-window (0 .. hL):
// the rows of the blocks that follow it, at most hL; 0 in the last block.
// The plan is read from the suite's globals NbBlock and NligBlock[] when they
// describe this walk (NbBlock and the entry of block Nb equal the block's);
// a walk over a plan held elsewhere cannot see where the sub-window ends and
// reads all hL rows from the file.
int margin_rows_inside(const Block &b);

// True when two streams of the set are the same FILE.
bool shares_file(const Stream *s, int n);

// The padded walk of one block: output rows 0 .. NligBlock+NwinL-2, each
// placed by place(out_row) once the scratch rows hold it; progress(i) runs at
// the start of body row i (output row hL+i), i = 0 .. NligBlock+hL-1.
// aim(out_row) runs before each row of the set is read or zeroed; a reader
// whose output row can take a whole file row points the streams' rows at it
// there, and the row is then read in place.
//
// Bottom-margin rows below the sub-window (past margin_rows_inside) are zero
// rows, as in the last block; the streams still move past them, as past a
// margin row that the file does not hold, so that the next block steps back
// to the right place.
//
// each(k, out_row), when given, runs as soon as stream k's row of the set is
// in its scratch row, before the next stream is read: streams may then share
// one scratch row, each row placed from it in turn (a walk in place takes
// none).
//
// A walk in place (in_place, with aim pointing every s[k].row at its output
// row) over streams of files of their own reads the block's data rows
// kRunRows at a time, stream after stream, straight into their output rows:
// fewer calls, and the same rows, positions and console lines as reading row
// by row, the streams in index order for each row (the progress of each row
// comes before the failure of the first row, in that order, that a file does
// not hold). Streams that share a FILE are read row by row.
struct EachStream {
  void operator()(int, int) const {}
};

template <class Aim, class Place, class Progress, class Each = EachStream>
void padded_walk(const Block &b, Stream *s, int n, Aim aim, Place place, Progress progress,
                 bool in_place = false, Each each = Each()) {
  const int hL = b.hL(), inside = margin_rows_inside(b);
  enum { kZero, kRead, kData, kBelow };
  // One row of the set, stream after stream.
  auto set_row = [&](int how, int out_row) {
    for (int k = 0; k < n; ++k) {
      if (how == kZero)
        memset(s[k].row, 0, (size_t)s[k].row_bytes);
      else
        walk_read_stream(b, s, k, how == kData, out_row);
      if (how == kBelow) memset(s[k].row, 0, (size_t)s[k].row_bytes);  // below the sub-window
      each(k, out_row);
    }
  };
  walk_start(b, s, n);
  for (int r = 0; r < hL; ++r) {
    aim(r);
    set_row(b.Nb == 0 ? kZero : kRead, r);
    place(r);
  }
  bool runs = in_place && n <= QVL_MAX_STREAMS && !shares_file(s, n);
  for (int k = 0; k < n && runs; ++k) runs = *s[k].above == 0;
  for (int i = 0; i < b.NligBlock + hL;) {
    if (runs && i < b.NligBlock) {
      const int count = b.NligBlock - i < kRunRows ? b.NligBlock - i : kRunRows;
      void *rows[QVL_MAX_STREAMS][kRunRows];
      int whole[QVL_MAX_STREAMS];
      for (int j = 0; j < count; ++j) {
        aim(hL + i + j);
        for (int k = 0; k < n; ++k) rows[k][j] = s[k].row;
      }
      for (int k = 0; k < n; ++k) whole[k] = read_run(s[k], rows[k], count, nullptr, k);
      for (int j = 0; j < count; ++j, ++i) {
        progress(i);
        for (int k = 0; k < n; ++k)
          if (j >= whole[k]) stream_too_short(stream_number(s[k], k), b.Nb, hL + i);
        place(hL + i);
      }
      continue;
    }
    progress(i);
    aim(hL + i);
    set_row(i < b.NligBlock ? kData : b.last() ? kZero : i - b.NligBlock < inside ? kRead : kBelow,
            hL + i);
    place(hL + i);
    ++i;
  }
}

template <class Place, class Progress>
void padded_walk(const Block &b, Stream *s, int n, Place place, Progress progress) {
  padded_walk(b, s, n, [](int) {}, place, progress);
}

// ---- Averaging walk ---------------------------------------------------------
//
// The readers that deliver window means (one value per data pixel, no
// margins) walk the same rows as the padded walk, in the same order and with
// the same zero rows (top margin of block 0, rows above Off_lig, bottom
// margin of the last block, which is not read, rows below the sub-window,
// which are read and dropped), so the streams stand where
// the padded walk leaves them after every block. Each row of the set is
// converted into one row of the window: nplanes planes of Sub_Ncol + NwinC
// floats, zero in columns 0 .. hC-1 and after hC + Sub_Ncol - 1. Output row
// i of the block is the running box mean of the window rows that hold data
// rows i-hL .. i+hL.
//
// The window's rows are used as a ring (the row of padded row k is k mod the
// ring size), which gives the same values as shifting the rows up by one
// after each output row. Every window value is divided by n = (float)(NwinL *
// NwinC) once, when its row is converted, and the box mean adds and
// subtracts the quotients: the same float32 operations as dividing each value
// where it is added. The walk holds the window rows of a batch of output rows
// in storage of its own, allocated for the call.

// One row of the averaging window: out[p] is the row of plane p from its
// data column 0 (window column hC); a filler writes out[p][0 .. Sub_Ncol-1].
struct WindowRow {
  float ***planes;
  int row;  // row of each plane
  int col;  // window column of data column 0 (hC)
  float *operator[](int p) const { return planes[p][row] + col; }
};

// Refuses a window that the averaging walk cannot use: missing, or made by
// init_matrix_block (window == g_made.mf) with fewer than nplanes planes,
// fewer than NwinL rows or rows narrower than Sub_Ncol + NwinC floats. A
// window allocated by the tool itself is taken as large enough.
void require_window(const char *reader, float ***window, int nplanes, const Block &b);

// Running box mean of output row i into M[p][i][0 .. Sub_Ncol-1], p = 0 ..
// nplanes-1, from a window held plane by plane. Logical window row r (r = 0
// .. NwinL-1, data row i-hL+r) of plane p is window[p][(base + r) mod ring];
// its values are already divided by n. Column 0 is summed in full (rows
// outer, columns inner); column c >= 1 starts from column c-1 and, for each
// window row, subtracts the leaving value (column c-1) and then adds the
// entering one (column c+NwinC-1), all in float32. A column whose leaving
// window column holds a non-finite value is summed afresh as column 0 is, and
// the running update resumes from it, so a NaN or an infinity reaches only
// the means whose window holds it; finite data keep every bit of the running
// update. Reads columns 0 .. Sub_Ncol+NwinC-2 of the window rows; writes only
// row i of M: rows may be formed by several threads at once. The values are
// formed by the averaging walk's kernel (box_mean_ring) from a copy of the
// rows in its layout.
void box_mean_row(float ***window, int ring, int base, int nplanes, const Block &b, float ***M,
                  int i);

// Averaging walk of one block over the n streams s (n <= QVL_MAX_STREAMS) into
// rows 0 .. NligBlock-1 of planes 0 .. nplanes-1 of M (Sub_Ncol floats each),
// window is the readers' averaging window (_MF_in, checked by
// require_window before the walk); the walk keeps its window rows in storage
// of its own. s[k].row is a scratch row of stream k (row_bytes bytes, a
// multiple of 4), or nullptr (the walk lends one of its own for the call:
// s[k].row is nullptr again on return); the walk reads the rows of a batch
// into storage of its own, several rows of a stream a call, or at their
// offsets from the threads of the team where every file of the set allows it.
// fill(in, out) converts one row of the set into one window row: in[k] is
// the file row of stream k (s[k].row_bytes bytes, read as floats: complex
// samples interleaved), out a WindowRow whose data columns 0 .. Sub_Ncol-1
// of every plane 0 .. nplanes-1 it must all write (file column Off_col + c
// into data column c); the walk has set the margins. Rows of zeros are
// converted like read ones, so fill must turn zero samples into zeros (every
// target-vector conversion does). fill reads only in and writes only out: it
// may be called for several rows at once from the threads of a team.
// Progress: when NbBlock is 1, progress_polarimetric over the R output rows,
// row i at its start. The caller checks the block (check_block), the window
// (require_window) and the scratch rows beforehand.
template <class Fill>
void averaging_walk(const Block &b, Stream *s, int n, float ***window, int nplanes, float ***M,
                    Fill fill);

// Progress of the polarimetric readers at the start of row i of N counted
// rows: N >= 20 prints 100*i/(N-1) where i is a multiple of N/20, fewer rows
// follow PrintfLine's rule for short loops.
void progress_polarimetric(int i, int N);

// Sets elements [0, left) and [left+data, width) of row to 0: the margins
// around the data of a padded row.
template <class T>
void zero_margins(T *row, int64_t left, int64_t data, int64_t width) {
  for (int64_t k = 0; k < left; ++k) row[k] = 0;
  for (int64_t k = left + data; k < width; ++k) row[k] = 0;
}


// Writes bytes bytes; a failed write ends the process with kWriteFailed and who.
void write_bytes(FILE *f, const void *src, size_t bytes, const char *who);

// Writes rows row_off .. row_off+nrow-1 of M, items elements from element
// col_off of each, kRunRows rows a call; a failed write ends the process with
// kWriteFailed and who.
template <class T>
void write_rows(FILE *f, T *const *M, int nrow, int64_t items, int row_off, int64_t col_off,
                const char *who) {
  const void *rows[kRunRows];
  for (int i = 0; i < nrow; i += kRunRows) {
    const int count = nrow - i < kRunRows ? nrow - i : kRunRows;
    for (int j = 0; j < count; ++j) rows[j] = M[row_off + i + j] + col_off;
    if (qvl_write_rows(f, rows, count, (size_t)items * sizeof(T)) != 0) edit_error(kWriteFailed, who);
  }
}

// ---- Averaging walk: implementation ------------------------------------
//
// The rows of the set are read a batch at a time (by the team at their
// offsets, or several rows of a stream a call), converted into a ring of
// window rows by the team of threads, one row an iteration, and the batch's
// output rows are then formed by the team, eight rows and four planes an
// iteration (static schedule: every row is computed alone, so the result is
// the same for any number of threads). Progress lines come in the
// order of the output rows, each before the failure of a row that the file
// does not hold when the row-by-row walk would have printed it first.

// Kinds of the padded rows of a block (k = 0 .. NligBlock+NwinL-2): a zero
// row that is not read, a margin or data row read from the file, and a
// bottom-margin row below the sub-window, read (the stream moves past it) and
// taken as zeros.
enum RowKind : unsigned char { kRowZero, kRowMargin, kRowData, kRowBelow };
RowKind padded_row_kind(const Block &b, int k);

// Working storage of one averaging walk. The filler writes the rows of a
// batch plane by plane (`planar`: [plane][row of the batch][column]); each
// row, divided by n, is then kept in a ring of window rows four planes at a
// time (`ring`: row of the ring, then the vectors of planes 4v .. 4v+3, each
// holding window column q at floats 4q .. 4q+3), so that the box mean reads
// four planes of a pixel at once.
struct AveragingStore {
  float **ring;
  int ring_rows;
  int vectors;  // vectors of four planes a pixel
  float ***planar;
  int batch;
  float **rows;  // rows[m * batch + j]: row j of a batch of stream m
  int rows_at_once;  // output rows that one call of box_mean_ring forms
};
AveragingStore averaging_store(const Block &b, Stream *s, int n, int nplanes);
void release_averaging_store(AveragingStore &st, Stream *s, int n, int nplanes);

// Reads padded rows k0 .. k0+count-1 of every stream into the batch rows
// (zero rows and rows above the sub-window set to 0, margin rows past the
// end of a file zero-filled), several rows of a stream a call, or row by row
// when two streams share a FILE. Returns count, or the offset of the first row
// that the row-by-row walk would have found missing (a data row that a
// stream does not hold), that stream's number in *who.
int read_batch(const Block &b, Stream *s, int n, const AveragingStore &st, int k0, int count,
               int *who);

// Progress of output rows i0 .. i1-1 (clipped to the block) when the plan
// has one block.
void averaging_progress(const Block &b, int i0, int i1);

// Row j of the batch for padded row k: its planar rows from the filler
// (margins set here first), or a zero row; then into the ring, divided by n.
void planar_margins(const AveragingStore &st, int j, int nplanes, const Block &b);
void ring_store(const AveragingStore &st, int j, int k, bool zero, int nplanes, const Block &b);

// Output rows i0 .. i0+count-1 (count <= rows_at_once) of planes 4v ..
// 4v+3 (those below nplanes) from the ring: the running box mean of
// box_mean_row, four planes at a time.
void box_mean_ring(const AveragingStore &st, int nplanes, const Block &b, float ***M, int i0,
                   int count, int v);

// Rows of the set read at once, at most.
constexpr int kAveragingBatch = 64;

// Reads at offsets, for streams whose files allow it (qvl_can_read_at; a
// file given twice is read in order instead, as the row-by-row walk does): the
// offsets of the batch's rows are planned first, on the calling thread, and
// the streams moved past them (at[m * batch + j]: offset of row j of stream
// m, -1 for a zero row); the team then reads row j of every stream in the
// iteration that converts it (read_row_at: false for a row that the file
// holds only in part, got its bytes); finish_batch_reads then zero-fills the
// margin rows past the end of a file (redo[j]: row j to convert again) and
// returns, as read_batch does, count or the first missing data row.
bool can_read_at(const Stream *s, int n);
void plan_batch_reads(const Block &b, Stream *s, int n, const AveragingStore &st, int k0,
                      int count, int64_t *at);
bool read_row_at(const Stream &s, int m, float *row, int64_t at, int64_t *got);
int finish_batch_reads(const Block &b, const Stream *s, int n, const AveragingStore &st, int k0,
                       int count, const int64_t *at, const int64_t *got, int *who, bool *redo);

template <class Fill>
void averaging_walk(const Block &b, Stream *s, int n, float ***window, int nplanes, float ***M,
                    Fill fill) {
  (void)window;
  if (n > QVL_MAX_STREAMS)
    edit_error_format("Too many streams in one file set : ", "%d streams, at most %d", n,
                      QVL_MAX_STREAMS);
  const int L = b.NwinL, rows = b.NligBlock + L - 1, hC = b.hC();
  AveragingStore st = averaging_store(b, s, n, nplanes);
  walk_start(b, s, n);
  const bool at_offsets = can_read_at(s, n);
  int64_t at[QVL_MAX_STREAMS * kAveragingBatch], got[QVL_MAX_STREAMS * kAveragingBatch];
  bool redo[kAveragingBatch];
  for (int k0 = 0; k0 < rows; k0 += st.batch) {
    const int count = rows - k0 < st.batch ? rows - k0 : st.batch;
    // Row j of the batch (padded row k0 + j) into the ring.
    auto convert_row = [&](int j) {
      const RowKind kind = padded_row_kind(b, k0 + j);
      const bool zero = kind == kRowZero || kind == kRowBelow;
      if (!zero) {
        const float *in[QVL_MAX_STREAMS];
        for (int m = 0; m < n; ++m) in[m] = st.rows[m * st.batch + j];
        planar_margins(st, j, nplanes, b);
        fill((const float *const *)in, WindowRow{st.planar, j, hC});
      }
      ring_store(st, j, k0 + j, zero, nplanes, b);
    };
    // Padded row k enters the window of output row k - (L-1).
    const int i0 = k0 - (L - 1), i1 = k0 + count - (L - 1);
    int who = 0, held = count;
    if (at_offsets)
      plan_batch_reads(b, s, n, st, k0, count, at);
    else
      held = read_batch(b, s, n, st, k0, count, &who);
    if (held == count) {
#pragma omp parallel for schedule(static)
      for (int j = 0; j < count; ++j) {
        if (at_offsets) {
          bool whole = true;
          for (int m = 0; m < n; ++m)
            whole = read_row_at(s[m], m, st.rows[m * st.batch + j], at[m * st.batch + j],
                                &got[m * st.batch + j]) &&
                    whole;
          if (!whole) continue;  // a row past the end of a file: below
        }
        convert_row(j);
      }
      if (at_offsets) held = finish_batch_reads(b, s, n, st, k0, count, at, got, &who, redo);
    }
    if (held < count) {
      averaging_progress(b, i0, k0 + held - (L - 1) + 1);
      stream_too_short(who, b.Nb, k0 + held);
    }
    averaging_progress(b, i0, i1);
    if (at_offsets)
      for (int j = 0; j < count; ++j)
        if (redo[j]) convert_row(j);
    // The batch's output rows, rows_at_once rows and four planes an iteration.
    const int first = i0 > 0 ? i0 : 0, per = st.rows_at_once;
    const int groups = i1 > first ? (i1 - first + per - 1) / per : 0;
#pragma omp parallel for schedule(static)
    for (int g = 0; g < groups * st.vectors; ++g) {
      const int i = first + g / st.vectors * per;
      box_mean_ring(st, nplanes, b, M, i, i1 - i < per ? i1 - i : per, g % st.vectors);
    }
  }
  release_averaging_store(st, s, n, nplanes);
}

}  // namespace qvl_blockio

#endif
