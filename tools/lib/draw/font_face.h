// One FreeType face (a font file and its face index, e.g. the Japanese face 0
// of a Noto CJK collection) and text drawn with it onto a Canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace lumo::draw {

// The demo's three faces: 0 sans regular, 1 serif regular, 2 sans bold.
enum class FontStyle { Sans = 0, Serif = 1, Bold = 2 };

// Path of the font file of a style: the environment variable LUMO_FONT_SANS,
// LUMO_FONT_SERIF or LUMO_FONT_BOLD when set, else the Debian fonts-noto-cjk file.
std::string DefaultFontPath(FontStyle style);

// An 8-bit coverage bitmap of one glyph; left/top place it relative to the pen
// position on the baseline (top counts upwards), as FreeType reports them.
struct GlyphBitmap {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;  // pixels
  std::vector<std::uint8_t> coverage;  // rows * width
};

class FontFace {
 public:
  // Throws std::runtime_error when the file cannot be opened as a font.
  FontFace(const std::string& path, int faceIndex = 0);
  explicit FontFace(FontStyle style) : FontFace(DefaultFontPath(style), 0) {}
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  void SetPixelSize(int pixels);
  bool HasGlyph(char32_t ch) const;
  // Anti-aliased rendering at the current pixel size; an empty bitmap for a
  // character the face lacks or that has no ink.
  GlyphBitmap Render(char32_t ch) const;

  // Width in pixels of a UTF-8 text at the current size (sum of advances).
  int MeasureText(std::string_view utf8) const;
  // Draws a UTF-8 text with its pen starting at (x, baseline).
  void DrawText(Canvas& canvas, std::string_view utf8, float x, float baseline, Colour colour) const;
  // Draws the text centred in the box horizontally and vertically (by the em box).
  void DrawTextCentred(Canvas& canvas, std::string_view utf8, float x, float y, float w, float h,
                       Colour colour) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int pixelSize_ = 16;
};

std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace lumo::draw
