// In-place radix-2 decimation-in-time FFT on interleaved float32 samples.
//
// The arithmetic is fixed to the last bit: float32 butterflies, one cosine
// and one sine per stage (in double, from the float32 angle), and a twiddle
// factor that advances by complex multiplication along each stage.
//
// The butterflies of one stage touch disjoint pairs of samples, so the order
// in which they run does not change any result. Wide stages therefore run
// group by group with the twiddle factors of a run of partners taken from a
// small table on the stack (filled by the same recurrence, in the same
// order), which lets the inner loop run over contiguous samples.
//
// On x86-64 (SSE2 is part of the base instruction set) two butterflies run
// at once in the four lanes of a register: each lane performs the very
// products, sums and differences of the scalar butterfly, in the same order,
// with the same float32 roundings (t.re = br*ur + (-(bi*ui)) is the
// difference br*ur - bi*ui exactly, and no multiply-add is fused). The
// twiddle factors of the stages up to 2048 partners apart are tabled on the
// stack first, each stage by its own recurrence, while the permutation (with
// the first stage in the same sweep) and the next three stages run; the
// other tabled stages then run two at a time, so that each sample is loaded
// and stored once for both. Other targets run the
// scalar loops, with the same results. Nothing is kept between calls.
#include <math.h>
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/core/fft_internal.h"

namespace {

// The twiddle factor u advanced by one partner: u * (wr - i*d*wi).
struct Twiddle {
  float re, im;
  void advance(float wr, float wi, float d) {
    const float nr = d * (im * wi) + re * wr;
    const float ni = wr * im - d * (wi * re);
    re = nr;
    im = ni;
  }
};

// One butterfly of samples i and p = i + le with twiddle (ur, ui).
inline void butterfly(float *xi, float *xp, float ur, float ui) {
  const float tr = xp[0] * ur - xp[1] * ui;
  const float ti = xp[1] * ur + xp[0] * ui;
  const float ar = xi[0], ai = xi[1];
  xp[0] = ar - tr;
  xp[1] = ai - ti;
  xi[0] = ar + tr;
  xi[1] = ai + ti;
}

// Narrow stages: partner by partner, every group for each.
void stage_by_partner(float *x, int N, int le, float wr, float wi, float d) {
  Twiddle u{1.0f, 0.0f};
  for (int j = 0; j < le; ++j) {
    for (int i = j; i < N; i += 2 * le) butterfly(x + 2 * i, x + 2 * (i + le), u.re, u.im);
    u.advance(wr, wi, d);
  }
}

constexpr int kRun = 512;  // twiddle factors held at once

// Wide stages: a run of partners at a time, group by group.
void stage_by_group(float *x, int N, int le, float wr, float wi, float d) {
  float tre[kRun], tim[kRun];
  Twiddle u{1.0f, 0.0f};
  for (int j0 = 0; j0 < le; j0 += kRun) {
    const int n = le - j0 < kRun ? le - j0 : kRun;
    for (int k = 0; k < n; ++k) {
      tre[k] = u.re;
      tim[k] = u.im;
      u.advance(wr, wi, d);
    }
    for (int g = 0; g < N; g += 2 * le) {
      float *__restrict a = x + 2 * (g + j0);
      float *__restrict b = x + 2 * (g + j0 + le);
      for (int k = 0; k < n; ++k) {
        const float br = b[2 * k], bi = b[2 * k + 1];
        const float tr = br * tre[k] - bi * tim[k];
        const float ti = bi * tre[k] + br * tim[k];
        const float ar = a[2 * k], ai = a[2 * k + 1];
        b[2 * k] = ar - tr;
        b[2 * k + 1] = ai - ti;
        a[2 * k] = ar + tr;
        a[2 * k + 1] = ai + ti;
      }
    }
  }
}

// The low bits of v in reverse order.
inline unsigned reverse_bits(unsigned v, int bits) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  v = (v >> 16) | (v << 16);
  return bits == 0 ? 0u : v >> (32 - bits);
}

// Exchanges samples i and j (both parts, moved as they are).
inline void exchange(float *x, long long i, long long j) {
  uint64_t a, b;
  memcpy(&a, x + 2 * i, sizeof a);
  memcpy(&b, x + 2 * j, sizeof b);
  memcpy(x + 2 * i, &b, sizeof b);
  memcpy(x + 2 * j, &a, sizeof a);
}

