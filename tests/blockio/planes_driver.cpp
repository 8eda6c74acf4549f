// Runs the element-plane readers, the two-acquisition reader and the masked
// window mean from the command line, for the paths that end the process.
//   tci <noavg|avg> <Ncol> <heights,...> <Sub_Ncol> <NwinL> <NwinC> <Off_lig> <Off_col>
//       <init Ncol> <init planes> <init NwinL> <file> ...   (one stream per file)
//   t6 <Ncol> <heights,...> <Sub_Ncol> <NwinL> <NwinC> <Off_lig> <Off_col>
//      <init Ncol> <init planes> <init NwinL> <both|no1|no2> <8 files>
//   masked <NwinC> <NwinLM1S2> <NwinCM1S2>
// "-" as the init Ncol leaves the scratch rows unallocated; a file "=k" is the
// FILE of stream k again. The plan is set in the globals NbBlock and
// NligBlock[], as a tool's planning sets it.
// Prints "ok" when every call returns.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/support/files.h"

namespace {

std::vector<int> plan_of(const char *csv) {
  std::vector<int> h;
  const char *p = csv;
  while (*p != '\0') {
    char *end;
    const long v = strtol(p, &end, 10);
    if (end == p) break;
    h.push_back((int)v);
    p = *end == ',' ? end + 1 : end;
  }
  return h;
}

struct Walk {
  int ncol, sub, nwl, nwc, offl, offc;
  std::vector<int> plan;
};

Walk walk_of(char **a) {
  return {atoi(a[0]), atoi(a[2]), atoi(a[3]), atoi(a[4]), atoi(a[5]), atoi(a[6]), plan_of(a[1])};
}

void init_scratch(char **a, int nwc) {
  if (strcmp(a[0], "-") == 0) return;
  init_matrix_block(atoi(a[0]), atoi(a[1]), atoi(a[2]), nwc < 1 ? 1 : nwc);
}

std::vector<FILE *> open_all(char **names, int n) {
  std::vector<FILE *> f;
  for (int i = 0; i < n; ++i) {
    f.push_back(names[i][0] == '=' ? f.at(atoi(names[i] + 1)) : fopen(names[i], "rb"));
    if (f.back() == NULL) exit(2);
  }
  return f;
}

// Walks every block of the plan, each into a fresh output of nplane planes.
template <class Read>
void walk_blocks(const Walk &w, int nplane, Read read) {
  const int nb = (int)w.plan.size();
  NbBlock = nb;
  for (int b = 0; b < nb && b < QVL_MAX_BLOCKS; ++b) NligBlock[b] = w.plan[b];
  for (int b = 0; b < nb; ++b) {
    const int rows = w.plan[b] + w.nwl > 0 ? w.plan[b] + w.nwl : 1;
    const int cols = w.sub + w.nwc > 0 ? w.sub + w.nwc : 1;
    float ***m = matrix3d_float(nplane, rows, cols);
    read(m, b, nb);
    free_matrix3d_float(m, nplane, rows);
  }
}

int tci(char **a, int n) {
  const std::string kind = a[0];
  const Walk w = walk_of(a + 1);
  init_scratch(a + 8, w.nwc);
  const int nplane = n - 11;
  std::vector<FILE *> f = open_all(a + 11, nplane);
  walk_blocks(w, nplane > 0 ? nplane : 1, [&](float ***m, int b, int nb) {
    if (kind == "noavg")
      read_block_TCI_noavg(f.data(), m, nplane, b, nb, w.plan[b], w.sub, w.nwl, w.nwc, w.offl,
                           w.offc, w.ncol);
    else
      read_block_TCI_avg(f.data(), m, nplane, b, nb, w.plan[b], w.sub, w.nwl, w.nwc, w.offl,
                         w.offc, w.ncol);
  });
  qvl_test::close_streams(f);
  return 0;
}

int t6(char **a) {
  const Walk w = walk_of(a);
  init_scratch(a + 7, w.nwc);
  const std::string mc = a[10];
  if (mc != "no1") _MC1_in = matrix_float(4, 2 * w.ncol);
  if (mc != "no2") _MC2_in = matrix_float(4, 2 * w.ncol);
  std::vector<FILE *> f = open_all(a + 11, 8);
  walk_blocks(w, 36, [&](float ***m, int b, int nb) {
    read_block_S2T6_avg(f.data(), f.data() + 4, m, b, nb, w.plan[b], w.sub, w.nwl, w.nwc, w.offl,
                        w.offc, w.ncol);
  });
  qvl_test::close_streams(f);
  if (_MC1_in) free_matrix_float(_MC1_in, 4);
  if (_MC2_in) free_matrix_float(_MC2_in, 4);
  return 0;
}

int masked(char **a) {
  const int nwc = atoi(a[0]), hl = atoi(a[1]), hc = atoi(a[2]);
  float ***x = matrix3d_float(1, 3, 8);
  float **v = matrix_float(3, 8);
  float **y = matrix_float(1, 4);
  average_TCI(x, v, 1, y, 0, 1, 0, nwc, hl, hc);
  free_matrix3d_float(x, 1, 3);
  free_matrix_float(v, 3);
  free_matrix_float(y, 1);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const std::string op = argv[1];
  char **a = argv + 2;
  const int n = argc - 2;
  int rc = 2;
  if (op == "tci" && n >= 11)
    rc = tci(a, n);
  else if (op == "t6" && n == 19)
    rc = t6(a);
  else if (op == "masked" && n == 3)
    rc = masked(a);
  if (rc == 0) printf("ok\n");
  return rc;
}
