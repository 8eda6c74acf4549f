// The real, complex and Hermitian inverses, determinants and the 4x4
// pseudo-inverse against LAPACKE (getrf + getri, the LU determinant, zheev)
// on matrices of controlled condition number, positive and indefinite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/matrix.h"
#include "tests/numerics/matrix_fixtures.h"

namespace {

using namespace qvl_matrix_test;

Dense lapack_real_inverse(int n, const Dense &a) {
  std::vector<double> l(n * n);
  for (int i = 0; i < n * n; i++) l[i] = a[i].real();
  std::vector<lapack_int> piv(n);
  LAPACKE_dgetrf(LAPACK_ROW_MAJOR, n, n, l.data(), n, piv.data());
  LAPACKE_dgetri(LAPACK_ROW_MAJOR, n, l.data(), n, piv.data());
  Dense r(n * n);
  for (int i = 0; i < n * n; i++) r[i] = l[i];
  return r;
}

struct InverseOp {
  const char *name;
  int n;
  bool hermitian, real;
  std::function<void(const Dense &, Dense &)> run;
  // Divides the adjugate by |det|: the negated inverse where det < 0.
  bool over_absolute_det = false;
};

// Runs a complex inverse on the float32 form of a.
std::function<void(const Dense &, Dense &)> complex_inverse(int n, void (*f)(float ***, float ***)) {
  return [n, f](const Dense &a, Dense &out) {
    Cmat m = Cmat::of(n, a), inv(n);
    f(m, inv);
    out = inv.dense();
  };
}

std::function<void(const Dense &, Dense &)> real_inverse(int n, void (*f)(float **, float **)) {
  return [n, f](const Dense &a, Dense &out) {
    Rmat m(n), inv(n);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) m.m[i][j] = (float)a[i * n + j].real();
    f(m, inv);
    out.assign(n * n, 0);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) out[i * n + j] = inv.m[i][j];
  };
}

// The 4x4 inverses go through the Schur complement of the lower-right block:
// their bound holds for the larger of the condition numbers of the matrix
// and of that block, and only where the direct path is taken (a Hermitian
// matrix whose floored determinant modulus is below 1e-10 takes the
// pseudo-inverse, which drops non-positive eigenvalues).
bool takes_direct_path(int n, const Cmat &m) {
  if (n != 4) return true;
  float det[2];
  DeterminantHermitianMatrix4(m, det);
  return std::sqrt((double)det[0] * det[0] + (double)det[1] * det[1]) >= 1e-10;
}

TEST(AgainstLapack, InversesWithinTheirConditionBounds) {
  const std::vector<InverseOp> ops = {
      {"InverseRealMatrix2", 2, false, true, real_inverse(2, InverseRealMatrix2)},
      {"InverseRealMatrix4", 4, false, true, real_inverse(4, InverseRealMatrix4)},
      {"InverseCmplxMatrix2", 2, false, false, complex_inverse(2, InverseCmplxMatrix2)},
      {"InverseHermitianMatrix2", 2, true, false, complex_inverse(2, InverseHermitianMatrix2), true},
      {"InverseHermitianMatrix3", 3, true, false, complex_inverse(3, InverseHermitianMatrix3)},
      {"InverseHermitianMatrix4", 4, true, false, complex_inverse(4, InverseHermitianMatrix4)},
  };
  std::mt19937 rng(3);
  for (const InverseOp &op : ops)
    for (double cond : {1.5, 10.0, 45.0, 200.0, 900.0})
      for (bool indefinite : {false, true})
        for (double scale : {1e-4, 1e-2, 1.0, 1e2, 1e4}) {
          int tested = 0;  // or shown to take the pseudo-inverse
          for (int tries = 0; tries < 200 && tested < 6; tries++) {
            SCOPED_TRACE(std::string(op.name) + " cond " + std::to_string(cond) + " scale " +
                         std::to_string(scale) + (indefinite ? " indefinite" : ""));
            const int n = op.n;
            std::vector<double> values = spectrum(n, scale, cond, indefinite, rng);
            Dense a = op.hermitian ? hermitian_float(n, hermitian_with(n, values, rng)).dense()
                                   : Cmat::of(n, general_with(n, values, rng, op.real)).dense();
            const double bound = std::max(block_condition(a, n, 0, 0, n),
                                          n == 4 ? block_condition(a, 4, 2, 2, 2) : 0.0);
            if (bound > 1.1 * cond) continue;
            // Below 1e-10 the pseudo-inverse stands in: the inverse of a
            // positive definite matrix to within its accuracy.
            const bool pseudo = op.hermitian && !takes_direct_path(n, Cmat::of(n, a));
            Dense got;
            if (pseudo && indefinite) {
              Cmat m = Cmat::of(n, a), inv(n);
              PseudoInverseHermitianMatrix4(m, inv);
              op.run(a, got);
              EXPECT_EQ(rel_diff(got, inv.dense()), 0.0);
              tested++;
              continue;
            }
            op.run(a, got);
            Dense want = op.real ? lapack_real_inverse(n, a) : lapack_inverse(n, a);
            if (op.over_absolute_det && lapack_determinant(n, a).real() < 0)
              for (cd &w : want) w = -w;
            // The 4x4 block inverses reach 3e-4 near a condition number of 1e3.
            const double tolerance = bound < 50 && !pseudo ? 1e-5 : n == 4 ? 4e-4 : 1e-4;
            EXPECT_LE(rel_diff(got, want), tolerance) << bound;
            tested++;
          }
          EXPECT_EQ(tested, 6) << op.name << " " << cond << " " << scale;
        }
}

