// Half-up rounding and the draws from the runtime's one pseudo-random
// generator, each through the platform's draw (values 0 ... 32767).
#include <math.h>
#include <stdlib.h>
#include <time.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"

extern "C" {

float my_round(float x) { return (float)floor((double)x + 0.5); }

void my_randomize(void) { srand((unsigned int)time(NULL)); }

float my_random(float x) {
  const float p = (float)qvl_random_draw() * x;
  return (float)((double)p / 32768.0);
}

float my_eps_random(void) {
  const float u = (float)(qvl_random_draw() / 32768.0);
  const float v = (float)(((double)u * 9.0 + 1.0) * 1e-30 / 10.0);
  return (float)((double)v - 5e-32);
}

}  // extern "C"
