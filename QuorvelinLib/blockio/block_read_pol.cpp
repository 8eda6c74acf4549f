// Block readers of full-polarimetric (four S2 streams) and dual-polarisation
// (two streams of a channel pair) file sets: margin-padded blocks, window
// means and single elements, converted to the requested representation while
// reading (see walk.h for the padded and the averaging walk).
#include <stdint.h>
#include <string.h>

#include <initializer_list>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/target.h"
#include "QuorvelinLib/qvl_globals.h"

using namespace qvl_blockio;
using namespace qvl_target;

namespace {

// ---- Keys ------------------------------------------------------------------

// One row of every plane of a converted representation: ch holds the channel
// rows from the first column of the sub-window, out[p] the row of plane p
// from its first data column.
typedef void (*rows_fn)(const float *const *ch, float *const *out, int ncol);
// One row of plane elt only; false (nothing written) for a plane outside the
// representation.
typedef bool (*element_fn)(const float *const *ch, int elt, float *out, int ncol);

template <int NCH, int N, target_form Form>
void planes_of(const float *const *ch, float *const *out, int ncol) {
  target_row_planes<NCH, N, Form>(ch, out, ncol);
}
template <int NCH, int N, target_form Form>
void intensities_of(const float *const *ch, float *const *out, int ncol) {
  target_row_intensities<NCH, N, Form>(ch, out, ncol);
}
template <int NCH, int N, target_form Form>
bool matrix_element_of(const float *const *ch, int elt, float *out, int ncol) {
  const plane_elt e = plane_element(N, elt);
  if (!e.valid) return false;
  target_row_element<NCH, N, Form>(ch, e.i, e.j, e.part, out, ncol);
  return true;
}
template <int NCH, int N, target_form Form>
bool intensity_element_of(const float *const *ch, int elt, float *out, int ncol) {
  if (elt < 0 || elt >= N) return false;
  target_row_element<NCH, N, Form>(ch, elt, elt, ELT_DIAG, out, ncol);
  return true;
}

struct Converted {
  const char *key;
  int planes;
  rows_fn rows;
  element_fn element;
};

// Converted keys of a scattering set (channels s11, s12, s21, s22). The
// cross-polar intensity of "IPPpp4" is |(s12 + s21)/sqrt2|^2, the middle
// component of the C3 target vector.
const Converted kS2Converted[] = {
    {"IPPpp4", 3, intensities_of<4, 3, target_C3>, intensity_element_of<4, 3, target_C3>},
    {"IPPpp5", 2, intensities_of<4, 2, pair_pp1>, intensity_element_of<4, 2, pair_pp1>},
    {"IPPpp6", 2, intensities_of<4, 2, pair_pp2>, intensity_element_of<4, 2, pair_pp2>},
    {"IPPpp7", 2, intensities_of<4, 2, pair_pp3>, intensity_element_of<4, 2, pair_pp3>},
    {"T3", 9, planes_of<4, 3, target_T3>, matrix_element_of<4, 3, target_T3>},
    {"T4", 16, planes_of<4, 4, target_T4>, matrix_element_of<4, 4, target_T4>},
    {"C3", 9, planes_of<4, 3, target_C3>, matrix_element_of<4, 3, target_C3>},
    {"C4", 16, planes_of<4, 4, target_C4>, matrix_element_of<4, 4, target_C4>},
};

// Complex keys of a scattering set: the streams copied, channel by channel.
struct Complex {
  const char *key;
  int channels;
  int stream[4];
};
const Complex kS2Complex[] = {
    {"S2", 4, {0, 1, 2, 3}},
    {"SPPpp1", 2, {0, 2}},
    {"SPPpp2", 2, {3, 1}},
    {"SPPpp3", 2, {0, 3}},
};

// Classes of a channel pair (e1, e2).
const Converted kPairIPP = {"IPP", 2, intensities_of<2, 2, target_C2>,
                            intensity_element_of<2, 2, target_C2>};
const Converted kPairC2 = {"C2", 4, planes_of<2, 2, target_C2>, matrix_element_of<2, 2, target_C2>};
const Converted kPairT2 = {"T2", 4, planes_of<2, 2, target_T2>, matrix_element_of<2, 2, target_T2>};

bool key_in(const char *key, std::initializer_list<const char *> keys) {
  for (const char *k : keys)
    if (strcmp(key, k) == 0) return true;
  return false;
}

template <class T, size_t N>
const T *find_key(const T (&table)[N], const char *key) {
  for (const T &t : table)
    if (strcmp(key, t.key) == 0) return &t;
  return nullptr;
}

// Class of a pair key; nullptr for the complex class (SPP), which the
// element reader does not have: there, spp_default gives the IPP class.
const Converted *pair_class(const char *key, bool spp_is_ipp) {
  if (key_in(key, {"IPPpp5", "IPPpp6", "IPPpp7"})) return &kPairIPP;
  if (key_in(key, {"C2", "C2pp1", "C2pp2", "C2pp3"})) return &kPairC2;
  if (key_in(key, {"T2", "T2pp1", "T2pp2", "T2pp3"})) return &kPairT2;
  return spp_is_ipp ? &kPairIPP : nullptr;
}

// ---- Checks ------------------------------------------------------------------

void require_planes(const char *reader, const char *key, int planes, int NpolarOut) {
  if (NpolarOut != planes)
    edit_error_format("NpolarOut is not the plane count of the output representation : ",
                      "%s with PolTypeOut %s (%d planes), NpolarOut = %d", reader, key, planes,
                      NpolarOut);
}

// The walk's arguments and the channel scratch rows _MC_in that the reader
// uses (rows 0 .. channels-1).
void check_reader(const char *reader, const Block &b, int channels) {
  check_block(reader, b);
  if (_MC_in == nullptr) edit_error_format("Scratch row not allocated : ", "_MC_in for %s", reader);
  for (int k = 0; k < channels; ++k)
    require_scratch(_MC_in[k], g_made.mc ? g_made.mc[k] : nullptr, 2 * g_made.ncol,
                    2 * (int64_t)b.Ncol, "_MC_in");
}

// Stream k of a set of complex streams, read into _MC_in row `row`.
Stream channel_stream(FILE *f, int row, const Block &b, int id = -1) {
  return Stream{f, _MC_in[row], (int64_t)b.Ncol * 8, 0, id};
}

// ---- Walks -------------------------------------------------------------------

// Progress of the padded readers: over the body rows when there is one block.
auto body_progress(const Block &b) {
  const bool show = b.NbBlock == 1;
  const int counted = b.NligBlock + b.hL();
  return [show, counted](int i) {
    if (show) progress_polarimetric(i, counted);
  };
}

// Channel rows of a set from the sub-window's first column.
struct Channels {
  const float *ch[4];
  Channels(const float *const *rows, int n, int Off_col) {
    for (int m = 0; m < n; ++m) ch[m] = rows[m] + 2 * (int64_t)Off_col;
  }
};

// Padded complex channels 0 .. n-1 of M from streams s[0 .. n-1] (rows in
// _MC_in rows 0 .. n-1).
void padded_complex(const Block &b, Stream *s, int n, float ***M) {
  const int64_t left = 2 * (int64_t)b.hC(), data = 2 * (int64_t)b.Sub_Ncol;
  const int64_t width = 2 * ((int64_t)b.Sub_Ncol + b.NwinC);
  padded_walk(
      b, s, n,
      [&](int k) {
        for (int p = 0; p < n; ++p) {
          float *row = M[p][k];
          zero_margins(row, left, data, width);
          memcpy(row + left, (const float *)s[p].row + 2 * (int64_t)b.Off_col,
                 (size_t)data * sizeof(float));
        }
      },
      body_progress(b));
}

// Padded planes 0 .. nplanes-1 of M converted from streams s[0 .. n-1]
// (a key of nplanes planes, or none: zero planes).
void padded_converted(const Block &b, Stream *s, int n, const Converted *key, int nplanes,
                      float ***M) {
  const int hC = b.hC(), width = b.Sub_Ncol + b.NwinC;
  padded_walk(
      b, s, n,
      [&](int k) {
        if (key == nullptr) {
          for (int p = 0; p < nplanes; ++p) memset(M[p][k], 0, (size_t)width * sizeof(float));
          return;
        }
        float *out[16];
        for (int p = 0; p < key->planes; ++p) {
          zero_margins(M[p][k], hC, b.Sub_Ncol, width);
          out[p] = M[p][k] + hC;
        }
        const float *rows[4];
        for (int m = 0; m < n; ++m) rows[m] = (const float *)s[m].row;
        key->rows(Channels(rows, n, b.Off_col).ch, out, b.Sub_Ncol);
      },
      body_progress(b));
}

// One padded plane M: element elt of key (zero when the key is none or elt
// is outside it).
void padded_element(const Block &b, Stream *s, int n, const Converted *key, int elt, float **M) {
  const int hC = b.hC(), width = b.Sub_Ncol + b.NwinC;
  padded_walk(
      b, s, n,
      [&](int k) {
        const float *rows[4];
        for (int m = 0; m < n; ++m) rows[m] = (const float *)s[m].row;
        zero_margins(M[k], hC, b.Sub_Ncol, width);
        if (key == nullptr || !key->element(Channels(rows, n, b.Off_col).ch, elt, M[k] + hC, b.Sub_Ncol))
          memset(M[k] + hC, 0, (size_t)b.Sub_Ncol * sizeof(float));
      },
      body_progress(b));
}

// The copying branch of the averaging readers: block 0 skips Off_lig rows
// of every stream of skip (n_skip streams); then the NligBlock rows of the
// streams s[0 .. n-1] are copied, sub-window only, into complex channels
// 0 .. n-1 of M, no margins, no window, no step back and no progress.
void copying_walk(const Block &b, Stream *skip, int n_skip, Stream *s, int n, float ***M) {
  if (b.Nb == 0) walk_start(b, skip, n_skip);
  Block plain = b;  // no window: no step back, no margins
  plain.NwinL = plain.NwinC = 1;
  plain.Off_lig = 0;  // the skip is done
  const int64_t data = 2 * (int64_t)b.Sub_Ncol;
  padded_walk(
      plain, s, n,
      [&](int i) {
        for (int p = 0; p < n; ++p)
          memcpy(M[p][i], (const float *)s[p].row + 2 * (int64_t)b.Off_col,
                 (size_t)data * sizeof(float));
      },
      [](int) {});
}

// Window means of planes 0 .. nplanes-1 of M converted from streams
// s[0 .. n-1] (a key of nplanes planes, or none: zero planes; a negative
// count fills none and still reads the streams).
void averaged_converted(const char *reader, const Block &b, Stream *s, int n, const Converted *key,
                        int nplanes, float ***M) {
  if (nplanes < 0) nplanes = 0;
  require_window(reader, _MF_in, nplanes, b);
  const int Sub_Ncol = b.Sub_Ncol, Off_col = b.Off_col;
  averaging_walk(b, s, n, _MF_in, nplanes, M, [=](const float *const *in, const WindowRow &w) {
    if (key == nullptr) {
      for (int p = 0; p < nplanes; ++p) memset(w[p], 0, (size_t)Sub_Ncol * sizeof(float));
      return;
    }
    float *out[16];
    for (int p = 0; p < key->planes; ++p) out[p] = w[p];
    key->rows(Channels(in, n, Off_col).ch, out, Sub_Ncol);
  });
}

// ---- Scattering sets -----------------------------------------------------------

void four_streams(FILE **streams, const Block &b, Stream *s) {
  for (int k = 0; k < 4; ++k) s[k] = channel_stream(streams[k], k, b);
}

// The streams that a complex key reads (into _MC_in rows 0, 1, ...) and the
// ones it leaves, which only skip Off_lig rows in block 0.
struct ComplexSet {
  Stream read[4], unread[4];
  int n_read = 0, n_unread = 0;
  ComplexSet(FILE **streams, const Complex &key, const Block &b) {
    bool used[4] = {false, false, false, false};
    for (int m = 0; m < key.channels; ++m) {
      read[n_read] = channel_stream(streams[key.stream[m]], n_read, b, key.stream[m]);
      ++n_read;
      used[key.stream[m]] = true;
    }
    for (int k = 0; k < 4; ++k)
      if (!used[k]) unread[n_unread++] = Stream{streams[k], _MC_in[k], (int64_t)b.Ncol * 8, 0};
  }
};

}  // namespace

