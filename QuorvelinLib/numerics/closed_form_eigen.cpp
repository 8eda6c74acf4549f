// Closed-form eigen-decompositions of 2x2 and 3x3 Hermitian matrices: the
// characteristic quadratic, or Cardano's formula on the unit-trace matrix,
// on a randomly perturbed copy, in float32 with the double library
// functions. The result is checked against the matrix itself, and where the
// closed form falls short (repeated or nearly uncoupled eigenvalues, rank
// deficiency, a trace near 0, squares out of float32 range) the
// decomposition is redone by Jacobi rotations in double.
#include <math.h>

#include "QuorvelinLib/numerics/complex.h"
#include "QuorvelinLib/numerics/complex_inline.h"
#include "QuorvelinLib/platform/platform.h"

using namespace qvl_numerics;

namespace {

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

// The 2x2 closed form; the draws are taken in the order a01, a10, a00, a11,
// real part before imaginary part.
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
  for (cplx *p : parts) *p = over(*p, T);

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
// places (an insertion sort).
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

// Acceptance of a decomposition of M. The scale s is a lower bound of the
// largest eigenvalue modulus: the larger of |M|_F / sqrt(n) and the Rayleigh
// quotients |rho_k| = |v^H*M*v| / v^H*v of the result's own columns. V^H*V
// must lie within kOrthogonality of I in every entry, and every column must
// have |M*v - lambda*v| <= kResidual * s and |lambda - rho| <= kRayleigh * s:
// then each eigenvalue lies within about (kResidual + kRayleigh) * s of the
// true one (eigenvectors mixed inside a cluster of eigenvalues shift their
// Rayleigh quotients by no more than their residuals). lambda must be
// descending and everything finite (a NaN fails every comparison).
//
// The measures are formed in float32, four columns at a time; their rounding
// stays below 1/50 of each bound. Where the largest part of M lies outside
// 2^-40 ... 2^40, M and lambda are first scaled by the power of two that
// brings it to [0.5, 1) (exact), so that no square that matters overflows
// or underflows. With v^H*v known to lie within kOrthogonality of 1, the
// Rayleigh quotients are bounded by products instead of divisions, and
// every bound is compared squared.
const float kResidual = 8e-5f;
const float kRayleigh = 1e-5f;
const float kOrthogonality = 5e-4f;

typedef float f4 __attribute__((vector_size(16)));

template <int n>
bool acceptable(cplx **M, cplx **V, const float *lambda) {
  float top = 0.0f;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float a = fabsf(M[i][j].re), b = fabsf(M[i][j].im);
      if (!(a <= top)) top = a;
      if (!(b <= top)) top = b;
    }
  if (!(top > 0.0f && top < INFINITY)) return false;
  // Between 2^-40 and 2^40 no square that matters leaves the float32 range;
  // elsewhere the power of two is applied.
  float sc = 1.0f;
  if (top < 0x1p-40f || top > 0x1p40f) {
    int e;
    frexpf(top, &e);
    sc = ldexpf(1.0f, -e);
  }

  // Row i of V in lanes k = 0 .. n-1 (parts apart), and the column pairs
  // (0,1), (0,2), (1,2) of the Gram matrix in lanes 0, 1, 2.
  f4 vr[n], vi[n], pr[n], pi[n], qr[n], qi[n];
  for (int i = 0; i < n; ++i) {
    const cplx *r = V[i];
    if (n == 3) {
      vr[i] = f4{r[0].re, r[1].re, r[2].re, 0.0f};
      vi[i] = f4{r[0].im, r[1].im, r[2].im, 0.0f};
      pr[i] = f4{r[0].re, r[0].re, r[1].re, 0.0f};
      pi[i] = f4{r[0].im, r[0].im, r[1].im, 0.0f};
      qr[i] = f4{r[1].re, r[2].re, r[2].re, 0.0f};
      qi[i] = f4{r[1].im, r[2].im, r[2].im, 0.0f};
    } else {
      vr[i] = f4{r[0].re, r[1].re, 0.0f, 0.0f};
      vi[i] = f4{r[0].im, r[1].im, 0.0f, 0.0f};
      pr[i] = f4{r[0].re, 0.0f, 0.0f, 0.0f};
      pi[i] = f4{r[0].im, 0.0f, 0.0f, 0.0f};
      qr[i] = f4{r[1].re, 0.0f, 0.0f, 0.0f};
      qi[i] = f4{r[1].im, 0.0f, 0.0f, 0.0f};
    }
  }
  f4 lam = {0, 0, 0, 0};
  for (int k = 0; k < n; ++k) lam[k] = lambda[k] * sc;

  float f2 = 0.0f;
  f4 vv = {0, 0, 0, 0}, vmv = vv, r2 = vv, gr = vv, gi = vv;
  for (int i = 0; i < n; ++i) {
    f4 tr = {0, 0, 0, 0}, ti = tr;  // row i of M*V
    for (int j = 0; j < n; ++j) {
      const float mr = M[i][j].re * sc, mi = M[i][j].im * sc;
      f2 += mr * mr + mi * mi;
      tr += mr * vr[j] - mi * vi[j];
      ti += mr * vi[j] + mi * vr[j];
    }
    vv += vr[i] * vr[i] + vi[i] * vi[i];
    vmv += vr[i] * tr + vi[i] * ti;
    const f4 er = tr - lam * vr[i], ei = ti - lam * vi[i];
    r2 += er * er + ei * ei;
    gr += pr[i] * qr[i] + pi[i] * qi[i];
    gi += pr[i] * qi[i] - pi[i] * qr[i];
  }

