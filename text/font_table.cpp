/*
 * Stores the glyph sets and keeps `current` equal to the entry that currentIndex names, whenever a
 * set is replaced, freed or selected.
 */
#include "text/font_table.h"

#include <cstring>

FontTable fontTable;

void FontTable::SetFontSet(int n, const std::uint8_t* data, std::uint32_t size) {
  if (n < 0 || n >= kFontCount) return;
  delete[] glyphSets[n];
  // At least one byte is allocated, so an empty set still has a non-null pointer.
  std::uint8_t* copy = new std::uint8_t[size > 0 ? size : 1];
  if (size > 0) std::memcpy(copy, data, size);
  glyphSets[n] = copy;
  glyphSetSizes[n] = size;
  // Without this, `current` would still point at the copy just deleted.
  if (currentIndex == n) current = copy;
}

void FontTable::SetKanjiSet(int n, const std::uint8_t* data, std::uint32_t size) {
  if (n < 0 || n >= kFontCount) return;
  glyphSets[n + kFontCount] = data;
  glyphSetSizes[n + kFontCount] = data != nullptr ? size : 0;
  if (currentIndex == n + kFontCount) current = data;
}

void FontTable::FreeFontSets() {
  for (int n = 0; n < kFontCount; ++n) {
    // Checked before the delete; a selected kanji set is left alone.
    if (current == glyphSets[n] && current != nullptr) current = nullptr;
    delete[] glyphSets[n];
    glyphSets[n] = nullptr;
    glyphSetSizes[n] = 0;
  }
}

void SelectFont(std::uint8_t n) {
  if (n >= FontTable::kSetCount) return;
  fontTable.currentIndex = n;
  fontTable.current = fontTable.glyphSets[n];
}

std::int32_t FontOfControl(std::uint8_t d1, std::uint8_t d2) {
  if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') return -1;
  // '0','2' gives 2; '1','0' gives 10, which is no font.
  const std::int32_t font = (d1 - '0') * 10 + (d2 - '0');
  return font < FontTable::kFontCount ? font : -1;
}