extern "C" {

int read_block_S2_noavg(FILE **streams, float ***M, const char *PolTypeOut, int NpolarOut, int Nb,
                        int NbBlock, int NligBlock, int Sub_Ncol, int NwinL, int NwinC,
                        int Off_lig, int Off_col, int Ncol) {
  static const char kReader[] = "read_block_S2_noavg";
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  check_reader(kReader, b, 4);
  if (const Complex *key = find_key(kS2Complex, PolTypeOut)) {
    require_planes(kReader, PolTypeOut, key->channels, NpolarOut);
    ComplexSet set(streams, *key, b);
    // Streams that the key does not read stay Off_lig rows in.
    if (b.Nb == 0) walk_start(b, set.unread, set.n_unread);
    padded_complex(b, set.read, set.n_read, M);
    return 1;
  }
  const Converted *key = find_key(kS2Converted, PolTypeOut);
  if (key) require_planes(kReader, PolTypeOut, key->planes, NpolarOut);
  Stream s[4];
  four_streams(streams, b, s);
  padded_converted(b, s, 4, key, NpolarOut, M);
  return 1;
}

int read_block_S2_avg(FILE **streams, float ***M, const char *PolTypeOut, int NpolarOut, int Nb,
                      int NbBlock, int NligBlock, int Sub_Ncol, int NwinL, int NwinC, int Off_lig,
                      int Off_col, int Ncol) {
  static const char kReader[] = "read_block_S2_avg";
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  check_reader(kReader, b, 4);
  Stream s[4];
  four_streams(streams, b, s);
  if (const Complex *key = find_key(kS2Complex, PolTypeOut)) {
    require_planes(kReader, PolTypeOut, key->channels, NpolarOut);
    ComplexSet set(streams, *key, b);
    copying_walk(b, s, 4, set.read, set.n_read, M);
    return 1;
  }
  const Converted *key = find_key(kS2Converted, PolTypeOut);
  if (key) require_planes(kReader, PolTypeOut, key->planes, NpolarOut);
  averaged_converted(kReader, b, s, 4, key, NpolarOut, M);
  return 1;
}

int read_block_S2_TCIelt_noavg(FILE **streams, float **M, const char *PolTypeOut, int elt_index,
                               int Nb, int NbBlock, int NligBlock, int Sub_Ncol, int NwinL,
                               int NwinC, int Off_lig, int Off_col, int Ncol) {
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  check_reader("read_block_S2_TCIelt_noavg", b, 4);
  Stream s[4];
  four_streams(streams, b, s);
  padded_element(b, s, 4, find_key(kS2Converted, PolTypeOut), elt_index, M);
  return 1;
}

int read_block_SPP_noavg(FILE **streams, float ***M, const char *PolTypeOut, int NpolarOut, int Nb,
                         int NbBlock, int NligBlock, int Sub_Ncol, int NwinL, int NwinC,
                         int Off_lig, int Off_col, int Ncol) {
  static const char kReader[] = "read_block_SPP_noavg";
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  check_reader(kReader, b, 2);
  Stream s[2] = {channel_stream(streams[0], 0, b), channel_stream(streams[1], 1, b)};
  const Converted *cls = pair_class(PolTypeOut, false);
  if (cls == nullptr) {
    padded_complex(b, s, 2, M);
    return 1;
  }
  require_planes(kReader, PolTypeOut, cls->planes, NpolarOut);
  padded_converted(b, s, 2, cls, NpolarOut, M);
  return 1;
}

int read_block_SPP_avg(FILE **streams, float ***M, const char *PolTypeOut, int NpolarOut, int Nb,
                       int NbBlock, int NligBlock, int Sub_Ncol, int NwinL, int NwinC, int Off_lig,
                       int Off_col, int Ncol) {
  static const char kReader[] = "read_block_SPP_avg";
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  check_reader(kReader, b, 2);
  Stream s[2] = {channel_stream(streams[0], 0, b), channel_stream(streams[1], 1, b)};
  const Converted *cls = pair_class(PolTypeOut, false);
  if (cls == nullptr) {
    copying_walk(b, s, 2, s, 2, M);
    return 1;
  }
  require_planes(kReader, PolTypeOut, cls->planes, NpolarOut);
  averaged_converted(kReader, b, s, 2, cls, NpolarOut, M);
  return 1;
}

int read_block_SPP_TCIelt_noavg(FILE **streams, float **M, const char *PolTypeOut, int elt_index,
                                int Nb, int NbBlock, int NligBlock, int Sub_Ncol, int NwinL,
                                int NwinC, int Off_lig, int Off_col, int Ncol) {
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  check_reader("read_block_SPP_TCIelt_noavg", b, 2);
  Stream s[2] = {channel_stream(streams[0], 0, b), channel_stream(streams[1], 1, b)};
  padded_element(b, s, 2, pair_class(PolTypeOut, true), elt_index, M);
  return 1;
}

}  // extern "C"
