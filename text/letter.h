// Glyph quads. A Letter is one main-text glyph: a 32x32 quad with a 32x32
// texture of its own into which the glyph is rasterised. A RubyLetter is one
// 10x10 cell of the shared ruby sheet, rubyTexture. Both have a second alpha
// for their two bottom vertices, with its own fade, so that a glyph can appear
// from the top down.
#pragma once

#include <cstdint>

#include "drawables/square2d.h"
#include "drawables/texture_holder.h"
#include "platform/direct3d9.h"

// The ruby glyph sheet: a 256x256 picture of 10x10 cells, 25 to a row. Set by
// the boot step, released at process exit (ReleaseRubyTexture).
extern TextureHolder rubyTexture;
void ReleaseRubyTexture();

// Packs rgba into the diffuse colour of one vertex (0..3, strip order) of a
// quad; channels as Square2D::UpdateColours packs them, ARGB order.
void SetVertexColour(const float rgba[4], int vertex, Square2D& quad);

// The device states letters are drawn with: point filtering, source-alpha
// blending, and texture blend mode 1. EndLetterDraw puts linear filtering
// back; the blend states are left as they are.
void BeginLetterDraw(IDirect3DDevice9& device);
void EndLetterDraw(IDirect3DDevice9& device);

class Letter final : public Square2D {
 public:
  static constexpr std::uint32_t kTextureSize = 32;

  // Creates the letter's texture on glyphDevice (when there is one), cleared
  // to transparent, and lays the quad out 32x32 at (100, 100).
  Letter();
  ~Letter();
  Letter(const Letter&) = delete;
  Letter& operator=(const Letter&) = delete;

  // Draws glyph `glyph` of the current glyph set into the top-left 24x20
  // texels of the holder's texture: white texels with alpha 15 x coverage.
  // A glyph whose bytes lie past the end of its set draws glyph 0. E_FAIL,
  // and the texture unchanged, when no set is current, the set holds no whole
  // glyph or the holder has no texture.
  static HRESULT RasteriseGlyph(std::uint32_t glyph, TextureHolder& holder);

  // Rasterises the glyph (from the current font's kanji set when kanji is 1)
  // and moves the quad to (x, y). A letter without a texture is only moved.
  HRESULT SetGlyph(float x, float y, std::uint32_t glyph, std::int32_t kanji);

  // Starts the bottom-edge fade: bottomAlpha = from, then towards `to` over
  // `frames` updates.
  void StartBottomFade(std::uint32_t frames, float from, float to);

  HRESULT Update();
  // Draws the quad with its glyph texture; a letter without a texture draws
  // nothing. Always 0.
  HRESULT Draw() override;

  TextureHolder* holder;
  float bottomAlpha;
  std::uint32_t bottomFadeLength;
  std::uint32_t bottomFadeCounter;
  float bottomFrom;
  float bottomTo;
};

class RubyLetter final : public Square2D {
 public:
  RubyLetter();
  ~RubyLetter() = default;

  // The sheet cell that shows a code (kana; other codes show cell 0 or 83).
  static std::uint32_t CellOf(std::uint16_t code);

  // Shows the cell of the code and moves the quad to (x, y).
  HRESULT SetGlyph(std::uint16_t code, float x, float y);
  void StartBottomFade(std::uint32_t frames, float from, float to);
  HRESULT Update();
  // Draws the quad with rubyTexture. Always 0.
  HRESULT Draw() override;

  // Letters of the page laid out before this ruby letter.
  std::uint32_t anchor;
  float bottomAlpha;
  std::uint32_t bottomFadeLength;
  std::uint32_t bottomFadeCounter;
  float bottomFrom;
  float bottomTo;
};
