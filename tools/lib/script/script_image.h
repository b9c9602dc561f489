// The script image (DATA1 entry 22) as the tools read it: the header's
// offsets, the nine script entries, the 85 caption strings and the three
// kanji sets, with every offset checked against the image size.
//
// Layout written by the scenario compiler (only the header positions are
// fixed; the rest is its choice, and readers rely on none of it):
//   0      header, 128 bytes: u32 entry table, u32 string table, 108 zero
//          bytes, u32 kanji sets 0, 1, 2 at 116, 120, 124
//   128    entry table, 9 x u32
//   164    string table, 85 x u32
//   504    bytecode: entry 0's one-byte `ret`, chapters 1..7, the preview (8)
//   ...    the 85 strings, each ended by 0x00
//   ...    kanji sets 0, 1, 2 (4-aligned; identical sets share one offset)
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumo::script {

inline constexpr std::uint32_t kHeaderSize = 128;
inline constexpr std::uint32_t kEntryTableField = 0;
inline constexpr std::uint32_t kStringTableField = 4;
inline constexpr std::array<std::uint32_t, 3> kKanjiSetFields = {116, 120, 124};
inline constexpr int kEntryCount = 9;
inline constexpr int kChapterCount = 7;  // entries 1..7
inline constexpr int kPreviewEntry = 8;
inline constexpr int kStringCount = 85;
inline constexpr int kFontCount = 3;
inline constexpr std::uint32_t kGlyphBytes = 240;

// The caption strings by role.
inline constexpr int kGalleryStrings = 52;  // 0..51
inline constexpr int kFirstTrackString = 52;
inline constexpr int kTrackStrings = 25;  // 52..76
inline constexpr int kFirstOptionString = 77;
inline constexpr int kSlotString = 84;

std::uint32_t ReadU32(const std::uint8_t* p);
void WriteU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

// The string index of option `option` (1..4), caption `line` (1, 2); -1 when
// there is none (option 3 has one line).
int OptionString(int option, int line);
// The role of string `index` in the source language: "gallery 3", "track 0",
// "option 1.2", "slot".
std::string StringRole(int index);

struct KanjiSet {
  std::uint32_t offset = 0;
  std::uint32_t end = 0;  // the next set's offset or the image end
};

// A parsed image. Parse fills every field it can check and fails at the first
// offset that lies outside the image.
struct ScriptImage {
  std::span<const std::uint8_t> bytes;
  std::uint32_t entryTable = 0;
  std::uint32_t stringTable = 0;
  std::array<std::uint32_t, kEntryCount> entries{};
  std::array<std::uint32_t, kStringCount> strings{};
  std::array<KanjiSet, kFontCount> kanjiSets{};

  bool Parse(std::span<const std::uint8_t> image, std::string* error);

  // Where the script starting at `start` ends: the first offset greater than
  // it that begins another script, a string, a table, a kanji set, or the
  // image end. A script runs linearly up to there.
  std::uint32_t ScriptEnd(std::uint32_t start) const;
  // An entry that shares its offset with entry 0 (the one-byte `ret`) has no
  // script of its own.
  bool HasScript(int entry) const { return entry == 0 || entries[entry] != entries[0]; }
};

}  // namespace lumo::script
