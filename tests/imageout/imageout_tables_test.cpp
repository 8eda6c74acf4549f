// Colour tables: the ten named tables, the computed ones and the colour-map
// text file reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QuorvelinLib/imageout/imageout.h"
#include "QuorvelinLib/imageout/imageout_internal.h"
#include "tests/imageout/imageout_fixture.h"

namespace {

using qvl_image_test::Rgb;

// Holds one colour table as three parallel arrays, filled through the pointers that the loaders
// and the file reader take. The tests compare whole entries as Rgb values, so a mismatch in one
// channel fails the entry.
struct Table {
  int red[256], green[256], blue[256];
  Rgb at(int k) const { return {red[k], green[k], blue[k]}; }
  void fill(int v) {
    for (int k = 0; k < 256; ++k) red[k] = green[k] = blue[k] = v;
  }
};

// Fills the table with -7 before loading. Since -7 is not a colour value in the named tables, an
// entry that LoadColormap did not write stays recognisable.
Table named(const char *name) {
  Table t;
  t.fill(-7);
  LoadColormap(t.red, t.green, t.blue, name);
  return t;
}

Rgb invert(Rgb c) { return {255 - c.r, 255 - c.g, 255 - c.b}; }

// The entries checked lie on both sides of the points where the moving channel changes, such as
// 42/43 on the wheel and 31/32 on the ramp. Between those points the step is constant: jet blue
// climbs by 4 an entry, from 132 at 1 to 132 + 30 * 4 = 252 at 31.
TEST(ColourTables, TellingValuesOfTheHueWheelAndTheJetRamp) {
  const Table hsv = named("hsv"), jet = named("jet");
  const std::pair<int, Rgb> wheel[] = {
      {1, {255, 5, 0}},   {42, {255, 250, 0}}, {43, {253, 255, 0}},   {85, {2, 255, 0}},
      {86, {0, 255, 3}},  {127, {0, 255, 248}}, {128, {0, 255, 255}}, {170, {0, 4, 255}},
      {171, {1, 0, 255}}, {213, {252, 0, 255}}, {214, {255, 0, 251}}, {255, {255, 0, 6}}};
  for (const auto &[k, c] : wheel) EXPECT_EQ(hsv.at(k), c) << "hsv " << k;
  const std::pair<int, Rgb> ramp[] = {{1, {0, 0, 132}},    {31, {0, 0, 252}},  {32, {0, 0, 255}},
                                      {95, {0, 252, 255}}, {96, {0, 255, 252}}, {159, {252, 255, 0}},
                                      {160, {255, 252, 0}}, {223, {255, 0, 0}}, {224, {252, 0, 0}},
                                      {255, {128, 0, 0}}};
  for (const auto &[k, c] : ramp) EXPECT_EQ(jet.at(k), c) << "jet " << k;
  EXPECT_EQ(hsv.at(0), (Rgb{125, 125, 125}));
  EXPECT_EQ(jet.at(0), (Rgb{125, 125, 125}));
}

TEST(ColourTables, ReversedAndInvertedTablesFollowTheirRampOnEveryEntry) {
  for (const char *base : {"jet", "hsv"}) {
    const std::string b = base;
    const Table plain = named(base), rev = named((b + "rev").c_str()),
                inv = named((b + "inv").c_str()), revinv = named((b + "revinv").c_str());
    // Stops at 254 because the mirror of 255 is entry 0, which holds the grey in the plain table
    // and not the start of the ramp.
    for (int k = 1; k < 255; ++k) {
      EXPECT_EQ(rev.at(k), plain.at(255 - k)) << base << " " << k;
      EXPECT_EQ(inv.at(k), invert(plain.at(k))) << base << " " << k;
      EXPECT_EQ(revinv.at(k), invert(plain.at(255 - k))) << base << " " << k;
    }
    // Inversion alone keeps the index, so entry 255 can still be compared with the plain table.
    EXPECT_EQ(inv.at(255), invert(plain.at(255)));
    // Entry 0 stays the neutral grey, not its inversion.
    for (const Table *t : {&rev, &inv, &revinv}) EXPECT_EQ(t->at(0), (Rgb{125, 125, 125}));
  }
  // A reversed table shows the ramp's value at 0 in entry 255.
  EXPECT_EQ(named("jetrev").at(255), (Rgb{0, 0, 128}));
  EXPECT_EQ(named("hsvrev").at(255), (Rgb{255, 0, 0}));
  EXPECT_EQ(named("jetrevinv").at(255), (Rgb{255, 255, 127}));
  EXPECT_EQ(named("jetinv").at(1), (Rgb{255, 255, 123}));
  EXPECT_EQ(named("hsvinv").at(1), (Rgb{0, 250, 255}));
  EXPECT_EQ(named("hsvrevinv").at(1), (Rgb{0, 255, 243}));
  const Table gray = named("gray"), grayrev = named("grayrev");
  // Starts at 0, since the loaded grey tables have no neutral entry: gray begins at black and
  // grayrev at white.
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(gray.at(k), (Rgb{k, k, k}));
    EXPECT_EQ(grayrev.at(k), (Rgb{255 - k, 255 - k, 255 - k}));
  }
}

// Names must match exactly: a change of case, a trailing space or an extra letter selects no
// table, and even entry 0 keeps its -7.
TEST(ColourTables, OtherNamesLeaveTheArraysUntouched) {
  for (const char *name : {"Jet", "GRAY", "hsv ", "", "/tmp/jet", "jetrevinvx"}) {
    const Table t = named(name);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(t.at(k), (Rgb{-7, -7, -7})) << "'" << name << "'";
  }
}

