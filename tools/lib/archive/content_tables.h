// The content tables that come out of one pack run: for each archive its key,
// XOR rule and entries (offset, size, kind, expected picture size). pack
// writes them twice: as the C++ source the engine compiles (the ArchiveIndex
// tables and the keys) and as a plain-text dump that lint reads back.
//
// Dump format, one statement per line, '#' starts a comment:
//   archive <n> key <b0> <b1> <b2> <b3> xor <all|N> count <entries> size <file bytes>
//   entry <n> <index> <offset> <size> <kind> [<W>x<H>]
//   source | gallery | track | voice ... as in the manifest
//
// The source tables (core/content_sources.h) go into the C++ source too, a
// table the manifest leaves out as rows that name no entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive_format.h"
#include "manifest.h"

struct TableEntry {
  ArchiveIndex index{};
  EntryKind kind = EntryKind::Missing;
  int width = 0;  // expected size of texture 0; 0 = not given
  int height = 0;
};

struct TableArchive {
  ArchiveKey key{};
  std::uint32_t xorCount = 0;  // 0 = the whole entry
  std::uint64_t fileSize = 0;
  std::vector<TableEntry> entries;
};

// The six archives, indexed 0..5, and the entries the screens take.
struct ContentTables : std::array<TableArchive, kArchiveCount> {
  SourceTables sources;
};

// The C++ source defining archiveIndexes, archiveEntryCounts, archiveKeys and
// archiveXorCounts, with a static check of the six entry counts, and the
// source tables of core/content_sources.h.
std::string GenerateIndexSource(const ContentTables& tables, const std::string& manifestName);

// True when an index source written by pack holds exactly these tables (the
// first line, naming the manifest, is not compared).
bool IndexSourceMatches(const std::string& source, const ContentTables& tables);

std::string GenerateTableDump(const ContentTables& tables);
bool ParseTableDump(const std::string& text, ContentTables* tables, std::string* error);