constexpr int kReversedBits = 10;  // widest half index reversed from a table

// The index halves of the permutation for N = 2^m: k = m / 2 bits each and a
// middle of e = m - 2k bits. When k <= kReversedBits, rev[a] receives the
// reversal of every half a and true is returned.
bool index_halves(int N, int *k, int *e, uint16_t *rev) {
  int m = 0;
  while ((1 << m) < N) ++m;
  *k = m / 2;
  *e = m - 2 * *k;
  if (*k > kReversedBits) return false;
  for (int a = 0; a < (1 << *k); ++a) rev[a] = (uint16_t)reverse_bits((unsigned)a, *k);
  return true;
}

// The exchanges of the permutation for index halves of k bits and a middle
// of E bits, with rev(a) from the table when tabled.
template <int E, bool Tabled>
void exchange_pairs(float *x, int k, const uint16_t *rev) {
  const int K = 1 << k;
  for (int r = 1; r < K; ++r) {
    const long long c = Tabled ? rev[r] : reverse_bits((unsigned)r, k);
    const long long top = (long long)r << (k + E);
    for (int a = 0; a < r; ++a) {
      const long long ra = Tabled ? rev[a] : reverse_bits((unsigned)a, k);
      const long long low = ((long long)a << (k + E)) | c;
      for (int b = 0; b < (1 << E); ++b) {
        const long long mid = (long long)b << k;
        exchange(x, low | mid, top | mid | ra);
      }
    }
  }
}

// The permutation exchanges every sample i with sample rev(i) once. With the
// log2 N index bits split as [a: k bits][b: e bits][c: k bits] (e = 0 or 1),
// rev(i) is [rev(c)][b][rev(a)], so the pairs i < rev(i) are exactly those
// with a < rev(c): they are visited directly, without a test per index.
void bit_reverse(float *x, int N) {
  int k, e;
  uint16_t rev[1 << kReversedBits];
  if (index_halves(N, &k, &e, rev)) {
    if (e == 0)
      exchange_pairs<0, true>(x, k, rev);
    else
      exchange_pairs<1, true>(x, k, rev);
  } else if (e == 0) {
    exchange_pairs<0, false>(x, k, nullptr);
  } else {
    exchange_pairs<1, false>(x, k, nullptr);
  }
}

// Angle factors of the stage with partners le apart: theta = pi / le in
// double rounded to float32, its cosine and sine in double rounded to float32.
inline void stage_factors(int le, float *wr, float *wi) {
  const float theta = (float)(3.141592653589793 / (double)le);
  *wr = (float)cos((double)theta);
  *wi = (float)sin((double)theta);
}

#if defined(__SSE2__)

// The twiddle recurrence with the direction d = dir fixed: d*(x) is x or -x
// exactly, so u.re = d*(u.im*wi) + u.re*wr and u.im = wr*u.im - d*(wi*u.re)
// are these sums and differences bit for bit.
template <int Dir>
inline void advance_dir(float &re, float &im, float wr, float wi) {
  const float p = im * wi, q = re * wr, r = wr * im, s = wi * re;
  if (Dir > 0) {
    re = p + q;
    im = r - s;
  } else {
    re = q - p;
    im = r + s;
  }
}

// The factors of the tabled stages 4 ... top, each the stage's own
// recurrence from (1, 0), written as (re, im) pairs (stage le from pair
// le - 4 on). Two recurrences run in two lanes of one register, lane for lane
// the scalar products and sums: lane 0 the widest stage (top factors), lane 1
// the narrower stages one after the other (top - 4 factors). One call is one
// step of both; the steps are spread over other loops so that the latency of
// the recurrence, a chain of dependent products and sums, hides behind their
// work.
template <int Dir>
struct TableChains {
  float *tw;
  int top, t = 0;        // lane 0: factor t of stage top
  int le1, j1 = 0;       // lane 1: factor j1 of stage le1 (done when le1 == top)
  __m128 re, im, wr, wi;

