// Full-polarimetric matrices from scattering data: the C3, T3, C4, T4 and
// T6 element planes of k k^H, k the pixel's target vector.
#include "QuorvelinLib/formats/convert.h"
#include "QuorvelinLib/formats/target.h"

using namespace qvl_target;

extern "C" {

int S2_to_C3(float ***S2, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  pass_planes<4, 3, target_C3>(S2, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int S2_to_T3(float ***S2, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  pass_planes<4, 3, target_T3>(S2, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int S2_to_C4(float ***S2, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  pass_planes<4, 4, target_C4>(S2, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int S2_to_T4(float ***S2, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  pass_planes<4, 4, target_T4>(S2, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int S2_to_T6(float ***S2_1, float ***S2_2, float ***M_out, int NligBlock, int Sub_Ncol,
             int NwinL, int NwinC) {
  pass_planes<8, 6, target_T6>(S2_1, S2_2, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

}  // extern "C"
