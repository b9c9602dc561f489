// The glyph sets that text is drawn from, and the font in use.
//
// Sets 0..2 are the three font sets (339 glyphs each), owned by the table:
// copies of the loaded archive entries, freed by FreeFontSets at program exit.
// Sets 3..5 are the kanji sets of fonts 0..2 (kanji set = font + 3); they point
// into the script image and are not owned. Main thread only.
#pragma once

#include <cstdint>

#include "text/text_encoding.h"

struct FontTable {
  static constexpr int kSetCount = 6;
  static constexpr int kFontCount = 3;

  // Font in use, 0..2; raised by 3 while a kanji is rasterised.
  std::uint8_t currentIndex = 0;
  // Entry currentIndex of glyphSets after any selection; null while no script
  // image is loaded.
  const std::uint8_t* current = nullptr;
  const std::uint8_t* glyphSets[kSetCount] = {};
  // Bytes readable at each set. A glyph whose 240 bytes would lie past this
  // is drawn as glyph 0. For a kanji set it is the rest of the script image.
  std::uint32_t glyphSetSizes[kSetCount] = {};

  // Font set n (0..2) becomes a copy of size bytes at data; a set already
  // there is freed.
  void SetFontSet(int n, const std::uint8_t* data, std::uint32_t size);
  // Kanji set of font n (0..2) points at size bytes at data (not copied).
  void SetKanjiSet(int n, const std::uint8_t* data, std::uint32_t size);
  // Frees the three owned font sets and clears their entries.
  void FreeFontSets();
};

extern FontTable fontTable;

// Makes set n current: currentIndex and current together. A number beyond the
// table selects nothing.
void SelectFont(std::uint8_t n);

// The font named by the two digit bytes of a 0x1B control (10 x d1 + d2), or
// -1 when a byte is not a digit or the number names no font (only 0..2 exist).
std::int32_t FontOfControl(std::uint8_t d1, std::uint8_t d2);
