// Closed-form eigen-decompositions of 2x2 and 3x3 Hermitian matrices: the
// characteristic quadratic, or Cardano's formula on the unit-trace matrix,
// on a randomly perturbed copy, in float32 with the double library
// functions. The result is checked against the matrix itself, and where the
// closed form falls short (repeated or nearly uncoupled eigenvalues, rank
// deficiency, a trace near 0, squares out of float32 range) the
// decomposition is redone by Jacobi rotations in double.
#include <math.h>

#include <complex>

#include "QuorvelinLib/numerics/complex.h"
#include "QuorvelinLib/numerics/complex_inline.h"
#include "QuorvelinLib/platform/platform.h"

using namespace qvl_numerics;

namespace {

typedef std::complex<double> zd;

// ---- The closed forms -------------------------------------------------------

// eps = trace * 1e-6 + 1e-30 in double, rounded: the perturbation scale.
inline float perturbation_scale(float trace) { return (float)((double)trace * 1e-6 + 1e-30); }

// x + eps*delta with delta = 2r/32767 from the next draw r (0 ... 32767).
inline float perturbed(float x, float eps) {
  const float delta = (2.0f * (float)qvl_random_draw()) / 32767.0f;
  return eps * delta + x;
}

inline cplx perturbed(cplx x, float eps) {
  const float re = perturbed(x.re, eps);
  const float im = perturbed(x.im, eps);
  return mk(re, im);
}

// z / (n + 1e-30), each part divided in double.
inline cplx normalised(cplx z, float n) {
  const double d = (double)n + 1e-30;
  return mk((float)((double)z.re / d), (float)((double)z.im / d));
}

// The 2x2 closed form; the draws are taken in the order a01, a10, a00, a11, real part before imaginary part.
void closed_form2(cplx **M, cplx **V, float *lambda) {
  const float eps = perturbation_scale(M[1][1].re + M[0][0].re);
  const cplx a01 = perturbed(M[0][1], eps);
  const cplx a10 = perturbed(M[1][0], eps);
  const cplx a00 = perturbed(M[0][0], eps);
  const cplx a11 = perturbed(M[1][1], eps);

  const cplx h = mk((a11.re + a00.re) / 2.0f, (a11.im + a00.im) / 2.0f);
  const cplx det = sub(mul(a00, a11), mul(a10, a01));
  const cplx delta = sub(mul(h, h), det);
  const float rho = mod(delta), phi = polar_angle(delta);
  const float s = (float)(sqrt((double)rho) * cos((double)phi / 2.0));
  lambda[0] = h.re + s;
  lambda[1] = h.re - s;
  if (lambda[1] > lambda[0]) {
    const float t = lambda[0];
    lambda[0] = lambda[1];
    lambda[1] = t;
  }
  for (int k = 0; k < 2; ++k) {
    const float l = lambda[k];
    const cplx z = div(mk(l - a00.re, -a00.im), a01);
    const float n = (float)sqrt((double)(z.im * z.im + ((1.0f + 0.0f) + z.re * z.re)));
    V[0][k] = normalised(mk(1.0f, 0.0f), n);
    V[1][k] = normalised(z, n);
  }
}

// The 3x3 closed form; the draws are taken in the order a01, a10, a02, a20,
// a12, a21, a00, a11, a22. The eigenvalues come back scaled by the trace T
// of the perturbed copy.
void closed_form3(cplx **M, cplx **V, float *lambda) {
  const float eps = perturbation_scale((M[1][1].re + M[0][0].re) + M[2][2].re);
  cplx a01 = perturbed(M[0][1], eps);
  cplx a10 = perturbed(M[1][0], eps);
  cplx a02 = perturbed(M[0][2], eps);
  cplx a20 = perturbed(M[2][0], eps);
  cplx a12 = perturbed(M[1][2], eps);
  cplx a21 = perturbed(M[2][1], eps);
  cplx a00 = perturbed(M[0][0], eps);
  cplx a11 = perturbed(M[1][1], eps);
  cplx a22 = perturbed(M[2][2], eps);

  // The unit-trace matrix.
  const float T = (a11.re + a00.re) + a22.re;
  cplx *const parts[9] = {&a00, &a01, &a02, &a10, &a11, &a12, &a20, &a21, &a22};
  for (cplx *p : parts) *p = mk(p->re / T, p->im / T);

  const cplx m = mk(((a11.re + a00.re) + a22.re) / 3.0f, ((a11.im + a00.im) + a22.im) / 3.0f);
  const cplx P = add(add(mul(a10, a01), mul(a20, a02)), mul(a21, a12));
  const cplx c2 = sub(add(add(mul(a00, a22), mul(a00, a11)), mul(a11, a22)), P);
  const cplx D =
      sub(add(sub(sub(mul(mul(a00, a11), a22), mul(a22, mul(a01, a10))), mul(a11, mul(a02, a20))),
              add(mul(mul(a10, a02), a21), mul(mul(a01, a20), a12))),
          mul(a00, mul(a12, a21)));
  const cplx d0 =
      add(scale(3.0f, P),
          add(mul(a22, a22),
              sub(sub(add(sub(mul(a00, a00), mul(a00, a11)), mul(a11, a11)), mul(a00, a22)),
                  mul(a11, a22))));
  const cplx m3 = mul(m, mul(m, m));
  const cplx d1 = add(scale(54.0f, m3), sub(scale(27.0f, D), scale(27.0f, mul(c2, m))));
  const cplx disc = sub(mul(d1, d1), scale(4.0f, mul(d0, mul(d0, d0))));

  // W = sqrt(disc) + d1 and its cube root c, in polar form.
  const float rho_r = mod(disc), phi_r = polar_angle(disc);
  const double sr = sqrt((double)rho_r);
  const cplx W = mk((float)(sr * cos((double)phi_r / 2.0) + (double)d1.re),
                    (float)(sr * sin((double)phi_r / 2.0) + (double)d1.im));
  const float rho_c = mod(W), phi_c = polar_angle(W);
  const double cr = pow((double)rho_c, 1.0 / 3.0);
  const cplx c = mk((float)(cr * cos((double)phi_c / 3.0)), (float)(cr * sin((double)phi_c / 3.0)));

  const float k = 1.2599211f;  // cube root of 2
  const float s3 = 1.7320508f;  // square root of 3
  const cplx w_plus = mk(1.0f, s3), w_minus = mk(1.0f, -s3);
  auto tiny = [](float x) { return (float)((double)x + 1e-30); };

  const cplx q0 = div(mk(tiny(k * d0.re), tiny(k * d0.im)), mk(tiny(3.0f * c.re), tiny(3.0f * c.im)));
  const float mu0 = (c.re / (3.0f * k) + m.re) + q0.re;
  const cplx div12 = mk(tiny((3.0f * c.re) * k * k), tiny((3.0f * c.im) * k * k));
  const double six_k = (double)(6.0f * k) + 1e-30;
  const cplx q1 = div(mul(w_plus, d0), div12);
  const float t1 = (float)((double)mul(w_minus, c).re / six_k);
  const float mu1 = (m.re - q1.re) - t1;
  const cplx q2 = div(mul(w_minus, d0), div12);
  const float t2 = (float)((double)mul(w_plus, c).re / six_k);
  const float mu2 = (m.re - q2.re) - t2;

  lambda[0] = mu0;
  lambda[1] = mu1;
  lambda[2] = mu2;
  const int order[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto &o : order)
    if (lambda[o[1]] > lambda[o[0]]) {
      const float t = lambda[o[0]];
      lambda[o[0]] = lambda[o[1]];
      lambda[o[1]] = t;
    }

  for (int j = 0; j < 3; ++j) {
    const float l = lambda[j];
    const cplx y = div(sub(mul(mk(a00.re - l, a00.im), a12), mul(a02, a10)),
                       sub(mul(mk(a11.re - l, a11.im), a02), mul(a12, a01)));
    const cplx z = div(sub(mk(l - a00.re, -a00.im), mul(a01, y)), a02);
    const float n = (float)sqrt(
        (double)(z.im * z.im + ((((1.0f + 0.0f) + y.re * y.re) + y.im * y.im) + z.re * z.re)));
    const double d = (double)n + 1e-30;
    V[0][j] = mk((float)(1.0 / d), 0.0f);
    V[1][j] = normalised(y, n);
    V[2][j] = normalised(z, n);
  }
  for (int j = 0; j < 3; ++j) lambda[j] = lambda[j] * T;
}

// ---- Checks and the fallback -----------------------------------------------

// Exchanges eigenpairs so that lambda is descending; equal values keep their
// places (three compare-exchanges of a stable sort for n = 3).
void sort_descending(cplx **V, float *lambda, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && lambda[j] > lambda[j - 1]; --j) {
      const float t = lambda[j];
      lambda[j] = lambda[j - 1];
      lambda[j - 1] = t;
      for (int r = 0; r < n; ++r) {
        const cplx c = V[r][j];
        V[r][j] = V[r][j - 1];
        V[r][j - 1] = c;
      }
    }
}