  const float lo = 1.0f - kOrthogonality, hi = 1.0f + kOrthogonality;
  float s2 = f2 / n;
  for (int k = 0; k < n; ++k) {
    if (!(vv[k] >= lo && vv[k] <= hi)) return false;
    if (k > 0 && !(lambda[k] <= lambda[k - 1])) return false;
    const float rho2 = vmv[k] * vmv[k] / (hi * hi);  // at most rho_k^2
    if (rho2 > s2) s2 = rho2;
  }
  const float ray2 = kRayleigh * kRayleigh * s2 * lo * lo;
  const float res2 = kResidual * kResidual * s2;
  const float ortho2 = kOrthogonality * kOrthogonality;
  for (int k = 0; k < n; ++k) {
    const float dr = lam[k] * vv[k] - vmv[k];  // (lambda - rho_k) * v^H*v
    if (!(dr * dr <= ray2) || !(r2[k] <= res2)) return false;
  }
  for (int g = 0; g < (n == 3 ? 3 : 1); ++g)
    if (!(gr[g] * gr[g] + gi[g] * gi[g] <= ortho2)) return false;
  return true;
}

// Complex arithmetic in double written out (no library calls, no checks for
// infinite parts).
struct zd {
  double re, im;
};
inline zd zmul(zd a, zd b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline double znorm(zd a) { return a.re * a.re + a.im * a.im; }

// Eigen-decomposition of the Hermitian M by cyclic complex Jacobi rotations
// in double, until the off-diagonal part is below 1e-12 of the diagonal
// (far below float32 resolution); eigenvalues descending, each column's
// first component real and >= 0 (the first nonzero component when it is 0).
//
// A rotation on (p, q) first turns a[p][q] real by the phase e of column q,
// then takes it to 0 by the real rotation (c, s):
//   v[x][p] <- c*v[x][p] - s*conj(e)*v[x][q], v[x][q] <- s*v[x][p] + c*conj(e)*v[x][q]
// and likewise for the one off-diagonal term a[x][p], a[x][q] of the third
// index x.
template <int n>
void jacobi(cplx **M, cplx **V, float *lambda) {
  double d[n];
  zd a[n][n], v[n][n];
  for (int i = 0; i < n; ++i) {
    d[i] = M[i][i].re;
    for (int j = 0; j < n; ++j) {
      a[i][j] = {M[i][j].re, M[i][j].im};
      v[i][j] = {i == j ? 1.0 : 0.0, 0.0};
    }
  }
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 0; i < n; ++i) {
      diag += d[i] * d[i];
      for (int j = i + 1; j < n; ++j) off += znorm(a[i][j]);
    }
    if (!(off > 1e-24 * diag)) break;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double r2 = znorm(a[p][q]);
        if (!(r2 > 0.0)) continue;
        const double r = sqrt(r2);
        const zd e = {a[p][q].re / r, -a[p][q].im / r};  // conj of the phase
        const double theta = (d[q] - d[p]) / (2.0 * r);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (fabs(theta) + sqrt(theta * theta + 1.0));
        const double c = 1.0 / sqrt(t * t + 1.0), s = t * c;
        d[p] -= t * r;
        d[q] += t * r;
        a[p][q] = a[q][p] = {0.0, 0.0};
        for (int x = 0; x < n; ++x) {
          const zd vq = zmul(e, v[x][q]), vp = v[x][p];
          v[x][p] = {c * vp.re - s * vq.re, c * vp.im - s * vq.im};
          v[x][q] = {s * vp.re + c * vq.re, s * vp.im + c * vq.im};
          if (x == p || x == q) continue;
          const zd aq = zmul(e, a[x][q]), ap = a[x][p];
          a[x][p] = {c * ap.re - s * aq.re, c * ap.im - s * aq.im};
          a[x][q] = {s * ap.re + c * aq.re, s * ap.im + c * aq.im};
          a[p][x] = {a[x][p].re, -a[x][p].im};
          a[q][x] = {a[x][q].re, -a[x][q].im};
        }
      }
  }
  for (int k = 0; k < n; ++k) {
    int lead = 0;
    while (lead < n - 1 && znorm(v[lead][k]) == 0.0) ++lead;
    const double r = sqrt(znorm(v[lead][k]));
    const zd phase = r > 0.0 ? zd{v[lead][k].re / r, -v[lead][k].im / r} : zd{1.0, 0.0};
    for (int i = 0; i < n; ++i) {
      const zd x = zmul(v[i][k], phase);
      V[i][k] = mk((float)x.re, i == lead ? 0.0f : (float)x.im);
    }
    lambda[k] = (float)d[k];
  }
  sort_descending(V, lambda, n);
}

// The closed form's result stands where it passes the check; otherwise, for
// a Hermitian M, the Jacobi decomposition replaces it. A matrix that is not
// Hermitian as stored keeps the closed form's result.
template <int n>
void settle(cplx **M, cplx **V, float *lambda) {
  sort_descending(V, lambda, n);
  if (!hermitian_as_stored(M, n) || acceptable<n>(M, V, lambda)) return;
  jacobi<n>(M, V, lambda);
}

}  // namespace

extern "C" {

void cplx_diag_mat2(cplx **M, cplx **V, float *lambda) {
  closed_form2(M, V, lambda);
  settle<2>(M, V, lambda);
}

void cplx_diag_mat3(cplx **M, cplx **V, float *lambda) {
  closed_form3(M, V, lambda);
  settle<3>(M, V, lambda);
}

}  // extern "C"
