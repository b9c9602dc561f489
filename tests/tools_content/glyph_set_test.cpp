/*
 * Checks the making of glyph sets from the single pixel up to whole sets. The first tests cover
 * pixel packing and the tables that turn a character code into a glyph index, a ruby cell or a
 * Unicode character, and need no font. The later ones rasterise an installed font and are skipped
 * if it is absent. They rest on the same layout: glyph n fills kGlyphBytes bytes starting at n *
 * kGlyphBytes.
 */
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "glyph_set.h"

namespace {

using namespace lumo::glyphs;

TEST(GlyphSet, PacksTwoPixelsPerByteLeftInTheLowNibble) {
  struct Case {
    std::uint8_t left, right, byte, alphaLeft, alphaRight;
  };
  // A level from 0 to 15 becomes an alpha of 15 times itself. Left 8 and right 5 pack to 0x58 and
  // give alphas 120 and 75; full coverage gives 225, not 255.
  const Case cases[] = {{15, 0, 0x0F, 225, 0}, {0, 15, 0xF0, 0, 225}, {8, 5, 0x58, 120, 75}};
  for (const Case& c : cases) {
    EXPECT_EQ(PackPixels(c.left, c.right), c.byte);
    auto alphas = TexelAlphas(c.byte);
    EXPECT_EQ(alphas[0], c.alphaLeft) << std::hex << int(c.byte);
    EXPECT_EQ(alphas[1], c.alphaRight) << std::hex << int(c.byte);
  }
  EXPECT_EQ(QuantiseCoverage(0), 0);
  EXPECT_EQ(QuantiseCoverage(255), 15);
  // 128 * 15 / 255 is about 7.53, so cutting off the fraction would give 7 here.
  EXPECT_EQ(QuantiseCoverage(128), 8);
}

TEST(GlyphSet, CodesMapToGlyphsInRangeTableOrder) {
  struct Case {
    std::uint16_t code;
    int glyph;
  };
  // The ranges follow one another without gaps in the glyph numbers: 0x817E is 62 and 0x8180 is
  // 63, as 0x7F is no trail byte. Codes outside the ranges give -1, so they can't be mistaken for
  // the space, glyph 0.
  const Case cases[] = {
      {0x8140, 0},   {0x8141, 1},   {0x8142, 2},   {0x8145, 5},   {0x815B, 27},  {0x8175, 53},
      {0x8176, 54},  {0x817E, 62},  {0x8180, 63},  {0x8193, 80},  {0x8199, 85},  {0x81F4, 107},
      {0x824F, 108}, {0x8260, 118}, {0x8281, 144}, {0x829F, 170}, {0x82A0, 171}, {0x82F1, 252},
      {0x8340, 253}, {0x8341, 254}, {0x837E, 315}, {0x8380, 316}, {0x8396, 338},
      {0x817F, -1},  {0x81B0, -1},  {0x8240, -1},  {0x8440, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FontGlyphIndex(c.code), c.glyph) << std::hex << c.code;
  // The round trip over the whole set also proves that no two glyphs share a code.
  for (int g = 0; g < kFontSetGlyphs; ++g) EXPECT_EQ(FontGlyphIndex(FontGlyphCode(g)), g);
  // Both values fit the trail byte plus 253 for each lead byte after 0x88: 0x9F is 159, and 253 +
  // 0x40 is 317.
  EXPECT_EQ(KanjiGlyphIndex(0x889F), 159);
  EXPECT_EQ(KanjiGlyphIndex(0x8940), 317);
}

TEST(GlyphSet, RubyCellsFollowTheSheetLayout) {
  struct Case {
    std::uint16_t code;
    int cell;
  };
  // Hiragana start at cell 0 and katakana at 100, with three marks at 83 to 85. 0x8380 directly
  // follows 0x837E here too. A kanji has no cell of its own and gives 0, the same as 0x829F.
  const Case cases[] = {{0x829F, 0}, {0x82F1, 82}, {0x815B, 83}, {0x8145, 84}, {0x8140, 85},
                        {0x8340, 100}, {0x837E, 162}, {0x8380, 163}, {0x8396, 185}, {0x889F, 0}};
  for (const Case& c : cases) EXPECT_EQ(RubyCell(c.code), c.cell) << std::hex << c.code;
}

TEST(GlyphSet, Cp932GivesTheFormsJapaneseFontsCarry) {
  struct Case {
    std::uint16_t code;
    char32_t ch;
  };
  // Four of these are signs where code page 932 and other Shift JIS tables differ: 0x8160 is
  // U+FF5E here, not U+301C, and 0x817C is U+FF0D, not U+2212.
  const Case cases[] = {{0x8140, U'\u3000'}, {0x8160, U'\uFF5E'}, {0x815F, U'\uFF3C'},
                        {0x8161, U'\u2225'}, {0x817C, U'\uFF0D'}, {0x82A0, U'\u3042'}};
  for (const Case& c : cases) EXPECT_EQ(Cp932ToUnicode(c.code), c.ch) << std::hex << c.code;
}

// Holds the path of the sans font. A skip in SetUp keeps the test body from running, so the bodies
// can take the font as present.
class RasterisedSets : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = lumo::draw::DefaultFontPath(lumo::draw::FontStyle::Sans);
    if (!std::filesystem::exists(path_)) GTEST_SKIP() << "font not installed: " << path_;
  }
  std::string path_;
};

