// The placeholder script image of the demo until scenarios are compiled: a
// valid image whose nine scripts (chapters 1..7, the unused entry 0 and the
// settings preview 8) each end at once with `ret`, 85 empty caption strings and
// three kanji sets that hold no kanji.
//
// Layout (little-endian u32s, offsets from the image start):
//   0    offset of the entry table          (128)
//   4    offset of the string table         (164)
//   8    108 zero bytes
//   116  offsets of kanji sets 0, 1, 2      (one shared set)
//   128  entry table: 9 offsets, each of a `ret` opcode (0)
//   164  string table: 85 offsets, each of an empty string (the end byte 0)
//   504  9 `ret` bytes, then 85 end bytes
//   598  2 zero bytes of padding, then the kanji set at 600: one blank glyph
//        (240 zero bytes), so every set offset lies inside the image
#pragma once

#include <cstdint>
#include <vector>

namespace lumo::scriptstub {

inline constexpr int kHeaderSize = 128;
inline constexpr int kEntryCount = 9;
inline constexpr int kStringCount = 85;
inline constexpr int kKanjiSetOffsetField = 116;
inline constexpr int kGlyphBytes = 240;

std::vector<std::uint8_t> BuildScriptStub();

}  // namespace lumo::scriptstub
