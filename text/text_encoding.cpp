#include "text/text_encoding.h"

const std::uint16_t HalfWidthKanaTable[kHalfWidthKanaLast - kHalfWidthKanaFirst + 1] = {
    // 0xA7..0xAF: small kana and the small tsu
    0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362,
    // 0xB0: the long vowel mark
    0x815B,
    // 0xB1..0xBF
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358,
    0x835A, 0x835C,
    // 0xC0..0xCF
    0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374,
    0x8377, 0x837A, 0x837D,
    // 0xD0..0xDD
    0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F,
    0x8393,
};

const GlyphRange GlyphRangeTable[11] = {
    {0x8140, 0x817E, 0},    // ideographic space .. multiplication sign
    {0x8180, 0x8190, 63},   // division sign .. full-width dollar
    {0x8193, 0x8197, 80},   // percent .. at sign
    {0x8199, 0x81AC, 85},   // white star .. geta mark
    {0x81F2, 0x81F4, 105},  // sharp .. eighth note
    {0x824F, 0x8258, 108},  // full-width digits
    {0x8260, 0x8279, 118},  // full-width capitals
    {0x8281, 0x829A, 144},  // full-width small letters
    {0x829F, 0x82F1, 170},  // hiragana
    {0x8340, 0x837E, 253},  // katakana up to mi
    {0x8380, 0x8396, 316},  // katakana from mu
};

bool IsLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TextChar ReadTextChar(const std::uint8_t* p, const std::uint8_t* end) {
  TextChar c;
  if (p >= end) return c;
  const std::uint8_t b = *p;
  c.code = b;
  c.length = 1;
  if (IsLeadByte(b)) {
    if (end - p < 2) return TextChar{};
    c.code = static_cast<std::uint16_t>(b * 256 + p[1]);
    c.length = 2;
    c.result = 1;
    return c;
  }
  if (b >= kHalfWidthKanaFirst && b <= kHalfWidthKanaLast) {
    c.code = HalfWidthKanaTable[b - kHalfWidthKanaFirst];
    c.result = 1;
  } else if (b >= 0x28 && b <= 0x7A) {
    c.code = static_cast<std::uint16_t>(0x829F + (b - 0x28));
    c.result = 1;
  }
  return c;
}

std::uint16_t GetGlyphIndex(std::uint16_t code) {
  const std::uint8_t lead = code >> 8;
  if (lead < 0x81 || lead > 0x83) return 0;
  for (const GlyphRange& range : GlyphRangeTable) {
    if (code >= range.first && code <= range.last) return static_cast<std::uint16_t>(range.glyph + (code - range.first));
  }
  return 0;
}

std::uint16_t GetKanjiGlyphIndex(std::uint16_t code) {
  return static_cast<std::uint16_t>(((code >> 8) - 0x88) * 253 + (code & 0xFF));
}
