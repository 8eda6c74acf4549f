// Dual-polarisation conversions: the C2 planes and the intensities of a
// channel pair, and the T4 planes of two pairs taken together.
#include "QuorvelinLib/formats/convert.h"
#include "QuorvelinLib/formats/target.h"

using namespace qvl_target;

extern "C" {

int SPP_to_C2(float ***SPP, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  pass_planes<2, 2, target_C2>(SPP, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int SPP_to_IPP(float ***SPP, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  pass_intensities<2, 2, target_C2>(SPP, nullptr, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

int SPP_to_T4(float ***SPP_1, float ***SPP_2, float ***M_out, int NligBlock, int Sub_Ncol,
              int NwinL, int NwinC) {
  pass_planes<4, 4, target_SPPT4>(SPP_1, SPP_2, M_out, block_extent(NligBlock, Sub_Ncol, NwinL, NwinC));
  return 1;
}

}  // extern "C"
