// Half-up rounding and the draws from the runtime's generator.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "QuorvelinLib/core/core.h"

namespace {

bool same_bits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

// The draw of the platform from one raw value of rand().
int draw_of(int raw) { return RAND_MAX == 32767 ? raw : raw >> 16; }

std::vector<int> raw_sequence(unsigned seed, int count) {
  srand(seed);
  std::vector<int> v(count);
  for (int &r : v) r = rand();
  return v;
}

float random_of(int r, float x) { return (float)((double)((float)r * x) / 32768.0); }

float eps_of(int r) {
  const float u = (float)(r / 32768.0);
  const float v = (float)(((double)u * 9.0 + 1.0) * 1e-30 / 10.0);
  return (float)((double)v - 5e-32);
}

TEST(MyRound, HalfUpInDouble) {
  const struct {
    float x, want;
  } cases[] = {
      {2.5f, 3.0f},
      {-2.5f, -2.0f},
      {-1.5f, -1.0f},
      {-0.5f, 0.0f},
      {nextafterf(1.5f, 0.0f), 1.0f},  // 1.4999999: the double sum stays below 2
      {0.49999997f, 0.0f},             // a float32 addition would round the sum to 1
      {-0.49999997f, 0.0f},
      {0.5f, 1.0f},
      {0.0f, 0.0f},
      {8388609.0f, 8388609.0f},  // 2^23 + 1, exact
      {-1e30f, -1e30f},
  };
  for (const auto &c : cases) EXPECT_TRUE(same_bits(my_round(c.x), c.want)) << c.x << " " << my_round(c.x);
}

// my_random, my_eps_random and rand() each take the next value of the one
// sequence that srand seeded.
TEST(RandomDraws, InterleavedTakeOneValueEach) {
  const std::vector<int> raw = raw_sequence(12345, 60);
  srand(12345);
  for (int i = 0; i < 60; i += 3) {
    const float x = 0.37f * (float)(i + 1);
    EXPECT_TRUE(same_bits(my_random(x), random_of(draw_of(raw[i]), x))) << i;
    EXPECT_TRUE(same_bits(my_eps_random(), eps_of(draw_of(raw[i + 1])))) << i;
    EXPECT_EQ(rand(), raw[i + 2]) << i;
  }
}

// Over a long run of draws (values 0 ... 32767 all met): my_random(1) from 0
// to 32767/32768, never 1; my_eps_random between about 5e-32 and 9.5e-31,
// about 5e-31 at 16384, never 0 or negative.
TEST(RandomDraws, RangesOverTheWholeGenerator) {
  const int count = 200000;
  const std::vector<int> raw = raw_sequence(7, count);
  srand(7);
  float lo = 1, hi = 0;
  for (int i = 0; i < count / 2; ++i) {
    const float v = my_random(1.0f);
    lo = fminf(lo, v);
    hi = fmaxf(hi, v);
  }
  float elo = 1, ehi = 0;
  bool seen_half = false;
  for (int i = count / 2; i < count; ++i) {
    const float e = my_eps_random();
    EXPECT_GT(e, 0.0f);
    elo = fminf(elo, e);
    ehi = fmaxf(ehi, e);
    if (draw_of(raw[i]) == 16384) {
      seen_half = true;
      EXPECT_NEAR(e, 5e-31, 1e-37);
    }
  }
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 32767.0f / 32768.0f);
  EXPECT_TRUE(same_bits(elo, eps_of(0)));
  EXPECT_TRUE(same_bits(ehi, eps_of(32767)));
  EXPECT_NEAR(elo, 5e-32, 1e-38);
  EXPECT_NEAR(ehi, 9.5e-31, 1e-34);
  EXPECT_TRUE(seen_half);
}

TEST(RandomDraws, RandomizeSeedsWithTheTime) {
  const time_t t0 = time(NULL);
  my_randomize();
  std::vector<int> got(5);
  for (int &r : got) r = rand();
  const time_t t1 = time(NULL);
  const bool at_t0 = raw_sequence((unsigned)t0, 5) == got;
  const bool at_t1 = raw_sequence((unsigned)t1, 5) == got;
  EXPECT_TRUE(at_t0 || at_t1);
}

}  // namespace