  TableChains(float *tw_, int top_) : tw(tw_), top(top_), le1(4) {
    float w0r, w0i, w1r = 0.0f, w1i = 0.0f;
    stage_factors(top, &w0r, &w0i);
    if (le1 < top) stage_factors(le1, &w1r, &w1i);
    re = _mm_setr_ps(1.0f, 1.0f, 0.0f, 0.0f);
    im = _mm_setzero_ps();
    wr = _mm_setr_ps(w0r, w1r, 0.0f, 0.0f);
    wi = _mm_setr_ps(w0i, w1i, 0.0f, 0.0f);
  }
  void operator()() {
    if (t == top) return;
    const __m128 pair = _mm_unpacklo_ps(re, im);  // re0, im0, re1, im1
    _mm_storel_pi((__m64 *)(tw + 2 * (top - 4 + t)), pair);
    if (le1 < top) _mm_storeh_pi((__m64 *)(tw + 2 * (le1 - 4 + j1)), pair);
    const __m128 p = _mm_mul_ps(im, wi), q = _mm_mul_ps(re, wr);
    const __m128 r = _mm_mul_ps(wr, im), s = _mm_mul_ps(wi, re);
    re = Dir > 0 ? _mm_add_ps(p, q) : _mm_sub_ps(q, p);
    im = Dir > 0 ? _mm_sub_ps(r, s) : _mm_add_ps(r, s);
    ++t;
    if (le1 < top && ++j1 == le1) next_narrow_stage();
  }
  // Lane 1 starts the next stage from (1, 0) with that stage's factors.
  void next_narrow_stage() {
    j1 = 0;
    le1 *= 2;
    float w1r = 0.0f, w1i = 0.0f;
    if (le1 < top) stage_factors(le1, &w1r, &w1i);
    float l0[4], w0[4], v0[4], i0[4];
    _mm_storeu_ps(l0, re);
    _mm_storeu_ps(i0, im);
    _mm_storeu_ps(w0, wr);
    _mm_storeu_ps(v0, wi);
    re = _mm_setr_ps(l0[0], 1.0f, 0.0f, 0.0f);
    im = _mm_setr_ps(i0[0], 0.0f, 0.0f, 0.0f);
    wr = _mm_setr_ps(w0[0], w1r, 0.0f, 0.0f);
    wi = _mm_setr_ps(v0[0], w1i, 0.0f, 0.0f);
  }
  void finish() { ensure(top); }
  // Steps until t reaches need: the factors that a stage about to run needs.
  void ensure(int need) {
    if (need > top) need = top;
    while (t < need) (*this)();
  }
};

// Two butterflies in the lanes of a and b (samples [s0, s1] each), with the
// twiddle factors in ure = (ur0, ur0, ur1, ur1) and uim = (-ui0, ui0, -ui1,
// ui1): t.re = br*ur + (-(bi*ui)), t.im = bi*ur + br*ui.
inline void butterfly2(__m128 &a, __m128 &b, __m128 ure, __m128 uim) {
  const __m128 bs = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
  const __m128 t = _mm_add_ps(_mm_mul_ps(b, ure), _mm_mul_ps(bs, uim));
  b = _mm_sub_ps(a, t);
  a = _mm_add_ps(a, t);
}

// Twiddle pair (u, v) in the lane form of butterfly2.
inline void twiddle_lanes(float ur, float ui, float vr, float vi, __m128 *re, __m128 *im) {
  *re = _mm_setr_ps(ur, ur, vr, vr);
  *im = _mm_setr_ps(-ui, ui, -vi, vi);
}

// Factor pair (u_j, u_j+1) of a table of (re, im) pairs in lane form.
inline void lanes_at(const float *tw, int j, __m128 *re, __m128 *im) {
  const __m128 flip = _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f);
  const __m128 u = _mm_loadu_ps(tw + 2 * j);  // ur0, ui0, ur1, ui1
  *re = _mm_shuffle_ps(u, u, _MM_SHUFFLE(2, 2, 0, 0));
  *im = _mm_xor_ps(_mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 3, 1, 1)), flip);
}