// True when M is Hermitian as stored: the lower triangle the conjugate of
// the upper one, the diagonal real.
bool hermitian_as_stored(cplx **M, int n) {
  for (int i = 0; i < n; ++i) {
    if (M[i][i].im != 0.0f) return false;
    for (int j = i + 1; j < n; ++j)
      if (M[j][i].re != M[i][j].re || M[j][i].im != -M[i][j].im) return false;
  }
  return true;
}

// Acceptance of a decomposition of M, measured in double on the stored
// float32 results. The scale s is a lower bound of the largest eigenvalue
// modulus: the larger of |M|_F / sqrt(n) and the largest Rayleigh quotient
// |rho_k| = |v^H*M*v| / v^H*v of the result's own columns. Every column must
// have |M*v - lambda*v| <= kResidual * s and |lambda - rho| <= kRayleigh * s,
// and V^H*V must lie within kOrthogonality of I in every entry: then each
// eigenvalue lies within about (kResidual + kRayleigh) * s of the true one
// (eigenvectors mixed inside a cluster of eigenvalues shift their Rayleigh
// quotients by no more than their residuals). lambda must be descending and
// everything finite.
const double kResidual = 8e-5;
const double kRayleigh = 1e-5;
const double kOrthogonality = 5e-4;

bool acceptable(cplx **M, cplx **V, const float *lambda, int n) {
  zd m[3][3], v[3][3], mv[3][3];
  double f2 = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      m[i][j] = zd(M[i][j].re, M[i][j].im);
      v[i][j] = zd(V[i][j].re, V[i][j].im);
      f2 += std::norm(m[i][j]);
    }
  double s = sqrt(f2 / n), rho[3];
  for (int k = 0; k < n; ++k) {
    double vmv = 0.0, vv = 0.0;
    for (int i = 0; i < n; ++i) {
      zd t = 0.0;
      for (int j = 0; j < n; ++j) t += m[i][j] * v[j][k];
      mv[i][k] = t;
      vmv += (std::conj(v[i][k]) * t).real();
      vv += std::norm(v[i][k]);
    }
    rho[k] = vmv / vv;
    s = fabs(rho[k]) > s ? fabs(rho[k]) : s;
  }
  for (int k = 0; k < n; ++k) {
    if (k > 0 && !(lambda[k] <= lambda[k - 1])) return false;
    if (!(fabs((double)lambda[k] - rho[k]) <= kRayleigh * s)) return false;
    double r2 = 0.0;
    for (int i = 0; i < n; ++i) r2 += std::norm(mv[i][k] - (double)lambda[k] * v[i][k]);
    if (!(sqrt(r2) <= kResidual * s)) return false;
    for (int l = k; l < n; ++l) {
      zd g = 0.0;
      for (int i = 0; i < n; ++i) g += std::conj(v[i][k]) * v[i][l];
      if (l == k) g -= 1.0;
      if (!(std::abs(g) <= kOrthogonality)) return false;
    }
  }
  return true;
}

