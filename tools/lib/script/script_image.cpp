/*
 * Resolves the offsets in a script image's header and tables, and derives from them where scripts
 * and kanji sets end, since no lengths are read. Parse has to succeed before ScriptEnd is used,
 * which treats the stored offsets as boundaries. The image is held as a view, so its memory must
 * outlive the ScriptImage. The caption helpers work on index numbers alone and need no image.
 */
#include "script_image.h"

#include <algorithm>

namespace lumo::script {

std::uint32_t ReadU32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Overwrites four bytes in place, low byte first; the vector must already reach at + 4.
void WriteU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

int OptionString(int option, int line) {
  static constexpr int kFirst[5] = {0, 77, 79, 81, 82};
  if (option < 1 || option > 4 || line < 1 || line > 2) return -1;
  if (option == 3 && line == 2) return -1;
  return kFirst[option] + line - 1;
}

// The tests run in rising order, so each needs just its upper bound: 60 is "track 8". Option
// captions are found by trying each pair, so 80 becomes "option 2.2".
std::string StringRole(int index) {
  if (index < kGalleryStrings) return "gallery " + std::to_string(index);
  if (index < kFirstOptionString) return "track " + std::to_string(index - kFirstTrackString);
  if (index == kSlotString) return "slot";
  for (int option = 1; option <= 4; ++option) {
    for (int line = 1; line <= 2; ++line) {
      if (OptionString(option, line) == index) return "option " + std::to_string(option) + "." + std::to_string(line);
    }
  }
  return "string " + std::to_string(index);
}

bool ScriptImage::Parse(std::span<const std::uint8_t> image, std::string* error) {
  bytes = image;
  const std::size_t size = image.size();
  // Must come first, since the header fields are read without further checks.
  if (size < kHeaderSize) {
    *error = "image of " + std::to_string(size) + " bytes, shorter than its 128-byte header";
    return false;
  }
  auto tableInside = [&](std::uint32_t at, std::uint32_t count, const char* what) {
    // Summed in 64 bits: in 32 bits, 4294967295 + 36 would wrap to 35 and pass.
    if (static_cast<std::uint64_t>(at) + 4ull * count > size) {
      *error = std::string(what) + " at " + std::to_string(at) + " runs past the image end (" + std::to_string(size) +
               " bytes)";
      return false;
    }
    return true;
  };
  entryTable = ReadU32(image.data() + kEntryTableField);
  stringTable = ReadU32(image.data() + kStringTableField);
  if (!tableInside(entryTable, kEntryCount, "the entry table") ||
      !tableInside(stringTable, kStringCount, "the string table")) {
    return false;
  }
  for (int e = 0; e < kEntryCount; ++e) {
    entries[e] = ReadU32(image.data() + entryTable + 4 * e);
    if (entries[e] >= size) {
      *error = "entry " + std::to_string(e) + " at " + std::to_string(entries[e]) + " lies outside the image";
      return false;
    }
  }
  for (int s = 0; s < kStringCount; ++s) {
    strings[s] = ReadU32(image.data() + stringTable + 4 * s);
    if (strings[s] >= size) {
      *error = "string " + std::to_string(s) + " at " + std::to_string(strings[s]) + " lies outside the image";
      return false;
    }
  }
  for (int k = 0; k < kFontCount; ++k) {
    kanjiSets[k].offset = ReadU32(image.data() + kKanjiSetFields[k]);
    if (kanjiSets[k].offset >= size) {
      *error =
          "kanji set " + std::to_string(k) + " at " + std::to_string(kanjiSets[k].offset) + " lies outside the image";
      return false;
    }
  }
  // Needs all offsets, hence a loop of its own. Only greater offsets count, so sets that share one
  // get the same end: offsets 1000, 1000, 5000 in an image of 9000 bytes end at 5000, 5000, 9000.
  for (KanjiSet& set : kanjiSets) {
    set.end = static_cast<std::uint32_t>(size);
    for (const KanjiSet& other : kanjiSets) {
      if (other.offset > set.offset) set.end = std::min(set.end, other.offset);
    }
  }
  return true;
}

std::uint32_t ScriptImage::ScriptEnd(std::uint32_t start) const {
  std::uint32_t end = static_cast<std::uint32_t>(bytes.size());
  auto bound = [&](std::uint32_t at) {
    // Strictly greater, so the script's own entry, or another that shares its offset, does not cut
    // it to nothing.
    if (at > start) end = std::min(end, at);
  };
  bound(kHeaderSize);
  bound(entryTable);
  bound(stringTable);
  for (std::uint32_t at : entries) bound(at);
  for (std::uint32_t at : strings) bound(at);
  for (const KanjiSet& set : kanjiSets) bound(set.offset);
  return end;
}

}  // namespace lumo::script
