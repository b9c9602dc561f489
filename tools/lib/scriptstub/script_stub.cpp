/*
 * Builds the image in memory: constexpr offsets place each region after the one before it, so
 * changing a count in the header moves the later regions and the total size with it.
 */
#include "script_stub.h"

namespace lumo::scriptstub {

namespace {

void PutU32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> BuildScriptStub() {
  constexpr std::uint32_t kEntryTable = kHeaderSize;
  constexpr std::uint32_t kStringTable = kEntryTable + 4 * kEntryCount;
  constexpr std::uint32_t kScripts = kStringTable + 4 * kStringCount;
  constexpr std::uint32_t kStrings = kScripts + kEntryCount;
  constexpr std::uint32_t kKanji = (kStrings + kStringCount + 3) & ~3u;
  constexpr std::uint32_t kSize = kKanji + kGlyphBytes;

  // The zero fill already supplies the opcodes, end bytes, padding and blank glyph, so just the
  // offsets are written.
  std::vector<std::uint8_t> image(kSize, 0);
  PutU32(image, 0, kEntryTable);
  PutU32(image, 4, kStringTable);
  for (int k = 0; k < 3; ++k) PutU32(image, kKanjiSetOffsetField + 4 * k, kKanji);
  for (int e = 0; e < kEntryCount; ++e) PutU32(image, kEntryTable + 4 * e, kScripts + e);  // opcode 0, `ret`
  for (int s = 0; s < kStringCount; ++s) PutU32(image, kStringTable + 4 * s, kStrings + s);  // end byte 0
  return image;
}

}  // namespace lumo::scriptstub