// The permutation and the first stage in one sweep. With h = N/2, i even
// and below h and r = rev(i) (even and below h too), the samples i, i+1,
// i+h, i+h+1, r, r+1, r+h and r+h+1 exchange among themselves: i and i+1
// receive r and r+h, i+h and i+h+1 receive r+1 and r+h+1, and the other way
// round, so that each receiving pair is a pair of the first stage (partners
// 1 apart, u = (1, 0)). Such a set is loaded, its two butterflies of each
// pair run, and it is stored in place; when r = i the four samples of i
// form the set. step() runs twice a set.
template <class Step>
void permute_first_stage(float *x, int N, Step &step) {
  int k, e;
  uint16_t rev[1 << kReversedBits];
  const bool tabled = index_halves(N, &k, &e, rev);
  const int K = 1 << k;
  const long long h = N / 2;
  const auto rev_of = [&](int v) -> long long {
    return tabled ? rev[v] : reverse_bits((unsigned)v, k);
  };
  __m128 one_re, one_im;
  twiddle_lanes(1.0f, 0.0f, 1.0f, 0.0f, &one_re, &one_im);
  // The pairs (s, s + 1) and (s + h, s + h + 1) receive the butterflies of
  // the samples held in p (for s and s + h) and q (for s + 1 and s + h + 1).
  const auto store_pairs = [&](long long s, __m128 p, __m128 q) {
    butterfly2(p, q, one_re, one_im);
    _mm_storeu_ps(x + 2 * s, _mm_movelh_ps(p, q));
    _mm_storeu_ps(x + 2 * (s + h), _mm_movehl_ps(q, p));
  };
  for (int c = 0; c < K; c += 2) {  // [a: k bits][b: e bits][c: k bits], c even
    const long long rc = rev_of(c);
    for (int b = 0; b < (1 << e); ++b) {
      const long long mid = (long long)b << k;
      for (int a = 0; a < rc; ++a) {
        const long long i = ((long long)a << (k + e)) | mid | c;
        const long long r = (rc << (k + e)) | mid | rev_of(a);
        const __m128 pi = _mm_loadu_ps(x + 2 * i), qi = _mm_loadu_ps(x + 2 * (i + h));
        const __m128 pr = _mm_loadu_ps(x + 2 * r), qr = _mm_loadu_ps(x + 2 * (r + h));
        store_pairs(i, pr, qr);
        store_pairs(r, pi, qi);
        step();
        step();
      }
      const long long i = (rc << (k + e)) | mid | c;  // rev(i) = i
      store_pairs(i, _mm_loadu_ps(x + 2 * i), _mm_loadu_ps(x + 2 * (i + h)));
    }
  }
}

// The second stage (partners 2 apart, factors (1, 0) and the stage's next)
// on every run of four samples; a step of other work follows each run.
template <int Dir, class Step>
void second_stage(float *x, int N, Step &step) {
  float wr, wi, ur = 1.0f, ui = 0.0f;
  stage_factors(2, &wr, &wi);
  advance_dir<Dir>(ur, ui, wr, wi);
  __m128 w_re, w_im;
  twiddle_lanes(1.0f, 0.0f, ur, ui, &w_re, &w_im);
  for (int g = 0; g < N; g += 4) {
    __m128 a = _mm_loadu_ps(x + 2 * g), b = _mm_loadu_ps(x + 2 * g + 4);
    butterfly2(a, b, w_re, w_im);
    _mm_storeu_ps(x + 2 * g, a);
    _mm_storeu_ps(x + 2 * g + 4, b);
    step();
  }
}

