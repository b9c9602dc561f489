#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "text/text_encoding.h"

namespace {

struct ReadCase {
  std::vector<std::uint8_t> bytes;
  std::uint16_t code;
  std::uint32_t length;
  std::int32_t result;
};

class ReadTextCharTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTextCharTest, ReadsOneCharacter) {
  const ReadCase& c = GetParam();
  const TextChar got = ReadTextChar(c.bytes.data(), c.bytes.data() + c.bytes.size());
  EXPECT_EQ(got.code, c.code);
  EXPECT_EQ(got.length, c.length);
  EXPECT_EQ(got.result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, ReadTextCharTest,
    testing::Values(ReadCase{{0xB1}, 0x8341, 1, 1},        // half-width a -> katakana a
                    ReadCase{{0xB0}, 0x815B, 1, 1},        // long vowel mark
                    ReadCase{{0xA7}, 0x8340, 1, 1},        // first of the table
                    ReadCase{{0xDD}, 0x8393, 1, 1},        // last of the table
                    ReadCase{{0xAF}, 0x8362, 1, 1},        // small tsu, last of the small kana
                    ReadCase{{0xC2}, 0x8363, 1, 1},        // tsu, after the small tsu in code order
                    ReadCase{{0xD1}, 0x8380, 1, 1},        // mu, past the gap at 0x837F
                    ReadCase{{0xA6}, 0x00A6, 1, 0},        // not in the table: stands for itself
                    ReadCase{{0xDE}, 0x00DE, 1, 0},        // voicing sign: stands for itself
                    ReadCase{{0x28}, 0x829F, 1, 1},        // small a
                    ReadCase{{0x29}, 0x82A0, 1, 1},        // a
                    ReadCase{{0x7A}, 0x82F1, 1, 1},        // n
                    ReadCase{{0x41}, 0x82B8, 1, 1},        // an ASCII capital is hiragana zu
                    ReadCase{{0x7B}, 0x007B, 1, 0},        // just past the hiragana
                    ReadCase{{0x88, 0x9F}, 0x889F, 2, 1},  // two-byte kanji
                    ReadCase{{0xE0, 0x00}, 0xE000, 2, 1},  // any trail byte
                    ReadCase{{0x82}, 0, 0, 0},             // lead byte cut off by the buffer's end
                    ReadCase{{}, 0, 0, 0}));               // nothing left

struct GlyphCase {
  std::uint16_t code;
  std::uint16_t glyph;
};

class GlyphIndexTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphIndexTest, MapsCodeToGlyph) {
  const GlyphCase& c = GetParam();
  const std::uint16_t glyph = c.code >= kFirstKanjiCode ? GetKanjiGlyphIndex(c.code) : GetGlyphIndex(c.code);
  EXPECT_EQ(glyph, c.glyph);
}

INSTANTIATE_TEST_SUITE_P(GlyphMap, GlyphIndexTest,
                         testing::Values(GlyphCase{0x8140, 0},    // ideographic space
                                         GlyphCase{0x8141, 1},    // 、
                                         GlyphCase{0x8142, 2},    // 。
                                         GlyphCase{0x8145, 5},    // ・
                                         GlyphCase{0x815B, 27},   // ー
                                         GlyphCase{0x817E, 62},   // ×, last of the first range
                                         GlyphCase{0x8180, 63},   // ÷, first of each range after it
                                         GlyphCase{0x8193, 80},   // ％
                                         GlyphCase{0x8199, 85},   // ☆
                                         GlyphCase{0x81F2, 105},  // ♯
                                         GlyphCase{0x81F4, 107},  // ♪
                                         GlyphCase{0x8175, 53},   // 「
                                         GlyphCase{0x8176, 54},   // 」
                                         GlyphCase{0x824F, 108},  // ０
                                         GlyphCase{0x8260, 118},  // Ａ
                                         GlyphCase{0x8281, 144},  // ａ
                                         GlyphCase{0x829F, 170},  // ぁ
                                         GlyphCase{0x82A0, 171},  // あ
                                         GlyphCase{0x82F1, 252},  // ん
                                         GlyphCase{0x8340, 253},  // ァ
                                         GlyphCase{0x8341, 254},  // ア
                                         GlyphCase{0x8380, 316},  // ム
                                         GlyphCase{0x8396, 338},  // ヶ
                                         GlyphCase{0x81B0, 0},    // between ranges
                                         GlyphCase{0x8440, 0},    // lead byte 0x84
                                         GlyphCase{0x0041, 0},    // one-byte code
                                         GlyphCase{0x889F, 159},  // kanji
                                         GlyphCase{0x8940, 317}));

TEST(TextCursorTest, NeverReadsPastTheEnd) {
  const std::uint8_t bytes[] = {0x1B, 0x30};
  TextCursor p(bytes, bytes + 2);
  EXPECT_EQ(p.Byte(2), 0x00);
  EXPECT_FALSE(p.Has(3));
  p.Advance(3);
  EXPECT_EQ(p.Position(), bytes + 2);
  EXPECT_EQ(p.Byte(), 0x00);
}

}  // namespace
