// The content manifest: which file becomes which archive entry, and each
// archive's key and scrambling rule. Plain text, one statement per line, '#'
// starts a comment:
//
//   archive <1..6> key <b0> <b1> <b2> <b3> xor <all|N>
//   entry <archive> <index> stub
//   entry <archive> <index> plain <file>
//   entry <archive> <index> picture <file> [size <W>x<H>]
//   entry <archive> <index> seven <t0> ... <t6> [size <W>x<H>]
//   entry <archive> <index> five <t0> ... <t4> [size <W>x<H>]
//
// Pieces are named in texture order, '-' for an empty piece; `size` is the
// expected size of texture 0 (the picture, the body, the first effect frame).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive_format.h"

enum class EntryKind { Missing, Stub, Plain, Picture, Seven, Five };

const char* EntryKindName(EntryKind kind);
// The kind named by a manifest or table-dump word; Missing when none.
EntryKind EntryKindFromName(const std::string& name);
// How many files an entry of the kind names (pieces for seven and five).
int EntryKindFileCount(EntryKind kind);
// The blank-separated words of one manifest or table-dump line, without the
// '#' comment and what follows it.
std::vector<std::string> LineWords(const std::string& line);

struct ManifestEntry {
  EntryKind kind = EntryKind::Missing;
  std::vector<std::string> files;  // texture order; "-" = empty piece
  int width = 0;                   // expected size of texture 0; 0 = not given
  int height = 0;
  int line = 0;
};

struct ManifestArchive {
  bool declared = false;
  ArchiveKey key{};
  std::uint32_t xorCount = 0;  // 0 = the whole entry
  std::vector<ManifestEntry> entries;
};

struct Manifest {
  std::array<ManifestArchive, kArchiveCount> archives;
};

// Parses and checks a whole manifest: every archive declared once with a
// non-zero key, every entry of each archive's fixed count given exactly once,
// entry 0 of DATA2..DATA6 a stub. Errors name the source and line.
bool ParseManifest(const std::string& text, const std::string& sourceName, Manifest* manifest, std::string* error);
bool LoadManifest(const std::string& path, Manifest* manifest, std::string* error);

// A manifest path relative to the input directory (absolute paths stay).
std::string ResolveInputPath(const std::string& inputDir, const std::string& file);