// The second, third and fourth stages (partners 2, 4 and 8 apart) on every
// run of sixteen samples, held in eight registers (samples 2i, 2i+1 in
// r[i]): r[i] with r[i+1] for even i, then r[i] with r[i+2] in each half,
// then r[i] with r[i+4]; t4 and t8 are the tables of the last two. Four
// steps of other work follow each run.
template <int Dir, class Step>
void stages_two_to_eight(float *x, int N, const float *t4, const float *t8, Step &step) {
  float wr, wi, ur = 1.0f, ui = 0.0f;
  stage_factors(2, &wr, &wi);
  advance_dir<Dir>(ur, ui, wr, wi);
  __m128 f2[2], f4[2][2], f8[4][2];
  twiddle_lanes(1.0f, 0.0f, ur, ui, &f2[0], &f2[1]);
  for (int k = 0; k < 2; ++k) lanes_at(t4, 2 * k, &f4[k][0], &f4[k][1]);
  for (int k = 0; k < 4; ++k) lanes_at(t8, 2 * k, &f8[k][0], &f8[k][1]);
  for (int g = 0; g < N; g += 16) {
    float *p = x + 2 * g;
    __m128 r[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_ps(p + 4 * i);
    for (int i = 0; i < 8; i += 2) butterfly2(r[i], r[i + 1], f2[0], f2[1]);
    for (int h = 0; h < 8; h += 4) {
      butterfly2(r[h], r[h + 2], f4[0][0], f4[0][1]);
      butterfly2(r[h + 1], r[h + 3], f4[1][0], f4[1][1]);
    }
    for (int i = 0; i < 4; ++i) butterfly2(r[i], r[i + 4], f8[i][0], f8[i][1]);
    for (int i = 0; i < 8; ++i) _mm_storeu_ps(p + 4 * i, r[i]);
    step();
    step();
    step();
    step();
  }
}

constexpr int kLaneRun = 512;    // factors in lane form at once (an even count)
constexpr int kTabled = 2048;    // widest stage whose factors are tabled
constexpr int kQuadRun = 128;    // partners of a fused pass in lane form at once
constexpr int kQuadBlock = 1024; // samples swept partner by partner while in cache

// The butterflies of a stage with partners le >= 4 apart, group by group,
// with the factors of partners j0 .. j0+n-1 in lane form in tre, tim.
inline void groups_lanes(float *x, int N, int le, int j0, int n, const __m128 *tre,
                         const __m128 *tim) {
  for (int g = 0; g < N; g += 2 * le) {
    float *a = x + 2 * (g + j0);
    float *b = a + 2 * le;
    for (int k = 0; k < n / 2; ++k) {
      __m128 va = _mm_loadu_ps(a + 4 * k), vb = _mm_loadu_ps(b + 4 * k);
      butterfly2(va, vb, tre[k], tim[k]);
      _mm_storeu_ps(a + 4 * k, va);
      _mm_storeu_ps(b + 4 * k, vb);
    }
  }
}

// A stage whose factors were tabled (tw: its le (re, im) pairs).
void stage_tabled(float *x, int N, int le, const float *tw) {
  __m128 tre[kLaneRun / 2], tim[kLaneRun / 2];
  for (int j0 = 0; j0 < le; j0 += kLaneRun) {
    const int n = le - j0 < kLaneRun ? le - j0 : kLaneRun;
    for (int k = 0; k < n / 2; ++k) lanes_at(tw, j0 + 2 * k, &tre[k], &tim[k]);
    groups_lanes(x, N, le, j0, n, tre, tim);
  }
}

// Two tabled stages at once, partners le and 2le apart (t1: the le factors
// of the first, t2: the 2le of the second). In a group of 4le samples,
// partners j and j + 1 form the four runs a, b, c, d at g + j, + le, + 2le,
// + 3le: the first stage pairs (a, b) and (c, d) with its u_j, then the
// second pairs (a, c) with its u_j and (b, d) with its u_j+le: every
// butterfly of both stages, each on the values its stage gives it.
inline void quad(float *p, int le, const __m128 *f) {
  __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 2 * le);
  __m128 c = _mm_loadu_ps(p + 4 * le), d = _mm_loadu_ps(p + 6 * le);
  butterfly2(a, b, f[0], f[1]);
  butterfly2(c, d, f[0], f[1]);
  butterfly2(a, c, f[2], f[3]);
  butterfly2(b, d, f[4], f[5]);
  _mm_storeu_ps(p, a);
  _mm_storeu_ps(p + 2 * le, b);
  _mm_storeu_ps(p + 4 * le, c);
  _mm_storeu_ps(p + 6 * le, d);
}

// A fused pass. When all the partners' factors fit in lane form at once,
// they are put in lane form first; then, with many small groups, the samples
// are swept a block at a time, partner by partner over the block's groups
// (each partner's factors held in registers), else group by group. Wider
// stages go group by group, each partner's factors put in lane form where
// they are used.
void stages_fused(float *x, int N, int le, const float *t1, const float *t2) {
  const int span = 4 * le;
  if (le <= kQuadRun) {
    __m128 f[kQuadRun / 2][6];
    for (int k = 0; k < le / 2; ++k) {
      lanes_at(t1, 2 * k, &f[k][0], &f[k][1]);
      lanes_at(t2, 2 * k, &f[k][2], &f[k][3]);
      lanes_at(t2, le + 2 * k, &f[k][4], &f[k][5]);
    }
    if (span * 8 <= kQuadBlock) {
      const int block = N < kQuadBlock ? N : kQuadBlock;
      for (int b0 = 0; b0 < N; b0 += block)
        for (int k = 0; k < le / 2; ++k) {
          const __m128 fk[6] = {f[k][0], f[k][1], f[k][2], f[k][3], f[k][4], f[k][5]};
          for (int g = b0; g < b0 + block; g += span) quad(x + 2 * (g + 2 * k), le, fk);
        }
    } else {
      for (int g = 0; g < N; g += span)
        for (int k = 0; k < le / 2; ++k) quad(x + 2 * (g + 2 * k), le, f[k]);
    }
    return;
  }
  for (int g = 0; g < N; g += span)
    for (int j = 0; j < le; j += 2) {
      __m128 fk[6];
      lanes_at(t1, j, &fk[0], &fk[1]);
      lanes_at(t2, j, &fk[2], &fk[3]);
      lanes_at(t2, le + j, &fk[4], &fk[5]);
      quad(x + 2 * (g + j), le, fk);
    }
}