TEST(AgainstLapack, Determinants) {
  struct DetOp {
    const char *name;
    int n;
    bool hermitian;
    void (*f)(float ***, float *);
  };
  const std::vector<DetOp> ops = {
      {"DeterminantCmplxMatrix2", 2, false, DeterminantCmplxMatrix2},
      {"DeterminantCmplxMatrix3", 3, false, DeterminantCmplxMatrix3},
      {"DeterminantCmplxMatrix4", 4, false, DeterminantCmplxMatrix4},
      {"DeterminantHermitianMatrix2", 2, true, DeterminantHermitianMatrix2},
      {"DeterminantHermitianMatrix3", 3, true, DeterminantHermitianMatrix3},
      {"DeterminantHermitianMatrix4", 4, true, DeterminantHermitianMatrix4},
  };
  std::mt19937 rng(7);
  for (const DetOp &op : ops) {
    SCOPED_TRACE(op.name);
    std::vector<double> errors;
    const int n = op.n;
    for (double cond : {1.5, 10.0, 45.0})
      for (bool indefinite : {false, true})
        for (double scale : {1e-4, 1e-2, 1.0, 1e2, 1e4})
          for (int rep = 0; rep < 10; rep++) {
            std::vector<double> values = spectrum(n, scale, cond, indefinite, rng);
            Cmat m = op.hermitian ? hermitian_float(n, hermitian_with(n, values, rng))
                                  : Cmat::of(n, general_with(n, values, rng));
            float det[2];
            op.f(m, det);
            const cd want = lapack_determinant(n, m.dense());
            if (op.hermitian && n > 2) {
              // Floored part by part: a negative determinant comes back as 1e-30.
              if (want.real() < 0) {
                EXPECT_EQ(det[0], (float)1e-30);
                continue;
              }
              EXPECT_TRUE(det[1] == (float)1e-30 || std::fabs(det[1]) <= 1e-5 * want.real());
              errors.push_back(std::fabs(det[0] - want.real()) / want.real());
            } else {
              errors.push_back(std::abs(cd(det[0], det[1]) - want) / std::abs(want));
            }
          }
    std::sort(errors.begin(), errors.end());
    ASSERT_FALSE(errors.empty());
    EXPECT_LE(errors.back(), 1e-3);
    EXPECT_LE(errors[errors.size() / 2], 1e-5);
  }
}

// (1/4) F diag(values) F^H with the 4-point DFT F[j][k] = i^(jk): exact in
// float32 for small integer values.
Cmat dft_matrix(const std::vector<double> &values) {
  const cd powers[4] = {cd(1, 0), cd(0, 1), cd(-1, 0), cd(0, -1)};
  Dense f(16), d(16);
  for (int j = 0; j < 4; j++)
    for (int k = 0; k < 4; k++) f[j * 4 + k] = powers[(j * k) % 4];
  for (int k = 0; k < 4; k++) d[k * 4 + k] = values[k] / 4;
  const Dense m = mul(4, mul(4, f, d), adjoint(4, f));
  Cmat c = Cmat::of(4, m);
  EXPECT_EQ(rel_diff(c.dense(), m), 0.0);
  return c;
}

TEST(AgainstLapack, PseudoInverse) {
  std::vector<std::pair<std::string, Cmat>> cases;
  for (auto values : std::vector<std::vector<double>>{
           {8, 4, 0, 0}, {0, 6, 0, 2}, {8, 4, 2, 0}, {0, 3, 5, 7}, {2, -4, 6, 0}})
    cases.push_back({"dft rank " + std::to_string(4 - std::count(values.begin(), values.end(), 0.0)),
                     dft_matrix(values)});
  Cmat d(4);
  for (int k = 0; k < 4; k++) d.m[k][k][0] = (float)std::vector<double>{4, 2, 0, -1}[k];
  cases.push_back({"diag(4, 2, 0, -1)", d});
  std::mt19937 rng(13);
  for (int rep = 0; rep < 10; rep++)
    cases.push_back({"full rank scale 1e-3",
                     hermitian_float(4, hermitian_with(4, spectrum(4, 1e-3, 10, false, rng), rng))});
  for (const auto &[name, m] : cases) {
    SCOPED_TRACE(name);
    const Dense want = lapack_pseudo_inverse(4, m.dense());
    Cmat pinv(4), inv(4);
    PseudoInverseHermitianMatrix4(m, pinv);
    EXPECT_LE(rel_diff(pinv.dense(), want), 1e-4);
    // Where the determinant modulus is below 1e-10 the inverse is the
    // pseudo-inverse.
    float det[2];
    DeterminantHermitianMatrix4(m, det);
    if (std::sqrt((double)det[0] * det[0] + (double)det[1] * det[1]) < 1e-10) {
      InverseHermitianMatrix4(m, inv);
      EXPECT_EQ(inv.all_bits(), pinv.all_bits());
    } else {
      ADD_FAILURE() << "takes the direct path: " << det[0] << " " << det[1];
    }
  }
}

}  // namespace