// Eigen-decomposition of the Hermitian M by cyclic complex Jacobi rotations
// in double; eigenvalues descending, each column's first component real and
// >= 0 (the first nonzero component when it is 0).
void jacobi(cplx **M, cplx **V, float *lambda, int n) {
  zd a[3][3], v[3][3];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      a[i][j] = zd(M[i][j].re, M[i][j].im);
      v[i][j] = i == j ? 1.0 : 0.0;
    }
  for (int i = 0; i < n; ++i) a[i][i] = a[i][i].real();
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 0; i < n; ++i) {
      diag += std::norm(a[i][i]);
      for (int j = i + 1; j < n; ++j) off += std::norm(a[i][j]);
    }
    if (!(off > 1e-36 * diag) || !(off > 0.0)) break;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double r = std::abs(a[p][q]);
        if (!(r > 0.0)) continue;
        // G = diag(1, conj(e)) on (p, q) makes a[p][q] real; then the real
        // rotation (c, s) takes it to 0.
        const zd e = a[p][q] / r;
        const double theta = (a[q][q].real() - a[p][p].real()) / (2.0 * r);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (fabs(theta) + sqrt(theta * theta + 1.0));
        const double c = 1.0 / sqrt(t * t + 1.0), s = t * c;
        const zd gpp = c, gpq = s, gqp = -s * std::conj(e), gqq = c * std::conj(e);
        for (int i = 0; i < n; ++i) {  // a <- a*G, v <- v*G
          const zd xp = a[i][p], xq = a[i][q];
          a[i][p] = xp * gpp + xq * gqp;
          a[i][q] = xp * gpq + xq * gqq;
          const zd yp = v[i][p], yq = v[i][q];
          v[i][p] = yp * gpp + yq * gqp;
          v[i][q] = yp * gpq + yq * gqq;
        }
        for (int j = 0; j < n; ++j) {  // a <- G^H*a
          const zd xp = a[p][j], xq = a[q][j];
          a[p][j] = std::conj(gpp) * xp + std::conj(gqp) * xq;
          a[q][j] = std::conj(gpq) * xp + std::conj(gqq) * xq;
        }
        a[p][q] = a[q][p] = 0.0;
        a[p][p] = a[p][p].real();
        a[q][q] = a[q][q].real();
      }
  }
  for (int k = 0; k < n; ++k) {
    int lead = 0;
    while (lead < n - 1 && std::abs(v[lead][k]) == 0.0) ++lead;
    const double r = std::abs(v[lead][k]);
    const zd phase = r > 0.0 ? std::conj(v[lead][k]) / r : zd(1.0);
    for (int i = 0; i < n; ++i) {
      const zd x = v[i][k] * phase;
      V[i][k] = mk((float)x.real(), i == lead ? 0.0f : (float)x.imag());
    }
    lambda[k] = (float)a[k][k].real();
  }
  sort_descending(V, lambda, n);
}

// The closed form's result stands where it passes the check; otherwise, for
// a Hermitian M, the Jacobi decomposition replaces it. A matrix that is not
// Hermitian as stored keeps the closed form's result.
void settle(cplx **M, cplx **V, float *lambda, int n) {
  sort_descending(V, lambda, n);
  if (!hermitian_as_stored(M, n) || acceptable(M, V, lambda, n)) return;
  jacobi(M, V, lambda, n);
}

}  // namespace

extern "C" {

void cplx_diag_mat2(cplx **M, cplx **V, float *lambda) {
  closed_form2(M, V, lambda);
  settle(M, V, lambda, 2);
}

void cplx_diag_mat3(cplx **M, cplx **V, float *lambda) {
  closed_form3(M, V, lambda);
  settle(M, V, lambda, 3);
}

}  // extern "C"
