#include "glyph_set.h"

#include <iconv.h>

#include <algorithm>
#include <stdexcept>

namespace lumo::glyphs {

int FontGlyphIndex(std::uint16_t code) {
  for (const GlyphRange& r : kGlyphRanges)
    if (code >= r.firstCode && code <= r.lastCode) return r.firstGlyph + (code - r.firstCode);
  return -1;
}

std::uint16_t FontGlyphCode(int glyph) {
  for (const GlyphRange& r : kGlyphRanges) {
    int count = r.lastCode - r.firstCode + 1;
    if (glyph >= r.firstGlyph && glyph < r.firstGlyph + count)
      return static_cast<std::uint16_t>(r.firstCode + (glyph - r.firstGlyph));
  }
  return 0;
}

int KanjiGlyphIndex(std::uint16_t code) {
  return static_cast<std::uint16_t>(((code >> 8) - 0x88) * 253 + (code & 0xFF));
}

std::uint8_t QuantiseCoverage(std::uint8_t coverage) { return static_cast<std::uint8_t>((coverage * 15 + 127) / 255); }

std::uint8_t PackPixels(std::uint8_t left, std::uint8_t right) {
  return static_cast<std::uint8_t>((left & 0x0F) | ((right & 0x0F) << 4));
}

std::array<std::uint8_t, 2> TexelAlphas(std::uint8_t glyphByte) {
  return {static_cast<std::uint8_t>(15 * (glyphByte & 0x0F)), static_cast<std::uint8_t>(15 * (glyphByte >> 4))};
}

char32_t Cp932ToUnicode(std::uint16_t code) {
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932 table");
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  unsigned char out[8] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t inLeft = 2, outLeft = sizeof out;
  std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1) || outLeft != sizeof out - 4) return 0;
  return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<std::uint32_t>(out[3]) << 24));
}

GlyphRasteriser::GlyphRasteriser(const std::string& fontPath, int faceIndex) : face_(fontPath, faceIndex) {
  face_.SetPixelSize(kPixelSize);
}

namespace {

// Where a run of ink of `size` pixels that would start at `start` goes in a
// cell of `cell` pixels: where it is when it fits, else moved in just far
// enough (to the cell's start when it is longer than the cell).
int FitIntoCell(int start, int size, int cell) {
  if (start + size > cell) start = cell - size;
  return start < 0 ? 0 : start;
}

}  // namespace

Glyph GlyphRasteriser::Rasterise(char32_t ch, int* pixelSize) const {
  constexpr int kBaseline = 17;
  Glyph glyph{};
  if (pixelSize != nullptr) *pixelSize = kPixelSize;
  if (ch == 0 || ch == U'\u3000') return glyph;
  // A few glyphs ink more rows than the cell has (a full-width dollar or j
  // reaches past the em box at both ends): those are drawn a size smaller
  // until they fit.
  draw::GlyphBitmap bm;
  int inkTop = 0, inkBottom = -1, inkLeft = 0, inkRight = -1;
  for (int size = kPixelSize; size >= kSmallestPixelSize; --size) {
    face_.SetPixelSize(size);
    bm = face_.Render(ch);
    if (pixelSize != nullptr) *pixelSize = size;
    // The ink: the box of the pixels with a coverage level above 0.
    inkTop = bm.rows, inkBottom = -1, inkLeft = bm.width, inkRight = -1;
    for (int y = 0; y < bm.rows; ++y) {
      for (int x = 0; x < bm.width; ++x) {
        if (QuantiseCoverage(bm.coverage[static_cast<std::size_t>(y) * bm.width + x]) == 0) continue;
        inkTop = std::min(inkTop, y);
        inkBottom = std::max(inkBottom, y);
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
      }
    }
    if (inkBottom - inkTop < kGlyphHeight && inkRight - inkLeft < kGlyphWidth) break;
  }
  face_.SetPixelSize(kPixelSize);
  if (inkBottom < 0) return glyph;
  // The pen on the baseline places the ink, unless some of it would fall
  // outside the cell (the em box reaches above row 0 and below row 19): then
  // the glyph moves just far enough to keep all of it.
  const int top = FitIntoCell(kBaseline - bm.top + inkTop, inkBottom - inkTop + 1, kGlyphHeight) - inkTop;
  const int left = FitIntoCell(bm.left + inkLeft, inkRight - inkLeft + 1, kGlyphWidth) - inkLeft;
  std::uint8_t levels[kGlyphHeight][kGlyphWidth] = {};
  for (int y = 0; y < bm.rows; ++y) {
    int gy = top + y;
    if (gy < 0 || gy >= kGlyphHeight) continue;
    for (int x = 0; x < bm.width; ++x) {
      int gx = left + x;
      if (gx < 0 || gx >= kGlyphWidth) continue;
      levels[gy][gx] = QuantiseCoverage(bm.coverage[static_cast<std::size_t>(y) * bm.width + x]);
    }
  }
  for (int y = 0; y < kGlyphHeight; ++y)
    for (int x = 0; x < kGlyphWidth / 2; ++x)
      glyph[y * (kGlyphWidth / 2) + x] = PackPixels(levels[y][2 * x], levels[y][2 * x + 1]);
  return glyph;
}

