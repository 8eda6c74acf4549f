// Complex scalar operations, bit for bit against a transcription of their
// formulas on one table of operands (guards, underflowing and overflowing
// squares, infinities, NaN, every pairing, random operands of every
// magnitude), and the documented values literally.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "tests/numerics/complex_support.h"

namespace {

using namespace qvl_test;

// ---- Transcription -------------------------------------------------------

float t_mod2(cplx a) {
  // Each square rounds to float32 before the sum. A part of 1.8e19 squares to a finite 3.24e38,
  // yet two of them add up to infinity, while 2.5e-23 squares to less than half the smallest
  // subnormal and becomes zero.
  float x = a.re * a.re;
  float y = a.im * a.im;
  return x + y;
}
float t_mod(cplx a) { return (float)sqrt((double)t_mod2(a)); }
cplx t_mul(cplx a, cplx b) {
  float re1 = a.re * b.re, re2 = a.im * b.im, im1 = a.re * b.im, im2 = a.im * b.re;
  return c(re1 - re2, im1 + im2);
}
cplx t_div(cplx a, cplx b) {
  float m = t_mod(b);
  // A modulus below 1e-30 replaces only the factor that multiplies a; the division below still
  // uses the original modulus. For 1/0 the product is (1e-30, -1e-30) over 0, hence (inf, -inf),
  // and a divisor of 1e-25 ends the same way because its square underflows.
  cplx bb = (double)m < 1e-30 ? c(1e-30f, 1e-30f) : b;
  cplx q = t_mul(a, c(bb.re, -bb.im));
  // The rounded modulus is squared again instead of taking t_mod2: for 1+i this gives 1.9999999,
  // so (2+4i)/(1+i) is 6+2i over that, (3.0000002, 1.0000001).
  float m2 = m * m;
  return c(q.re / m2, q.im / m2);
}
float t_angle(cplx a) {
  // Both parts must be tiny. This keeps (-0, 0) at angle 0, where atan2 would return pi; a NaN
  // part fails the test and reaches atan2.
  if (fabs((double)a.re) < 1e-30 && fabs((double)a.im) < 1e-30) return 0.0f;
  return (float)atan2((double)a.im, (double)a.re);
}
cplx t_pwr(cplx a, float p) {
  float r = t_mod(a);
  // The scaled angle is rounded to float32, while the power, cosine and sine stay in double until
  // their product is rounded.
  float t = t_angle(a) * p;
  double rp = pow((double)r, (double)p);
  return c((float)(rp * cos((double)t)), (float)(rp * sin((double)t)));
}
cplx t_sinc(cplx z) {
  if (t_mod(z) == 0.0f) return c(1, 0);  // the limit where z/|z| has no value
  // sin(z)/z through exponentials: u is exp(iz), v is exp(-iz), and multiplying their difference
  // by -i/2 gives sin(z) before the division by z.
  float ny = -z.im;
  cplx u = c((float)(exp((double)ny) * cos((double)z.re)), (float)(exp((double)ny) * sin((double)z.re)));
  cplx v = c((float)(exp((double)z.im) * cos((double)z.re)), (float)(-exp((double)z.im) * sin((double)z.re)));
  cplx w = c(u.re - v.re, u.im - v.im);
  return t_div(t_mul(w, c(0.0f, -0.5f)), z);
}

// Same bits, or NaN on both sides.
bool same(float a, float b) { return same_bits(a, b) || (std::isnan(a) && std::isnan(b)); }
bool same(cplx a, cplx b) { return same(a.re, b.re) && same(a.im, b.im); }

// ---- Operands ----------------------------------------------------------------

const size_t kSpecial = 21;  // the special parts come first

std::vector<float> part_values() {
  const float pi = (float)M_PI, half_pi = (float)(M_PI / 2);
  // The number of values in this list must equal kSpecial, since operands(kSpecial) cuts the list
  // there.
  std::vector<float> v = {0.0f,    -0.0f,   1.0f,    -1.0f,  1e-30f, -1e-30f, 1e-31f,
                          2.5e-23f, -2.5e-23f, 2.7e-23f, 1e-45f, 1.8e19f, -1.8e19f, 3e38f,
                          -3e38f,  INFINITY, -INFINITY, NAN,   pi,     half_pi, -half_pi};
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> e(-45, 38), m(1, 10);
  for (int i = 0; i < 12; ++i) v.push_back((float)((i % 2 ? -1 : 1) * m(gen) * pow(10.0, e(gen))));
  return v;
}

// Every pairing of parts, of the first count parts only when given.
std::vector<cplx> operands(size_t count = 0) {
  std::vector<cplx> ops;
  std::vector<float> v = part_values();
  if (count > 0) v.resize(count);
  for (float re : v)
    for (float im : v) ops.push_back(c(re, im));
  return ops;
}

TEST(ComplexScalar, UnaryOperationsOnEveryOperand) {
  const std::vector<float> powers = {0.0f, 0.5f, -0.5f, -1.0f, 2.0f, 3.0f, 1.0f / 3.0f, 1e-3f, 40.0f};
  for (cplx a : operands()) {
    const std::string what = show(a);
    EXPECT_TRUE(same(cconj(a), c(a.re, -a.im))) << what;
    // Reading a part must leave it untouched, so even NaN is compared by its bits here.
    EXPECT_TRUE(same_bits(crel(a), a.re)) << what;
    EXPECT_TRUE(same_bits(cimg(a), a.im)) << what;
    EXPECT_TRUE(same(cmod(a), t_mod(a))) << what;
    EXPECT_TRUE(same(cmod2(a), t_mod2(a))) << what;
    EXPECT_TRUE(same(angle(a), t_angle(a))) << what;
    EXPECT_TRUE(same(cplx_sinc(a), t_sinc(a))) << what << " " << show(cplx_sinc(a));
    for (float p : powers) EXPECT_TRUE(same(cpwr(a, p), t_pwr(a, p))) << what << " ^ " << p;
  }
}

TEST(ComplexScalar, BinaryOperationsOnEveryPairing) {
  const std::vector<cplx> ops = operands();
  std::mt19937 gen(5);
  std::uniform_int_distribution<size_t> pick(0, ops.size() - 1);
  // Every pairing of the special operands, then random pairings of all.
  const std::vector<cplx> special = operands(kSpecial);
  auto check = [](cplx a, cplx b) {
    const std::string what = show(a) + " " + show(b);
    EXPECT_TRUE(same(cadd(a, b), c(a.re + b.re, a.im + b.im))) << what;
    EXPECT_TRUE(same(csub(a, b), c(a.re - b.re, a.im - b.im))) << what;
    EXPECT_TRUE(same(cmul(a, b), t_mul(a, b))) << what;
    EXPECT_TRUE(same(cdiv(a, b), t_div(a, b))) << what;
  };
  // The 21 special parts make 441 operands and 194481 pairs, few enough to run in full; all 33
  // parts make 1089 operands and over a million pairs, so those are sampled.
  for (cplx a : special)
    for (cplx b : special) check(a, b);
  for (int i = 0; i < 200000; ++i) check(ops[pick(gen)], ops[pick(gen)]);
}

// ---- The documented values ---------------------------------------------------

TEST(ComplexScalar, DocumentedValues) {
  const float pi = (float)M_PI;
  const struct {
    const char *name;
    cplx got, want;
  } cases[] = {
      {"cconj(1, 0)", cconj(c(1, 0)), c(1, -0.0f)},
      {"cdiv(1, i)", cdiv(c(1, 0), c(0, 1)), c(0, -1)},
      {"cdiv(6+8i, 3+4i)", cdiv(c(6, 8), c(3, 4)), c(2, 0)},
      {"cdiv(4+2i, 2)", cdiv(c(4, 2), c(2, 0)), c(2, 1)},
      {"cdiv(2+4i, 1+i)", cdiv(c(2, 4), c(1, 1)), c(3.0000002f, 1.0000001f)},
      {"cdiv(1, 0)", cdiv(c(1, 0), c(0, 0)), c(INFINITY, -INFINITY)},
      {"cdiv(0, 0)", cdiv(c(0, 0), c(0, 0)), c(NAN, NAN)},
      {"cdiv(1, 1e-25)", cdiv(c(1, 0), c(1e-25f, 0)), c(INFINITY, -INFINITY)},
      {"cpwr(0, 0)", cpwr(c(0, 0), 0), c(1, 0)},
      {"cplx_sinc(0)", cplx_sinc(c(0, 0)), c(1, 0)},
      {"cplx_sinc(-0, -0)", cplx_sinc(c(-0.0f, -0.0f)), c(1, 0)},
      {"cplx_sinc(2e-23, -2e-23)", cplx_sinc(c(2e-23f, -2e-23f)), c(1, 0)},
  };
  for (const auto &k : cases) EXPECT_TRUE(same(k.got, k.want)) << k.name << " " << show(k.got);

  EXPECT_EQ(angle(c(0, 0)), 0.0f);
  EXPECT_EQ(angle(c(1e-31f, -1e-31f)), 0.0f);
  EXPECT_EQ(angle(c(1e-31f, 1)), (float)(M_PI / 2));
  EXPECT_EQ(angle(c(-1, 0)), pi);
  EXPECT_EQ(pi, 3.1415927f);
  // The sign of the zero imaginary part selects the side of the negative real axis.
  EXPECT_EQ(angle(c(-1, -0.0f)), -pi);
  const cplx r = cpwr(c(-1, 0), 0.5f);
  // Half of float32 pi lies slightly above pi/2, so the cosine is a small negative number instead
  // of zero.
  EXPECT_NEAR(r.re, -4.37e-8, 0.01e-8);
  EXPECT_EQ(r.im, 1.0f);
  const cplx s = cplx_sinc(c((float)(M_PI / 2), 0));
  EXPECT_NEAR(s.re, 2 / M_PI, 1e-7);
  EXPECT_NEAR(s.im, 0.0, 1e-7);
  // Just above the range where the squares vanish, the formula applies.
  const cplx near0 = cplx_sinc(c(2.7e-23f, 0));
  // 2.7e-23 squared rounds up to the smallest subnormal, in the product as in the squared modulus,
  // so the quotient comes out as 1.
  EXPECT_TRUE(same(near0, t_sinc(c(2.7e-23f, 0))));
  EXPECT_NEAR(near0.re, 1.0, 1e-6);
  EXPECT_EQ(cmod(c(3, 4)), 5.0f);
  EXPECT_EQ(cmod2(c(3, 4)), 25.0f);
}

}  // namespace