// A stage wider than the table: a run of partners at a time, their factors
// filled by the recurrence straight into lane form.
template <int Dir>
void stage_recurrence(float *x, int N, int le) {
  __m128 tre[kLaneRun / 2], tim[kLaneRun / 2];
  float wr, wi, ur = 1.0f, ui = 0.0f;
  stage_factors(le, &wr, &wi);
  for (int j0 = 0; j0 < le; j0 += kLaneRun) {
    const int n = le - j0 < kLaneRun ? le - j0 : kLaneRun;
    for (int k = 0; k < n / 2; ++k) {
      const float ar = ur, ai = ui;
      advance_dir<Dir>(ur, ui, wr, wi);
      twiddle_lanes(ar, ai, ur, ui, &tre[k], &tim[k]);
      advance_dir<Dir>(ur, ui, wr, wi);
    }
    groups_lanes(x, N, le, j0, n, tre, tim);
  }
}

// Every stage for N >= 8. The factors of stages 4 ... top are tabled while
// the permutation with the first stage and then the next three stages (the
// second alone for N = 8) run; the other tabled stages then run two at a
// time (the first alone when their count is odd), the wider ones one at a
// time.
template <int Dir>
void transform_lanes(float *x, int N) {
  const int top = N / 2 < kTabled ? N / 2 : kTabled;
  float tw[2 * (2 * kTabled - 4)];
  TableChains<Dir> chains(tw, top);
  permute_first_stage(x, N, chains);
  int le;
  if (N >= 16) {
    chains.ensure(12);  // the factors of stages 4 and 8
    stages_two_to_eight<Dir>(x, N, tw, tw + 8, chains);
    le = 16;
  } else {
    second_stage<Dir>(x, N, chains);
    le = 4;
  }
  if (le <= top && (top & 0x55555555) != 0) {  // an odd number of tabled stages le ... top
    chains.ensure(2 * le - 4);
    stage_tabled(x, N, le, tw + 2 * (le - 4));
    le *= 2;
  }
  for (; 2 * le <= top; le *= 4) {
    chains.ensure(2 * le < top ? 4 * le - 4 : top);  // lane 1 through stage 2le, or lane 0
    stages_fused(x, N, le, tw + 2 * (le - 4), tw + 2 * (2 * le - 4));
  }
  chains.finish();
  for (le = 2 * top; le < N; le *= 2) stage_recurrence<Dir>(x, N, le);
}

#endif

// The stages one partner distance after the other, scalar.
void scalar_stages(float *x, int N, int dir) {
  // le is the distance between butterfly partners.
  const float d = (float)dir;
  for (int le = 1; le != N; le *= 2) {
    float wr, wi;
    stage_factors(le, &wr, &wi);
    if (le < 4)
      stage_by_partner(x, N, le, wr, wi, d);
    else
      stage_by_group(x, N, le, wr, wi, d);
  }
}

}  // namespace

void fft_bit_reverse(float *x, int N) { bit_reverse(x, N); }

extern "C" void Fft(float *x, int N, int dir) {
  if (N < 1 || (N & (N - 1)) != 0) edit_error_format("Fft: the sample count is not a power of two : ", "%d", N);
  if (dir != 1 && dir != -1) edit_error("Fft: the direction must be +1 or -1", "");

#if defined(__SSE2__)
  if (N >= 8) {
    if (dir == 1)
      transform_lanes<1>(x, N);
    else
      transform_lanes<-1>(x, N);
  } else
#endif
  {
    fft_bit_reverse(x, N);
    scalar_stages(x, N, dir);
  }

  if (dir == -1) {
    const float n = (float)N;
    for (long long i = 0; i < 2LL * N; ++i) x[i] /= n;
  }
}