TEST(ColourTables, ComputedTablesFillBlueGreenRedAndSetEntryZero) {
  const Table hsv = named("hsv"), jet = named("jet");
  // Types 0 and 4 lie outside the known 1 to 3: they still set entry 0 to grey but leave entries 1
  // to 255 at -7.
  for (int type = 0; type <= 4; ++type) {
    Table t;
    t.fill(-7);
    // The arrays go in as blue, green, red, the reverse of LoadColormap.
    colormap(t.blue, t.green, t.red, type);
    EXPECT_EQ(t.at(0), (Rgb{125, 125, 125})) << type;
    for (int k = 1; k < 256; ++k) {
      Rgb want = {-7, -7, -7};
      if (type == 1) want = {k, k, k};
      if (type == 2) want = hsv.at(k);
      if (type == 3) want = jet.at(k);
      ASSERT_EQ(t.at(k), want) << "type " << type << " entry " << k;
    }
  }
}

// The colour-map reader on a text held in memory.
struct Read {
  // The count the text declares, not the number of entries found: a text declaring 5 with two
  // lines of values still gives 5. A negative or unreadable count gives 0.
  int count;
  Table t;
};

Read read_text(const std::string &text) {
  Read r;
  // With -7 everywhere beforehand, a zero found later proves that the reader cleared the entry
  // itself.
  r.t.fill(-7);
  FILE *f = fmemopen((void *)text.data(), text.size(), "r");
  r.count = qvl_imageout::read_colormap_stream(f, "(memory)", r.t.red, r.t.green, r.t.blue);
  fclose(f);
  return r;
}

TEST(ColourMapFile, EntriesTheFileDefinesAndZeroForTheRest) {
  struct Case {
    const char *what;
    std::string text;
    int count;
    std::vector<Rgb> entries;  // entries 0 .. size-1; every later one is 0
  };
  const std::string long_word(1 << 20, 'w');
  // Two words are skipped, the third token is the count, and the numbers follow as one stream of
  // triples. In the %i case, 010 is octal 8, while 08 splits into 0 and 8 because 8 is no octal
  // digit; the third entry is thus -16, 0, 8 and the fourth takes 0, 1, 2.
  const Case cases[] = {
      {"three entries", "JASC-PAL 0100\n3\n10 20 30\n40 50 60\n70 80 90\n", 3,
       {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}},
      {"numbers as %i reads them", "a b 4\n300 -1 0x10\n010 +7 0X1f\n-0x10 08 0\n1 2 3\n", 4,
       {{300, -1, 16}, {8, 7, 31}, {-16, 0, 8}, {0, 1, 2}}},
      {"line breaks carry no meaning", "a\nb\n2 1\n2\n3 4 5 6 7 8 9", 2, {{1, 2, 3}, {4, 5, 6}}},
      {"missing lines", "a b 5\n1 2 3\n4 5\n", 5, {{1, 2, 3}, {4, 5, 0}}},
      {"a word of a megabyte", long_word + " " + long_word + "\n1\n9 8 7\n", 1, {{9, 8, 7}}},
      {"reading stops at a token that is not a number", "a b 3\n1 2 x\n4 5 6\n", 3, {{1, 2, 0}}},
      {"a number cut by letters", "a b 2\n1 2 3z\n4 5 6\n", 2, {{1, 2, 3}}},
      {"0x without digits reads 0", "a b 2\n1 0xg 3\n", 2, {{1, 0, 0}}},
      {"a sign alone", "a b 1\n1 - 3\n", 1, {{1, 0, 0}}},
      {"values modulo 2^32", "a b 1\n4294967340 -4294967297 99999999999\n", 1,
       {{44, -1, 1215752191}}},
      {"count 0", "a b 0\n1 2 3\n", 0, {}},
      {"negative count", "a b -3\n1 2 3\n", 0, {}},
      {"count that is no number", "a b c\n1 2 3\n", 0, {}},
      {"one word only", "a", 0, {}},
      {"empty file", "", 0, {}},
  };
  for (const Case &c : cases) {
    const Read r = read_text(c.text);
    EXPECT_EQ(r.count, c.count) << c.what;
    for (int k = 0; k < 256; ++k) {
      const Rgb want = k < (int)c.entries.size() ? c.entries[k] : Rgb{0, 0, 0};
      ASSERT_EQ(r.t.at(k), want) << c.what << " entry " << k;
    }
  }
}

TEST(ColourMapFile, AllTwoHundredFiftySixEntriesAndTheirPaletteBytes) {
  // In each entry k, 255 - k and k ^ 0x55 all differ, for example 0, 255, 85 at entry 0, so
  // swapped channels cannot pass.
  std::string text = "p q 256\n";
  for (int k = 0; k < 256; ++k)
    text += std::to_string(k) + " " + std::to_string(255 - k) + " " + std::to_string(k ^ 0x55) + "\n";
  text += "1 1 1\n";  // after the last entry: ignored
  const Read r = read_text(text);
  EXPECT_EQ(r.count, 256);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(r.t.at(k), (Rgb{k, 255 - k, k ^ 0x55}));

  // Palette entry: low bytes of blue, green, red, then 0 (300, -1, 0x10 give
  // red 44, green 255, blue 16).
  int red[256] = {300}, green[256] = {-1}, blue[256] = {0x10};
  // 511 is 0x1FF, so its low byte is 255. It belongs at offset 255 * 4 + 2 = 1022, the red byte of
  // the last entry.
  red[255] = 511;
  unsigned char palette[1024];
  qvl_imageout::palette_bytes(red, green, blue, palette);
  EXPECT_EQ(std::vector<int>(palette, palette + 4), (std::vector<int>{16, 255, 44, 0}));
  EXPECT_EQ(std::vector<int>(palette + 1020, palette + 1024), (std::vector<int>{0, 0, 255, 0}));
}

}  // namespace
