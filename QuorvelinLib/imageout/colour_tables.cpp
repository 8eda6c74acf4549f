// The built-in colour tables: the ten named tables of LoadColormap and the
// three computed tables of colormap. Both ramps are evaluated once, by the
// compiler, from their rules; the operations only copy them.
#include <string.h>

#include <array>

#include "QuorvelinLib/imageout/imageout.h"
#include "QuorvelinLib/imageout/imageout_internal.h"

namespace {

struct Rgb {
  int red, green, blue;
};
using Ramp = std::array<Rgb, 256>;

// Jet ramp: dark blue, blue, cyan, yellow, red, dark red, in steps of 4.
constexpr Ramp jet_ramp() {
  Ramp r{};
  for (int k = 0; k < 256; ++k) {
    if (k < 32)
      r[k] = {0, 0, 4 * k + 128};
    else if (k < 96)
      r[k] = {0, 4 * (k - 32), 255};
    else if (k < 160)
      r[k] = {4 * (k - 96), 255, 4 * (159 - k)};
    else if (k < 224)
      r[k] = {255, 4 * (223 - k), 0};
    else
      r[k] = {4 * (255 - k) + 128, 0, 0};
  }
  return r;
}

// Hue wheel: six segments of 43, 43, 42, 43, 43 and 42 entries with the step
// 0.0234, each value formed in double in the order i*s, then the sum or
// difference, then *255, and truncated toward zero (every value lies in
// 0 ... 255, so the conversion is defined).
constexpr Ramp hue_ramp() {
  const double s = 0.0234;
  Ramp r{};
  for (int k = 0; k < 256; ++k) {
    if (k < 43) {
      const double is = (k - 0) * s;
      r[k] = {255, (int)(is * 255), 0};
    } else if (k < 86) {
      const double is = (k - 43) * s;
      r[k] = {(int)((0.9922 - is) * 255), 255, 0};
    } else if (k < 128) {
      const double is = (k - 86) * s;
      r[k] = {0, 255, (int)((is + 0.0156) * 255)};
    } else if (k < 171) {
      const double is = (k - 128) * s;
      r[k] = {0, (int)((1 - is) * 255), 255};
    } else if (k < 214) {
      const double is = (k - 171) * s;
      r[k] = {(int)((is + 0.0078) * 255), 0, 255};
    } else {
      const double is = (k - 214) * s;
      r[k] = {255, 0, (int)((0.9844 - is) * 255)};
    }
  }
  return r;
}

constexpr Ramp kJet = jet_ramp();
constexpr Ramp kHue = hue_ramp();

constexpr Ramp grey_ramp() {
  Ramp r{};
  for (int k = 0; k < 256; ++k) r[k] = {k, k, k};
  return r;
}
constexpr Ramp kGrey = grey_ramp();

// A named table: entry k is the ramp's colour at k (or at 255 - k when
// reversed), inverted (255 - c) when asked; the coloured tables show the
// neutral grey 125 at entry 0, the grey ones their ramp value.
constexpr Ramp named_table(const Ramp &ramp, bool reversed, bool inverted, bool grey) {
  Ramp t{};
  for (int k = 0; k < 256; ++k) {
    Rgb c = ramp[reversed ? 255 - k : k];
    if (inverted) c = {255 - c.red, 255 - c.green, 255 - c.blue};
    if (k == 0 && !grey) c = {125, 125, 125};
    t[k] = c;
  }
  return t;
}

struct Named {
  const char *name;
  Ramp table;
};
constexpr Named kNamed[10] = {
    {"gray", named_table(kGrey, false, false, true)},
    {"grayrev", named_table(kGrey, true, false, true)},
    {"jet", named_table(kJet, false, false, false)},
    {"jetrev", named_table(kJet, true, false, false)},
    {"jetinv", named_table(kJet, false, true, false)},
    {"jetrevinv", named_table(kJet, true, true, false)},
    {"hsv", named_table(kHue, false, false, false)},
    {"hsvrev", named_table(kHue, true, false, false)},
    {"hsvinv", named_table(kHue, false, true, false)},
    {"hsvrevinv", named_table(kHue, true, true, false)},
};

const Named *find_named(const char *name) {
  for (const Named &n : kNamed)
    if (strcmp(name, n.name) == 0) return &n;
  return nullptr;
}

void store(const Ramp &t, int *red, int *green, int *blue) {
  for (int k = 0; k < 256; ++k) {
    red[k] = t[k].red;
    green[k] = t[k].green;
    blue[k] = t[k].blue;
  }
}

}  // namespace

bool qvl_imageout::is_builtin_table(const char *name) { return find_named(name) != nullptr; }

extern "C" {

void LoadColormap(int *red, int *green, int *blue, const char *name) {
  const Named *n = find_named(name);
  if (n != nullptr) store(n->table, red, green, blue);
}

void colormap(int *blue, int *green, int *red, int type) {
  if (type == 1) store(kGrey, red, green, blue);
  if (type == 2) store(kHue, red, green, blue);
  if (type == 3) store(kJet, red, green, blue);
  red[0] = green[0] = blue[0] = 125;
}

}  // extern "C"
