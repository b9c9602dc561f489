/*
 * Bounds-checks the offsets of a script image, first the two tables and then the kanji sets, whose
 * sizes it derives from one another's starts. On false, layout may already hold some values.
 */
#include "scenario/script_image.h"

namespace {

// A table of `count` u32s at `offset`, each naming a byte inside the image.
bool TableInside(const std::uint8_t* image, std::uint32_t size, std::uint32_t offset, std::uint32_t count) {
  // Testing offset first keeps size - offset from wrapping below zero.
  if (offset > size || size - offset < 4 * count) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (ReadImageU32(image, offset + 4 * i) >= size) return false;
  }
  return true;
}

}  // namespace

bool CheckScriptImage(const std::uint8_t* image, std::uint32_t size, ScriptImageLayout& layout) {
  if (image == nullptr || size < kScriptHeaderSize) return false;
  layout.entryTable = ReadImageU32(image, 0);
  layout.stringTable = ReadImageU32(image, 4);
  if (!TableInside(image, size, layout.entryTable, kScriptEntryCount)) return false;
  if (!TableInside(image, size, layout.stringTable, kScriptStringCount)) return false;
  for (int k = 0; k < 3; ++k) {
    layout.kanjiSets[k] = ReadImageU32(image, kKanjiSetOffsetField + 4 * static_cast<std::uint32_t>(k));
    if (layout.kanjiSets[k] >= size) return false;
  }
  for (int k = 0; k < 3; ++k) {
    // Only a strictly greater start ends a set, so sets sharing an offset get equal sizes: starts
    // 200, 200 and 680 with size 920 give 480, 480 and 240.
    std::uint32_t next = size;
    for (const std::uint32_t other : layout.kanjiSets) {
      if (other > layout.kanjiSets[k] && other < next) next = other;
    }
    layout.kanjiSizes[k] = next - layout.kanjiSets[k];
  }
  return true;
}