// The index is not checked against the size of the set, so callers assert the size first.
bool GlyphIsBlank(const std::vector<std::uint8_t>& set, int glyph) {
  for (int i = 0; i < kGlyphBytes; ++i)
    if (set[static_cast<std::size_t>(glyph) * kGlyphBytes + i] != 0) return false;
  return true;
}

TEST_F(RasterisedSets, FontSetHasItsSizeABlankSpaceAndInkedKana) {
  std::vector<std::uint8_t> set = BuildFontSet(GlyphRasteriser(path_));
  // 339 glyphs of 240 bytes each.
  ASSERT_EQ(set.size(), 81360u);
  EXPECT_TRUE(GlyphIsBlank(set, 0));
  EXPECT_FALSE(GlyphIsBlank(set, 171));  // あ
  EXPECT_FALSE(GlyphIsBlank(set, 338));  // ヶ
}

TEST_F(RasterisedSets, KanjiSetPlacesEachCodeAtItsIndex) {
  const KanjiEntry kanji[] = {{0x889F, U'\u4E9C'}, {0x8940, U'\u5B87'}};
  std::vector<std::uint8_t> set = BuildKanjiSet(GlyphRasteriser(path_), kanji);
  // The highest code decides the size: index 317 needs 318 glyphs, though only two are given. The
  // places between stay zero, as glyph 0 shows below.
  ASSERT_EQ(set.size(), 318u * kGlyphBytes);
  EXPECT_FALSE(GlyphIsBlank(set, 159));
  EXPECT_FALSE(GlyphIsBlank(set, 317));
  EXPECT_TRUE(GlyphIsBlank(set, 0));
  EXPECT_TRUE(BuildKanjiSet(GlyphRasteriser(path_), {}).empty());
  // A hiragana code has no place in a kanji set and is refused with an exception rather than left
  // out.
  const KanjiEntry notKanji[] = {{0x82A0, U'\u3042'}};
  EXPECT_THROW(BuildKanjiSet(GlyphRasteriser(path_), notKanji), std::invalid_argument);
}

// Pixels of a glyph with a coverage level above 0.
int InkedPixels(const std::uint8_t* glyph) {
  int n = 0;
  // Each byte adds up to two, one for each nibble, whatever the level.
  for (int i = 0; i < kGlyphBytes; ++i) n += (glyph[i] & 0x0F) != 0 ? 1 : 0, n += (glyph[i] >> 4) != 0 ? 1 : 0;
  return n;
}

TEST(GlyphSetInk, EveryCharacterOfTheThreeSetsKeepsAllItsInk) {
  using lumo::draw::FontStyle;
  for (FontStyle style : {FontStyle::Sans, FontStyle::Serif, FontStyle::Bold}) {
    const std::string path = lumo::draw::DefaultFontPath(style);
    // The skip leaves the whole test, so one missing font also drops the styles after it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font not installed: " << path;
    const GlyphRasteriser rasteriser(path);
    const std::vector<std::uint8_t> set = BuildFontSet(rasteriser);
    lumo::draw::FontFace face(path);
    // Starts at 1 because glyph 0 is the blank space.
    for (int g = 1; g < kFontSetGlyphs; ++g) {
      const std::uint16_t code = FontGlyphCode(g);
      const char32_t ch = Cp932ToUnicode(code);
      int size = 0;
      // Reports the pixel size used, which can be below kPixelSize; the font has to be rendered at
      // that same size for the counts to agree.
      const Glyph glyph = rasteriser.Rasterise(ch, &size);
      EXPECT_TRUE(std::equal(glyph.begin(), glyph.end(), set.begin() + static_cast<std::ptrdiff_t>(g) * kGlyphBytes));
      // The pixels the font inks at that size, at the levels a glyph keeps,
      // are all in the glyph; nearly every glyph keeps the full size.
      face.SetPixelSize(size);
      const lumo::draw::GlyphBitmap bitmap = face.Render(ch);
      int fontInk = 0;
      // Coverage that rounds to level 0 is left out, since a glyph can't store it and it would
      // look like lost ink.
      for (std::uint8_t coverage : bitmap.coverage) fontInk += QuantiseCoverage(coverage) != 0 ? 1 : 0;
      // A lower count in the glyph means that ink was cut off at its edges.
      EXPECT_EQ(InkedPixels(glyph.data()), fontInk) << path << ": code " << std::hex << code;
      EXPECT_GE(size, GlyphRasteriser::kPixelSize - 3) << path << ": code " << std::hex << code;
    }
  }
}

}  // namespace
