// The built-in entry tables of the six content archives, with their
// scrambling keys. The definitions are generated from the content manifest by
// the `pack` tool (content_index.gen.cpp in the build tree), so that the tool
// that writes the archives and the engine that reads them share one source.
#pragma once

#include <cstdint>

// One entry of an archive: where it starts and how many bytes it holds.
struct ArchiveIndex {
  std::uint32_t offset;
  std::uint32_t size;
};

inline constexpr int kArchiveCount = 6;
// The pair that ends every table.
inline constexpr std::uint32_t kArchiveIndexEnd = 0xFFFFFFFFu;
// Entries are placed at multiples of this many bytes.
inline constexpr std::uint32_t kArchiveAlignment = 16;
// Scrambling keys are this many bytes, used cyclically.
inline constexpr std::uint32_t kArchiveKeyLength = 4;

// The fixed entry counts of DATA1..DATA6.
inline constexpr std::uint32_t kArchiveEntryCounts[kArchiveCount] = {23, 30, 44, 34, 14, 103};

// DATA1..DATA6: each table in entry order, ended by {kArchiveIndexEnd, kArchiveIndexEnd}.
extern const ArchiveIndex* const archiveIndexes[kArchiveCount];
extern const std::uint32_t archiveEntryCounts[kArchiveCount];
extern const std::uint8_t archiveKeys[kArchiveCount][kArchiveKeyLength];
// How many leading bytes of each entry are scrambled; 0 stands for the whole
// entry (only DATA2 keeps the rest of its entries plain: 1024).
extern const std::uint32_t archiveXorCounts[kArchiveCount];

// A set of archive tables as data, so that the loader's users can be pointed
// at other archives (the tests use small fixture archives of their own).
struct ArchiveTables {
  const ArchiveIndex* const* indexes;
  const std::uint32_t* entryCounts;
  const std::uint8_t (*keys)[kArchiveKeyLength];
  const std::uint32_t* xorCounts;  // 0 = the whole entry
};

// The tables built into the program.
inline ArchiveTables BuiltInArchiveTables() {
  return ArchiveTables{archiveIndexes, archiveEntryCounts, archiveKeys, archiveXorCounts};
}
