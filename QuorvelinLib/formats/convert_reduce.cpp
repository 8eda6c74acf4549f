// Reductions of scattering data to a channel pair, its 2x2 matrices, or
// channel intensities, selected by a mode: S2_to_SPP, S2_to_C2, S2_to_T2 and
// S2_to_IPP. The mode picks the kernel once, before the pass over the block.
#include "QuorvelinLib/formats/convert.h"
#include "QuorvelinLib/formats/target.h"

using namespace qvl_target;

namespace {

template <target_form Form>
struct form_tag {
  static constexpr target_form form = Form;
};

// Calls run(form_tag<pair of the mode>) for a dual_pol_mode 1 to 6; any
// other mode runs nothing.
template <class Run>
void with_pair_mode(int mode, Run run) {
  switch (mode) {
    case 1: run(form_tag<pair_pp1>{}); break;
    case 2: run(form_tag<pair_pp2>{}); break;
    case 3: run(form_tag<pair_pp3>{}); break;
    case 4: run(form_tag<pair_lhv>{}); break;
    case 5: run(form_tag<pair_rhv>{}); break;
    case 6: run(form_tag<pair_pi4>{}); break;
    default: break;
  }
}

// The channels whose intensities each intensity_mode keeps, in plane order.
inline void ipp_full(const cplx *s, cplx *k) { target_C4(s, k); }
inline void ipp_pp4(const cplx *s, cplx *k) {
  k[0] = s[0];
  k[1] = s[1];
  k[2] = s[3];
}
inline void ipp_pp5(const cplx *s, cplx *k) { pair_pp1(s, k); }
inline void ipp_pp6(const cplx *s, cplx *k) { pair_pp2(s, k); }
inline void ipp_pp7(const cplx *s, cplx *k) { pair_pp3(s, k); }

}  // namespace

extern "C" {

int S2_to_SPP(float ***S2, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  const padded_extent x = block_extent(NligBlock, Sub_Ncol, NwinL, NwinC);
  with_pair_mode(mode, [&](auto tag) {
    pass_complex<4, 2, decltype(tag)::form>(S2, S2, x);
  });
  return 1;
}

int S2_to_C2(float ***S2, float ***M_out, int mode, int NligBlock, int Sub_Ncol, int NwinL,
             int NwinC) {
  const padded_extent x = block_extent(NligBlock, Sub_Ncol, NwinL, NwinC);
  with_pair_mode(mode, [&](auto tag) {
    pass_planes<4, 2, decltype(tag)::form>(S2, nullptr, M_out, x);
  });
  return 1;
}

int S2_to_T2(float ***S2, float ***M_out, int mode, int NligBlock, int Sub_Ncol, int NwinL,
             int NwinC) {
  const padded_extent x = block_extent(NligBlock, Sub_Ncol, NwinL, NwinC);
  with_pair_mode(mode, [&](auto tag) {
    pass_planes<4, 2, target_pair_T2<decltype(tag)::form>>(S2, nullptr, M_out, x);
  });
  return 1;
}

int S2_to_IPP(float ***S2, float ***M_out, int mode, int NligBlock, int Sub_Ncol, int NwinL,
              int NwinC) {
  const padded_extent x = block_extent(NligBlock, Sub_Ncol, NwinL, NwinC);
  switch (mode) {
    case 0: pass_intensities<4, 4, ipp_full>(S2, nullptr, M_out, x); break;
    case 4: pass_intensities<4, 3, ipp_pp4>(S2, nullptr, M_out, x); break;
    case 5: pass_intensities<4, 2, ipp_pp5>(S2, nullptr, M_out, x); break;
    case 6: pass_intensities<4, 2, ipp_pp6>(S2, nullptr, M_out, x); break;
    case 7: pass_intensities<4, 2, ipp_pp7>(S2, nullptr, M_out, x); break;
    default: break;
  }
  return 1;
}

}  // extern "C"
