#include <gtest/gtest.h>

#include "QuorvelinLib/core/core.h"

namespace {

TEST(Allocators, ShapesAreZeroedAndReleasedWithTheirCounts) {
  float *v = vector_float(5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], 0.0f);
  v[5] = 1.0f;  // the spare element is there
  free_vector_float(v);
  free_vector_float(vector_float(0));

  cplx *cv = cplx_vector(3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(cv[i].re == 0.0f && cv[i].im == 0.0f);
  cplx_free_vector(cv);

  double **md = matrix_double_float(3, 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(md[r][c], 0.0);
  free_matrix_double_float(md, 3);

  short int **ms = matrix_short_int(2, 2);
  EXPECT_EQ(ms[1][1], 0);
  free_matrix_short_int(ms, 2);

  char **mc = matrix_char(2, 3);
  mc[2] = nullptr;        // spare row pointer
  mc[1][3] = 'x';         // spare element
  free_matrix_char(mc, 2);

  cplx **cm = cplx_matrix(2, 2);
  cm[1][2] = cplx{1, 1};  // spare element
  EXPECT_EQ(cm[1][1].im, 0.0f);
  cplx_free_matrix(cm, 2);

  float ***m3 = matrix3d_float(3, 2, 4);
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(m3[p][r][c], 0.0f);
  m3[2][1][4] = 1.0f;  // spare element of every row
  m3[3] = nullptr;     // spare plane pointer
  m3[0][2] = nullptr;  // spare row pointer
  free_matrix3d_float(m3, 3, 2);

  int ***mi = matrix3d_int(2, 1, 1);
  EXPECT_EQ(mi[1][0][0], 0);
  free_matrix3d_int(mi, 2, 1);

  cplx ***c3 = cplx_matrix3d(1, 2, 2);
  EXPECT_EQ(c3[0][1][1].re, 0.0f);
  // cplx_matrix3d has no release routine; release by hand here.
  for (int r = 0; r < 2; ++r) free(c3[0][r]);
  free(c3[0]);
  free(c3);
}

}  // namespace
