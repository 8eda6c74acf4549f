// One element at a time: the element of a given plane of the C3, T3, C4,
// T4 or T6 matrix of scattering data, or of the C2 or T2 matrix of a channel
// pair, into a row matrix. An element index outside the matrix writes nothing.
#include "QuorvelinLib/formats/convert.h"
#include "QuorvelinLib/formats/target.h"

using namespace qvl_target;

extern "C" {

int S2_to_C3elt(int element, float ***S2, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                int NwinC) {
  pass_element<4, 3, target_C3>(element, S2, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int S2_to_T3elt(int element, float ***S2, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                int NwinC) {
  pass_element<4, 3, target_T3>(element, S2, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int S2_to_C4elt(int element, float ***S2, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                int NwinC) {
  pass_element<4, 4, target_C4>(element, S2, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int S2_to_T4elt(int element, float ***S2, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                int NwinC) {
  pass_element<4, 4, target_T4>(element, S2, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int S2_to_T6elt(int element, float ***S2_A, float ***S2_B, float **M_out, int NligBlock,
                int Sub_Ncol, int NwinL, int NwinC) {
  pass_element<8, 6, target_T6>(element, S2_A, S2_B, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int SPP_to_C2elt(int element, float ***SPP, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                 int NwinC) {
  pass_element<2, 2, target_C2>(element, SPP, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int SPP_to_T2elt(int element, float ***SPP, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                 int NwinC) {
  pass_element<2, 2, target_T2>(element, SPP, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

}  // extern "C"
