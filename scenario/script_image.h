// The layout of the compiled scenario image (DATA1 entry 22) and the checks
// made before it is bound. All integers little-endian, every offset counted
// from the image's first byte, nothing aligned:
//   0    u32 offset of the entry table (9 u32 script starts: entry 0 unused,
//        chapters 1..7, the settings preview 8)
//   4    u32 offset of the string table (85 u32 caption string starts)
//   8    108 bytes not read
//   116  u32 offsets of kanji glyph sets 0, 1, 2 (240-byte glyphs; sets may
//        share an offset)
#pragma once

#include <cstdint>

struct ScriptImageLayout {
  std::uint32_t entryTable = 0;
  std::uint32_t stringTable = 0;
  std::uint32_t kanjiSets[3] = {};
  // Bytes of each set up to the next set's start or the image end: a glyph
  // lookup never reads beyond it.
  std::uint32_t kanjiSizes[3] = {};
};

inline constexpr std::uint32_t kScriptHeaderSize = 128;
inline constexpr std::uint32_t kScriptEntryCount = 9;
inline constexpr std::uint32_t kScriptStringCount = 85;
inline constexpr std::uint32_t kKanjiSetOffsetField = 116;

// Little-endian u32 at `offset`, read byte by byte.
inline std::uint32_t ReadImageU32(const std::uint8_t* image, std::uint32_t offset) {
  return std::uint32_t{image[offset]} | std::uint32_t{image[offset + 1]} << 8 |
         std::uint32_t{image[offset + 2]} << 16 | std::uint32_t{image[offset + 3]} << 24;
}

// True when the image is at least a header long and its two tables, the nine
// entries, the 85 string starts and the three kanji sets all lie inside it;
// then `layout` describes it.
bool CheckScriptImage(const std::uint8_t* image, std::uint32_t size, ScriptImageLayout& layout);
