/*
 * Turns glyph data into textured quads. A Letter owns a texture and has its glyph unpacked into it
 * from the current font set, while a RubyLetter only aims its texture coordinates at a cell of the
 * shared rubyTexture. Both can fade their bottom edge apart from the rest of the quad. A Letter
 * gets its texture in the constructor, so glyphDevice must be set before that or the letter draws
 * nothing.
 */
#include "text/letter.h"

#include "core/graphics_device.h"
#include "platform/d3dx9.h"
#include "platform/direct3d9.h"
#include "text/font_table.h"

// One sheet for all ruby letters, used by RubyLetter::Draw.
TextureHolder rubyTexture;

void ReleaseRubyTexture() { rubyTexture.Release(); }

// Packs the RGBA floats into the ARGB order of a Direct3D vertex colour, alpha in the top byte.
void SetVertexColour(const float rgba[4], int vertex, Square2D& quad) {
  quad.vertices[vertex].diffuse = static_cast<std::uint32_t>(ColourByte(rgba[3])) << 24 |
                                  static_cast<std::uint32_t>(ColourByte(rgba[0])) << 16 |
                                  static_cast<std::uint32_t>(ColourByte(rgba[1])) << 8 |
                                  static_cast<std::uint32_t>(ColourByte(rgba[2]));
}

// Point filtering shows the glyph's texels unblended. Pair with EndLetterDraw, which sets the
// filters to linear but leaves the blend states as they are here.
void BeginLetterDraw(IDirect3DDevice9& device) {
  device.SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
  device.SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);
}

void EndLetterDraw(IDirect3DDevice9& device) {
  device.SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
  device.SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
}

namespace {

// One frame of a bottom-edge fade. No snap to the target: the last step
// leaves whatever the sum of the steps gives.
void StepBottomFade(float& alpha, std::uint32_t& counter, std::uint32_t length, float from, float to) {
  // Also covers a length of 0, which would otherwise divide by zero; the alpha then stays at its
  // start value.
  if (counter >= length) return;
  if (to > from) {
    alpha += (to - from) / static_cast<float>(length);
  } else {
    alpha -= (from - to) / static_cast<float>(length);
  }
  ++counter;
}

// Letter and RubyLetter keep their bottom-edge fade in members of the same
// names; these two serve both.
template <class Quad>
void StartQuadBottomFade(Quad& quad, std::uint32_t frames, float from, float to) {
  // The alpha jumps to `from` at once, but the vertices show it only after the next Update, which
  // has by then taken one step.
  quad.bottomAlpha = from;
  quad.bottomFrom = from;
  quad.bottomTo = to;
  quad.bottomFadeLength = frames;
  quad.bottomFadeCounter = 0;
}

// Steps the bottom fade and colours the two bottom vertices red, green, blue
// with the bottom alpha.
template <class Quad>
void StepBottomEdge(Quad& quad, float red, float green, float blue) {
  // Steps first, so the vertices get this frame's alpha and not the last one's.
  StepBottomFade(quad.bottomAlpha, quad.bottomFadeCounter, quad.bottomFadeLength, quad.bottomFrom, quad.bottomTo);
  const float bottom[4] = {red, green, blue, quad.bottomAlpha};
  SetVertexColour(bottom, 2, quad);
  SetVertexColour(bottom, 3, quad);
}

// Writes `fill` into every texel of level 0.
void FillTexture(IDirect3DTexture9* texture, std::uint32_t fill) {
  LockedRect locked;
  if (Failed(texture->LockRect(0, &locked, nullptr, 0))) return;
  // The pitch is in bytes and a texel has 4. Rows are addressed by pitch because it can exceed the
  // width.
  const std::uint32_t pitch = static_cast<std::uint32_t>(locked.pitch) / 4;
  auto* texels = static_cast<std::uint32_t*>(locked.bits);
  for (std::uint32_t y = 0; y < texture->Height(); ++y) {
    for (std::uint32_t x = 0; x < texture->Width(); ++x) texels[y * pitch + x] = fill;
  }
  texture->UnlockRect(0);
}

}  // namespace

Letter::Letter()
    : holder(new TextureHolder),
      bottomAlpha(1.0f),
      bottomFadeLength(0),
      bottomFadeCounter(0),
      bottomFrom(0.0f),
      bottomTo(0.0f) {
  // Without a device, or if creation fails, the holder stays empty; SetGlyph and Draw check for
  // that.
  if (glyphDevice != nullptr) {
    IDirect3DTexture9* texture = nullptr;
    if (Succeeded(D3DXCreateTexture(glyphDevice, kTextureSize, kTextureSize, 0, 0, Format::A8R8G8B8,
                                    Pool::Managed, &texture)) &&
        texture != nullptr) {
      // Only the glyph cell is ever written; the rest must read transparent.
      FillTexture(texture, 0);
      holder->texture = texture;
    }
  }
  SetRect(100.0f, 100.0f, 32.0f, 32.0f);
}

Letter::~Letter() {
  holder->Release();
  delete holder;
}

