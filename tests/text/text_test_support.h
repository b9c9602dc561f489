// Shared set-up of the text tests: a software device for the glyph textures
// and draws, and small glyph sets made in the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/graphics_device.h"
#include "platform/direct3d9.h"
#include "text/font_table.h"
#include "text/text_encoding.h"

namespace text_test {

// Glyph g of a test set is filled with the byte GlyphByte(set, g), so that
// a texel tells which set and glyph were drawn.
inline std::uint8_t GlyphByte(int set, std::uint32_t glyph) {
  return static_cast<std::uint8_t>(((glyph + 3 * set) % 15 + 1) * 0x11);
}

inline std::vector<std::uint8_t> MakeGlyphSet(int set, std::uint32_t glyphs) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(glyphs) * kGlyphBytes);
  for (std::uint32_t g = 0; g < glyphs; ++g) {
    for (std::uint32_t i = 0; i < kGlyphBytes; ++i) bytes[g * kGlyphBytes + i] = GlyphByte(set, g);
  }
  return bytes;
}

inline std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Alpha of texel (x, y) of a texture.
inline std::uint32_t TexelAlpha(IDirect3DTexture9* texture, int x, int y) {
  return texture->Texels()[y * texture->Width() + x] >> 24;
}

// A device for the glyph textures and draws, three font sets of 339 glyphs
// and three kanji sets of 400 glyphs, font 0 selected.
class TextTest : public testing::Test {
 protected:
  void SetUp() override {
    PresentParameters parameters;
    parameters.backBufferWidth = 800;
    parameters.backBufferHeight = 600;
    parameters.backBufferFormat = Format::X8R8G8B8;
    device_ = new IDirect3DDevice9(parameters);
    glyphDevice = device_;
    renderStateDevice = device_;
    for (int n = 0; n < 3; ++n) {
      const std::vector<std::uint8_t> font = MakeGlyphSet(n, kFontSetGlyphs);
      fontTable.SetFontSet(n, font.data(), static_cast<std::uint32_t>(font.size()));
      kanji_[n] = MakeGlyphSet(n + 3, kKanjiGlyphs);
      fontTable.SetKanjiSet(n, kanji_[n].data(), static_cast<std::uint32_t>(kanji_[n].size()));
    }
    SelectFont(0);
  }

  void TearDown() override {
    fontTable.FreeFontSets();
    for (int n = 0; n < 3; ++n) fontTable.SetKanjiSet(n, nullptr, 0);
    fontTable.current = nullptr;
    fontTable.currentIndex = 0;
    glyphDevice = nullptr;
    renderStateDevice = nullptr;
    device_->Release();
  }

  static constexpr std::uint32_t kKanjiGlyphs = 400;
  IDirect3DDevice9* device_ = nullptr;
  std::vector<std::uint8_t> kanji_[3];
};

}  // namespace text_test
