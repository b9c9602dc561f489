/*
 * Loads one font face through FreeType and blends its glyphs onto a canvas. Text is decoded from
 * UTF-8 into code points; DrawText renders each one and moves a whole-pixel pen by its advance,
 * with no kerning. The pixel size and the glyph slot are state of the shared face, so SetPixelSize
 * affects every later call, and even the const methods overwrite the slot.
 */
#include "font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <stdexcept>

namespace lumo::draw {

std::string DefaultFontPath(FontStyle style) {
  const char* variable = style == FontStyle::Sans ? "LUMO_FONT_SANS"
                         : style == FontStyle::Serif ? "LUMO_FONT_SERIF"
                                                     : "LUMO_FONT_BOLD";
  // A variable that is set but empty counts as unset.
  if (const char* value = std::getenv(variable); value && *value) return value;
  const std::string dir = "/usr/share/fonts/opentype/noto/";
  switch (style) {
    case FontStyle::Sans: return dir + "NotoSansCJK-Regular.ttc";
    case FontStyle::Serif: return dir + "NotoSerifCJK-Regular.ttc";
    case FontStyle::Bold: return dir + "NotoSansCJK-Bold.ttc";
  }
  return {};
}

struct FontFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

FontFace::FontFace(const std::string& path, int faceIndex) : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) throw std::runtime_error("FreeType could not start");
  if (FT_New_Face(impl_->library, path.c_str(), faceIndex, &impl_->face) != 0) {
    // The destructor doesn't run when a constructor throws, so the library has to be released by
    // hand here.
    FT_Done_FreeType(impl_->library);
    throw std::runtime_error("cannot open font " + path);
  }
  SetPixelSize(pixelSize_);
}

FontFace::~FontFace() {
  // The face belongs to the library and must go first.
  FT_Done_Face(impl_->face);
  FT_Done_FreeType(impl_->library);
}

void FontFace::SetPixelSize(int pixels) {
  pixelSize_ = pixels;
  // A width of 0 tells FreeType to use the height for both.
  FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixels));
}

bool FontFace::HasGlyph(char32_t ch) const { return FT_Get_Char_Index(impl_->face, ch) != 0; }

GlyphBitmap FontFace::Render(char32_t ch) const {
  GlyphBitmap out;
  FT_UInt index = FT_Get_Char_Index(impl_->face, ch);
  if (index == 0) return out;
  if (FT_Load_Glyph(impl_->face, index, FT_LOAD_DEFAULT) != 0) return out;
  FT_GlyphSlot slot = impl_->face->glyph;
  // Advances are in 1/64 pixel, and adding 32 rounds to nearest: 672 (10.5 pixels) gives 704 >> 6
  // = 11. It is set before rendering, so glyphs without ink, such as a space, still move the pen.
  out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
  const FT_Bitmap& bm = slot->bitmap;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = static_cast<int>(bm.width);
  out.rows = static_cast<int>(bm.rows);
  out.coverage.resize(static_cast<std::size_t>(out.width) * out.rows);
  // Source rows lie pitch bytes apart, which may differ from the width; the copy is tightly packed
  // and outlives the slot's next load.
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.width; ++x)
      out.coverage[static_cast<std::size_t>(y) * out.width + x] = bm.buffer[y * bm.pitch + x];
  return out;
}

// Rounds each advance exactly as Render does, so the sum equals the distance DrawText moves its
// pen.
int FontFace::MeasureText(std::string_view utf8) const {
  int width = 0;
  for (char32_t ch : DecodeUtf8(utf8)) {
    FT_UInt index = FT_Get_Char_Index(impl_->face, ch);
    if (index != 0 && FT_Load_Glyph(impl_->face, index, FT_LOAD_DEFAULT) == 0)
      width += static_cast<int>((impl_->face->glyph->advance.x + 32) >> 6);
  }
  return width;
}

void FontFace::DrawText(Canvas& canvas, std::string_view utf8, float x, float baseline, Colour colour) const {
  int pen = static_cast<int>(x + 0.5f);
  int base = static_cast<int>(baseline + 0.5f);
  for (char32_t ch : DecodeUtf8(utf8)) {
    GlyphBitmap g = Render(ch);
    for (int yy = 0; yy < g.rows; ++yy)
      for (int xx = 0; xx < g.width; ++xx) {
        std::uint8_t c = g.coverage[static_cast<std::size_t>(yy) * g.width + xx];
        // Top counts upwards while canvas rows grow downwards: baseline 20 and top 12 put the
        // first row at 8.
        if (c) canvas.Blend(pen + g.left + xx, base - g.top + yy, colour, c / 255.0f);
      }
    pen += g.advance;
  }
}

// The factor 0.38 is half of 0.88 - 0.12. At 16 pixels in a box of height 20 at y = 0, the
// baseline is 10 + 6.08, and the em box spans 2 to 18. Text wider than the box overhangs both
// sides equally.
void FontFace::DrawTextCentred(Canvas& canvas, std::string_view utf8, float x, float y, float w, float h,
                               Colour colour) const {
  float width = static_cast<float>(MeasureText(utf8));
  // The CJK em box sits about 0.88 em above the baseline and 0.12 em below it.
  float baseline = y + h * 0.5f + pixelSize_ * 0.38f;
  DrawText(canvas, utf8, x + (w - width) * 0.5f, baseline, colour);
}

// Expects well-formed UTF-8, as continuation bytes aren't checked.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else {
      cp = c & 0x07;
      extra = 3;
    }
    ++i;
    // Each continuation byte adds six bits: E3 81 82 becomes 3, then 0xC1, then 0x3042. The bound
    // on i stops a sequence cut short by the end of the text.
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

}  // namespace lumo::draw