// Unpacks one glyph from the current set, two pixels to a byte, as white texels whose alpha
// carries the shape.
HRESULT Letter::RasteriseGlyph(std::uint32_t glyph, TextureHolder& holder) {
  const std::uint8_t* set = fontTable.current;
  if (set == nullptr || holder.texture == nullptr) return E_FAIL;
  const std::uint32_t setSize = fontTable.glyphSetSizes[fontTable.currentIndex];
  // Makes sure glyph 0, the fallback of the next line, lies within the set.
  if (setSize < kGlyphBytes) return E_FAIL;
  // A set of 339 glyphs has 81360 bytes, so index 339 and above become glyph 0.
  if (glyph >= setSize / kGlyphBytes) glyph = 0;
  const std::uint8_t* source = set + static_cast<std::size_t>(glyph) * kGlyphBytes;

  LockedRect locked;
  if (Failed(holder.texture->LockRect(0, &locked, nullptr, 0))) return E_FAIL;
  const std::uint32_t pitch = static_cast<std::uint32_t>(locked.pitch) / 4;
  auto* texels = static_cast<std::uint32_t*>(locked.bits);
  for (int row = 0; row < kGlyphHeight; ++row) {
    std::uint32_t* out = texels + static_cast<std::size_t>(row) * pitch;
    for (int column = 0; column < kGlyphWidth / 2; ++column) {
      const std::uint8_t b = source[row * (kGlyphWidth / 2) + column];
      // The low four bits are the left pixel. Byte 0xF3 gives alpha 15 * 3 = 45 on the left and 15
      // * 15 = 225, the highest possible, on the right.
      out[column * 2] = static_cast<std::uint32_t>(15 * (b & 0x0F)) << 24 | 0x00FFFFFFu;
      out[column * 2 + 1] = static_cast<std::uint32_t>(15 * (b >> 4)) << 24 | 0x00FFFFFFu;
    }
  }
  holder.texture->UnlockRect(0);
  return 0;
}

HRESULT Letter::SetGlyph(float x, float y, std::uint32_t glyph, std::int32_t kanji) {
  // Kept so that the font in use can be restored after a kanji.
  const std::uint8_t font = fontTable.currentIndex;
  if (kanji == 1) {
    fontTable.currentIndex = static_cast<std::uint8_t>(font + FontTable::kFontCount);
    // An index past the table gives a null set, and RasteriseGlyph returns on that before it uses
    // the index to look up a size.
    fontTable.current = fontTable.currentIndex < FontTable::kSetCount ? fontTable.glyphSets[fontTable.currentIndex]
                                                                       : nullptr;
  }
  // The result is not passed on: if unpacking fails, the position is still set and 0 returned.
  if (holder->texture != nullptr) RasteriseGlyph(glyph, *holder);
  position[0] = x;
  position[1] = y;
  position[2] = 0.0f;
  // Undoes the switch to the kanji set, so that the next letter uses the plain font again.
  SelectFont(font);
  return 0;
}

void Letter::StartBottomFade(std::uint32_t frames, float from, float to) {
  StartQuadBottomFade(*this, frames, from, to);
}

HRESULT Letter::Update() {
  // The base update runs first, so the bottom colours are written last.
  Square2D::Update();
  StepBottomEdge(*this, colour[0], colour[1], colour[2]);
  return 0;
}

HRESULT Letter::Draw() {
  if (holder->texture != nullptr) DrawQuad(*holder);
  return 0;
}

RubyLetter::RubyLetter()
    : anchor(0), bottomAlpha(1.0f), bottomFadeLength(0), bottomFadeCounter(0), bottomFrom(0.0f), bottomTo(0.0f) {
  SetRect(100.0f, 100.0f, 10.0f, 10.0f);
}

// Maps a Shift-JIS code to its cell on the ruby sheet. Hiragana fill cells 0 to 82, three marks 83
// to 85, and katakana start at 0x8340 - 0x82DC = 100.
std::uint32_t RubyLetter::CellOf(std::uint16_t code) {
  switch (code >> 8) {
    case 0x81:
      if (code == 0x8140) return 85;
      if (code == 0x8145) return 84;
      return 83;
    case 0x82:
      return code >= 0x829F ? code - 0x829F : 0;
    case 0x83:
      // Shift-JIS skips trail byte 0x7F, so the offset grows by one after it: 0x837E gives 162 and
      // 0x8380 gives 163.
      return code < 0x8380 ? code - 0x82DC : code - 0x82DD;
    default:
      return 0;
  }
}

HRESULT RubyLetter::SetGlyph(std::uint16_t code, float x, float y) {
  const std::uint32_t cell = CellOf(code);
  // The sheet has 25 cells of 10 pixels to a row. Cell 163 is column 13, row 6, so u starts at
  // 130/256 and v at 60/256.
  const std::uint32_t c = cell % 25;
  const std::uint32_t r = cell / 25;
  // The offset keeps each coordinate just inside its cell.
  SetTexU(static_cast<float>(10.0 * c / 256.0 + 1e-7), static_cast<float>((10.0 * c + 10.0) / 256.0 + 1e-7));
  SetTexV(static_cast<float>(10.0 * r / 256.0 + 1e-7), static_cast<float>((10.0 * r + 10.0) / 256.0 + 1e-7));
  position[0] = x;
  position[1] = y;
  position[2] = 0.0f;
  return 0;
}

void RubyLetter::StartBottomFade(std::uint32_t frames, float from, float to) {
  StartQuadBottomFade(*this, frames, from, to);
}

HRESULT RubyLetter::Update() {
  Square2D::Update();
  // The ruby's bottom edge is white whatever the quad's colour.
  StepBottomEdge(*this, 1.0f, 1.0f, 1.0f);
  return 0;
}

HRESULT RubyLetter::Draw() {
  DrawQuad(rubyTexture);
  return 0;
}
