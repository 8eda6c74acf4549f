// Runs a polarimetric block reader over every block of a plan, for the paths
// that end the process (refusals, short files).
//   <reader> <key> <NpolarOut or elt_index> <path,path,...> <Ncol> <heights,...>
//   <Sub_Ncol> <NwinL> <NwinC> <Off_lig> <Off_col>
//   <Ncol> <NpolarOut> <NwinL> <NwinC> of init_matrix_block
// reader: S2_noavg S2_avg S2_elt SPP_noavg SPP_avg SPP_elt; a plan of
// "Nb:NbBlock" runs the one block Nb of a plan of NbBlock blocks of 1 row.
// A path "-" is standard input, "=k" the FILE of stream k again. The plan is
// set in the globals NbBlock and NligBlock[], as a tool's planning sets it.
// Prints a hash of each block's output and
// "ok" when every block was read.
#include <stdint.h>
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

std::vector<std::string> split(const char *csv) {
  std::vector<std::string> out;
  std::string cur;
  for (const char *p = csv;; ++p) {
    if (*p == ',' || *p == '\0') {
      out.push_back(cur);
      cur.clear();
      if (*p == '\0') break;
    } else {
      cur += *p;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 16) return 2;
  const std::string reader = argv[1];
  const char *key = argv[2];
  const int arg = atoi(argv[3]);
  std::vector<FILE *> f;
  for (const std::string &path : split(argv[4])) {
    f.push_back(path == "-"    ? stdin
                : path[0] == '=' ? f.at(atoi(path.c_str() + 1))
                                 : fopen(path.c_str(), "rb"));
    if (f.back() == NULL) return 2;
  }
  const int ncol = atoi(argv[5]);
  std::vector<int> plan;
  int first = 0, nb = 0;
  if (strchr(argv[6], ':') != NULL) {
    first = atoi(argv[6]);
    nb = atoi(strchr(argv[6], ':') + 1);
    plan.assign(nb > first + 1 ? nb : first + 1, 1);
  } else {
    for (const std::string &h : split(argv[6])) plan.push_back(atoi(h.c_str()));
    nb = (int)plan.size();
  }
  NbBlock = nb;
  for (int b = 0; b < nb && b < QVL_MAX_BLOCKS && b < (int)plan.size(); ++b) NligBlock[b] = plan[b];
  const int sub = atoi(argv[7]), nwl = atoi(argv[8]), nwc = atoi(argv[9]), offl = atoi(argv[10]),
            offc = atoi(argv[11]);
  init_matrix_block(atoi(argv[12]), atoi(argv[13]), atoi(argv[14]), atoi(argv[15]));
  const int last = strchr(argv[6], ':') != NULL ? first + 1 : nb;
  for (int b = first; b < last; ++b) {
    const int R = plan[b];
    const int rows = R + (nwl > 0 ? nwl : 1), width = 2 * (sub + (nwc > 0 ? nwc : 1)) + 2;
    float ***M = matrix3d_float(16, rows, width);
    FILE **s = f.data();
    if (reader == "S2_noavg") read_block_S2_noavg(s, M, key, arg, b, nb, R, sub, nwl, nwc, offl, offc, ncol);
    if (reader == "S2_avg") read_block_S2_avg(s, M, key, arg, b, nb, R, sub, nwl, nwc, offl, offc, ncol);
    if (reader == "S2_elt")
      read_block_S2_TCIelt_noavg(s, M[0], key, arg, b, nb, R, sub, nwl, nwc, offl, offc, ncol);
    if (reader == "SPP_noavg") read_block_SPP_noavg(s, M, key, arg, b, nb, R, sub, nwl, nwc, offl, offc, ncol);
    if (reader == "SPP_avg") read_block_SPP_avg(s, M, key, arg, b, nb, R, sub, nwl, nwc, offl, offc, ncol);
    if (reader == "SPP_elt")
      read_block_SPP_TCIelt_noavg(s, M[0], key, arg, b, nb, R, sub, nwl, nwc, offl, offc, ncol);
    uint32_t hash = 2166136261u;
    for (int p = 0; p < 16; ++p)
      for (int r = 0; r < rows; ++r) {
        const unsigned char *bytes = (const unsigned char *)M[p][r];
        for (size_t k = 0; k < width * sizeof(float); ++k) hash = (hash ^ bytes[k]) * 16777619u;
      }
    printf("block %d hash %08x\n", b, hash);
    free_matrix3d_float(M, 16, rows);
  }
  qvl_test::close_streams(f);
  printf("ok\n");
  return 0;
}