std::vector<std::uint8_t> BuildFontSet(const GlyphRasteriser& rasteriser) {
  std::vector<std::uint8_t> set(kFontSetBytes, 0);
  for (int g = 1; g < kFontSetGlyphs; ++g) {
    Glyph glyph = rasteriser.Rasterise(Cp932ToUnicode(FontGlyphCode(g)));
    std::copy(glyph.begin(), glyph.end(), set.begin() + static_cast<std::ptrdiff_t>(g) * kGlyphBytes);
  }
  return set;
}

std::vector<std::uint8_t> BuildKanjiSet(const GlyphRasteriser& rasteriser, std::span<const KanjiEntry> kanji) {
  int count = 0;
  for (const KanjiEntry& k : kanji) {
    if (k.code < 0x8800) throw std::invalid_argument("kanji code below 0x8800");
    count = std::max(count, KanjiGlyphIndex(k.code) + 1);
  }
  std::vector<std::uint8_t> set(static_cast<std::size_t>(count) * kGlyphBytes, 0);
  for (const KanjiEntry& k : kanji) {
    Glyph glyph = rasteriser.Rasterise(k.character);
    std::copy(glyph.begin(), glyph.end(),
              set.begin() + static_cast<std::ptrdiff_t>(KanjiGlyphIndex(k.code)) * kGlyphBytes);
  }
  return set;
}

int RubyCell(std::uint16_t code) {
  int lead = code >> 8;
  if (code == 0x8140) return 85;
  if (code == 0x8145) return 84;
  if (lead == 0x81) return 83;
  if (lead == 0x82) return code >= 0x829F ? code - 0x829F : 0;
  if (lead == 0x83) return code < 0x8380 ? code - 0x82DC : code - 0x82DD;
  return 0;
}

draw::Canvas BuildRubySheet(const std::string& fontPath, int faceIndex) {
  constexpr int kBaseline = 9;
  draw::Canvas sheet(kRubySheetSize, kRubySheetSize, {1, 1, 1, 0});
  draw::FontFace face(fontPath, faceIndex);
  face.SetPixelSize(kRubyCell);
  auto put = [&](int cell, char32_t ch) {
    int cx = kRubyCell * (cell % 25), cy = kRubyCell * (cell / 25);
    draw::GlyphBitmap bm = face.Render(ch);
    int offset = (kRubyCell - bm.advance) / 2;  // centre narrow forms in their cell
    for (int y = 0; y < bm.rows; ++y) {
      int gy = kBaseline - bm.top + y;
      if (gy < 0 || gy >= kRubyCell) continue;
      for (int x = 0; x < bm.width; ++x) {
        int gx = offset + bm.left + x;
        if (gx < 0 || gx >= kRubyCell) continue;
        float a = bm.coverage[static_cast<std::size_t>(y) * bm.width + x] / 255.0f;
        sheet.Set(cx + gx, cy + gy, {1, 1, 1, a});
      }
    }
  };
  for (std::uint16_t code = 0x829F; code <= 0x82F1; ++code) put(RubyCell(code), Cp932ToUnicode(code));
  for (std::uint16_t code = 0x8340; code <= 0x8396; ++code)
    if (code != 0x837F) put(RubyCell(code), Cp932ToUnicode(code));
  put(83, U'\u30FC');
  put(84, U'\u30FB');
  return sheet;
}

}  // namespace lumo::glyphs
