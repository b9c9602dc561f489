/*
 * Checks how a glyph's packed coverage becomes texels, and how letters and ruby letters are
 * placed, coloured and faded. The glyph tests choose a font, let a Letter rasterise into its
 * holder's texture and compare single texels with the source byte. The others read vertices,
 * texture coordinates or the back buffer. The font table and glyphDevice are shared with the code
 * under test, so what a test sets there has to be in place before the call that uses it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "text/letter.h"
#include "text_test_support.h"

namespace {

using text_test::TexelAlpha;

class LetterTest : public text_test::TextTest {};

// One glyph byte covers two texels, the low nibble on the left. 0x58 therefore gives 8 * 15 = 120
// on the left and 5 * 15 = 75 on the right.
struct NibbleCase {
  std::uint8_t byte;
  std::uint32_t leftAlpha;
  std::uint32_t rightAlpha;
};

class RasteriseTest : public text_test::TextTest, public testing::WithParamInterface<NibbleCase> {};

TEST_P(RasteriseTest, WritesWhiteTexelsWithAlphaFifteenTimesCoverage) {
  const NibbleCase& c = GetParam();
  // Every byte of the glyph is the same, so each pair of texels in the cell must show the same two
  // alphas.
  const std::vector<std::uint8_t> set(kGlyphBytes, c.byte);
  fontTable.SetFontSet(0, set.data(), static_cast<std::uint32_t>(set.size()));
  SelectFont(0);
  Letter letter;
  ASSERT_NE(letter.holder->texture, nullptr);
  ASSERT_EQ(Letter::RasteriseGlyph(0, *letter.holder), 0);

  IDirect3DTexture9* texture = letter.holder->texture;
  // The four corners of the cell, taken as texel pairs: columns 0 and 1, 22 and 23, in the first
  // and last rows. A wrong row length or nibble order would show up here.
  for (int y : {0, 19}) {
    for (int x : {0, 22}) {
      EXPECT_EQ(TexelAlpha(texture, x, y), c.leftAlpha) << x << "," << y;
      EXPECT_EQ(TexelAlpha(texture, x + 1, y), c.rightAlpha) << x + 1 << "," << y;
      EXPECT_EQ(texture->Texels()[y * 32 + x] & 0xFFFFFFu, 0xFFFFFFu);
    }
  }
  // Outside the 24x20 glyph cell the texture stays transparent.
  EXPECT_EQ(TexelAlpha(texture, 24, 0), 0u);
  EXPECT_EQ(TexelAlpha(texture, 0, 20), 0u);
  EXPECT_EQ(TexelAlpha(texture, 31, 31), 0u);
}

INSTANTIATE_TEST_SUITE_P(Nibbles, RasteriseTest,
                         testing::Values(NibbleCase{0x0F, 225, 0}, NibbleCase{0xF0, 0, 225},
                                         NibbleCase{0x58, 120, 75}));

TEST_F(LetterTest, WithoutAGlyphSetTheTextureIsLeftUnchanged) {
  Letter letter;
  fontTable.current = nullptr;
  EXPECT_EQ(Letter::RasteriseGlyph(1, *letter.holder), E_FAIL);
  EXPECT_EQ(TexelAlpha(letter.holder->texture, 0, 0), 0u);
  // Rasterising has no glyph to read here, but the letter must still take its new position.
  letter.SetGlyph(40.0f, 50.0f, 1, 0);
  EXPECT_EQ(letter.position[0], 40.0f);
  EXPECT_EQ(letter.position[1], 50.0f);
}

TEST_F(LetterTest, AGlyphPastTheEndOfItsSetDrawsGlyphZero) {
  Letter letter;
  // Kanji 0x8A40 is glyph 570 of a 400-glyph set.
  letter.SetGlyph(0.0f, 0.0f, GetKanjiGlyphIndex(0x8A40), 1);
  EXPECT_EQ(TexelAlpha(letter.holder->texture, 0, 0), 15u * (text_test::GlyphByte(3, 0) & 0x0F));
  // A set too short for its glyph: the last whole glyph is 1, glyph 2 falls back.
  const std::vector<std::uint8_t> shortSet = text_test::MakeGlyphSet(0, 2);
  // The set holds glyphs 0 and 1 with the bytes of set 0, though it is installed as set 1. That is
  // why the expected byte below is GlyphByte(0, 0).
  fontTable.SetFontSet(1, shortSet.data(), static_cast<std::uint32_t>(shortSet.size()));
  SelectFont(1);
  letter.SetGlyph(0.0f, 0.0f, 2, 0);
  EXPECT_EQ(TexelAlpha(letter.holder->texture, 0, 0), 15u * (text_test::GlyphByte(0, 0) & 0x0F));
  EXPECT_EQ(fontTable.currentIndex, 1);
}

TEST_F(LetterTest, KanjiComesFromTheCurrentFontsKanjiSet) {
  Letter letter;
  SelectFont(2);
  letter.SetGlyph(0.0f, 0.0f, GetKanjiGlyphIndex(0x889F), 1);
  // Font 2 takes its kanji from set 5, and 0x889F is glyph 159 there. The two checks below make
  // sure that drawing a kanji leaves the font's own set selected.
  EXPECT_EQ(TexelAlpha(letter.holder->texture, 0, 0), 15u * (text_test::GlyphByte(5, 159) & 0x0F));
  EXPECT_EQ(fontTable.currentIndex, 2);
  EXPECT_EQ(fontTable.current, fontTable.glyphSets[2]);
}

TEST_F(LetterTest, ALetterWithoutATextureIsPlacedButNotDrawn) {
  // The device is missing just while the letter is constructed, so it gets no texture; it is put
  // back so that a skipped draw comes from the letter and not from a missing device.
  glyphDevice = nullptr;
  Letter letter;
  glyphDevice = device_;
  EXPECT_EQ(letter.holder->texture, nullptr);
  letter.SetGlyph(10.0f, 10.0f, 5, 0);
  letter.Update();
  device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  EXPECT_EQ(letter.Draw(), 0);
  // The back buffer is 800 pixels wide. The scanned corner includes the letter's position at
  // 10,10, so a stray pixel there would break the black fill.
  const Color* pixels = device_->BackBuffer();
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) ASSERT_EQ(pixels[y * 800 + x], 0xFF000000u);
  }
}

TEST_F(LetterTest, BottomVerticesTakeTheBottomAlpha) {
  Letter letter;
  letter.colour[0] = 1.0f;
  letter.colour[1] = 0.0f;
  letter.colour[2] = 0.0f;
  letter.bottomAlpha = 0.5f;
  letter.Update();
  EXPECT_EQ(letter.vertices[0].diffuse, 0xFFFF0000u);
  EXPECT_EQ(letter.vertices[1].diffuse, 0xFFFF0000u);
  // The lower two vertices use bottomAlpha in place of the letter's own alpha; 0.5 * 255 is
  // rounded up to 0x80.
  EXPECT_EQ(letter.vertices[2].diffuse, 0x80FF0000u);
  EXPECT_EQ(letter.vertices[3].diffuse, 0x80FF0000u);

  RubyLetter ruby;
  ruby.colour[1] = 0.0f;
  ruby.colour[2] = 0.0f;
  ruby.Update();
  EXPECT_EQ(ruby.vertices[0].diffuse, 0xFFFF0000u);
  // A ruby letter's colour tints the top, while this bottom vertex stays opaque white.
  EXPECT_EQ(ruby.vertices[2].diffuse, 0xFFFFFFFFu);
}

TEST_F(LetterTest, BottomFadeStepsForItsLengthAndStops) {
  Letter letter;
  letter.StartBottomFade(60, 0.0f, 1.0f);
  float expected = 0.0f;
  for (int i = 0; i < 60; ++i) {
    letter.Update();
    // Adds the step in the same way as the fade does. Computing i / 60 instead would round
    // differently and break the exact comparison.
    expected += 1.0f / 60.0f;
    ASSERT_EQ(letter.bottomAlpha, expected);
  }
  letter.Update();
  EXPECT_EQ(letter.bottomAlpha, expected);
}

struct RubyCellCase {
  std::uint16_t code;
  std::uint32_t cell;
};

class RubyCellTest : public testing::TestWithParam<RubyCellCase> {};

TEST_P(RubyCellTest, ShowsTheCellOfItsCode) {
  const RubyCellCase& c = GetParam();
  RubyLetter ruby;
  ruby.SetGlyph(c.code, 3.0f, 4.0f);
  // The sheet has 25 cells of 10 pixels to a row in a 256-pixel texture: cell 162 is column 12,
  // row 6, so its left edge is at 120 and its top at 60.
  const std::uint32_t column = c.cell % 25;
  const std::uint32_t row = c.cell / 25;
  EXPECT_EQ(RubyLetter::CellOf(c.code), c.cell);
  EXPECT_EQ(ruby.uLeft, static_cast<float>(10.0 * column / 256.0 + 1e-7));
  EXPECT_EQ(ruby.uRight, static_cast<float>((10.0 * column + 10.0) / 256.0 + 1e-7));
  EXPECT_EQ(ruby.vTop, static_cast<float>(10.0 * row / 256.0 + 1e-7));
  EXPECT_EQ(ruby.vertices[3].v, ruby.vBottom);
  EXPECT_EQ(ruby.vertices[3].u, ruby.uRight);
  EXPECT_EQ(ruby.position[0], 3.0f);
}

// Hiragana count up from cell 0 and katakana from cell 100. 0x837E is 100 + 62 = 162, but 0x8380
// is 163 and not 164, because Shift-JIS has no trail byte 0x7F. The last two codes have no cell of
// their own and give cell 0.
INSTANTIATE_TEST_SUITE_P(Cells, RubyCellTest,
                         testing::Values(RubyCellCase{0x829F, 0},    // ぁ
                                         RubyCellCase{0x82F1, 82},   // ん
                                         RubyCellCase{0x8340, 100},  // ァ
                                         RubyCellCase{0x837E, 162},  // ミ
                                         RubyCellCase{0x8380, 163},  // ム
                                         RubyCellCase{0x8396, 185},  // ヶ
                                         RubyCellCase{0x815B, 83},   // ー
                                         RubyCellCase{0x8145, 84},   // ・
                                         RubyCellCase{0x8140, 85},   // ideographic space
                                         RubyCellCase{0x8260, 0},    // Ａ
                                         RubyCellCase{0x889F, 0}));  // a kanji

}  // namespace
