// The block readers' process-wide state in tests: the scratch rows that
// init_matrix_block made, released so that a test can make them again with
// other extents (the library itself keeps them for the life of the
// process), and the suite's block plan, set as a tool's planning sets it.
#ifndef QVL_TESTS_BLOCKIO_SCRATCH_H
#define QVL_TESTS_BLOCKIO_SCRATCH_H

#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"

#include <vector>

inline void release_scratch() {
  qvl_blockio::ScratchMade &m = qvl_blockio::g_made;
  if (m.vf == nullptr) return;
  free_vector_float(_VC_in);
  free_vector_float(_VF_in);
  free_matrix_float(_MC_in, 4);
  free_matrix3d_float(_MF_in, (int)m.npolar, (int)m.nwinl);
  _VC_in = _VF_in = nullptr;
  _MC_in = nullptr;
  _MF_in = nullptr;
  m = {};
}

// The globals NbBlock and NligBlock[] hold the plan (an empty plan: none).
inline void set_plan(const std::vector<int> &plan) {
  NbBlock = (int)plan.size();
  for (size_t b = 0; b < QVL_MAX_BLOCKS; ++b) NligBlock[b] = b < plan.size() ? plan[b] : 0;
}

#endif
