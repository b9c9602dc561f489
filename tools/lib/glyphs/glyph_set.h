// Glyph sets of the engine's text renderer: glyphs of 24 x 20 pixels with a
// coverage level 0..15 per pixel, two pixels a byte (low nibble left), 20 rows
// of 12 bytes, top row first; 240 bytes a glyph, no header.
//
// A font set holds the 339 glyphs of the codes below 0x8800 in the order of
// kGlyphRanges. A kanji set holds glyph (lead - 0x88) * 253 + trail for each
// kanji code lead * 256 + trail >= 0x8800 it carries; other slots stay zero.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "canvas.h"
#include "font_face.h"

namespace lumo::glyphs {

inline constexpr int kGlyphWidth = 24;
inline constexpr int kGlyphHeight = 20;
inline constexpr int kGlyphBytes = kGlyphWidth / 2 * kGlyphHeight;  // 240
inline constexpr int kFontSetGlyphs = 339;
inline constexpr int kFontSetBytes = kFontSetGlyphs * kGlyphBytes;  // 81,360

struct GlyphRange {
  std::uint16_t firstCode;
  std::uint16_t lastCode;
  std::uint16_t firstGlyph;
};
inline constexpr std::array<GlyphRange, 11> kGlyphRanges = {{
    {0x8140, 0x817E, 0},   {0x8180, 0x8190, 63},  {0x8193, 0x8197, 80},  {0x8199, 0x81AC, 85},
    {0x81F2, 0x81F4, 105}, {0x824F, 0x8258, 108}, {0x8260, 0x8279, 118}, {0x8281, 0x829A, 144},
    {0x829F, 0x82F1, 170}, {0x8340, 0x837E, 253}, {0x8380, 0x8396, 316},
}};

using Glyph = std::array<std::uint8_t, kGlyphBytes>;

// Font-set glyph of a Shift-JIS code below 0x8800, or -1 when no range holds it.
int FontGlyphIndex(std::uint16_t code);
// The code of font-set glyph 0..338.
std::uint16_t FontGlyphCode(int glyph);
// Kanji-set glyph of a code >= 0x8800, computed in 16 bits as the engine does.
int KanjiGlyphIndex(std::uint16_t code);

// Coverage 0..255 to a level 0..15, rounded.
std::uint8_t QuantiseCoverage(std::uint8_t coverage);
// Two levels 0..15 into one glyph byte: left pixel in the low nibble.
std::uint8_t PackPixels(std::uint8_t left, std::uint8_t right);
// The texel alphas the engine derives from a glyph byte (15 x level): {left, right}.
std::array<std::uint8_t, 2> TexelAlphas(std::uint8_t glyphByte);

// The Unicode character of a two-byte CP932 code (0 when it has none).
char32_t Cp932ToUnicode(std::uint16_t code);

// Rasterises characters into 24 x 20 glyphs: pixel size 20, the pen at column
// 0 on a baseline on row 17, so the em box takes columns 0..19 and rows 0..19
// about. No ink is lost: a glyph whose ink would reach outside the cell
// (above row 0, below row 19, left of column 0 or right of column 23) moves
// just far enough to keep all of it, and one whose ink is taller or wider
// than the cell is drawn at the largest smaller size where it fits.
class GlyphRasteriser {
 public:
  static constexpr int kPixelSize = 20;
  static constexpr int kSmallestPixelSize = 10;

  explicit GlyphRasteriser(const std::string& fontPath, int faceIndex = 0);
  // pixelSize, when given, receives the size the glyph was drawn at.
  Glyph Rasterise(char32_t ch, int* pixelSize = nullptr) const;

 private:
  // Its size changes for the glyphs drawn smaller, and back.
  mutable draw::FontFace face_;
};

// The 339 glyphs of a font set (glyph 0, the ideographic space, all zero).
std::vector<std::uint8_t> BuildFontSet(const GlyphRasteriser& rasteriser);

struct KanjiEntry {
  std::uint16_t code;  // >= 0x8800, as written in the script's text
  char32_t character;  // what its glyph shows
};
// A kanji set for the given codes: (largest index + 1) glyphs, zero where no
// code lands; empty when there are no codes. Throws std::invalid_argument for
// a code below 0x8800.
std::vector<std::uint8_t> BuildKanjiSet(const GlyphRasteriser& rasteriser, std::span<const KanjiEntry> kanji);

// The ruby sheet: 256 x 256, cells of 10 x 10, 25 a row, cell n at
// (10 (n mod 25), 10 (n div 25)); white glyphs with their coverage in alpha.
inline constexpr int kRubySheetSize = 256;
inline constexpr int kRubyCell = 10;
// The cell the engine shows for a code (see the ruby letter's cell table).
int RubyCell(std::uint16_t code);
draw::Canvas BuildRubySheet(const std::string& fontPath, int faceIndex = 0);

}  // namespace lumo::glyphs
