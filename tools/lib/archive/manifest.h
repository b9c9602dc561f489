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
//   source <name> <archive> <index>
//   gallery <picture> <archive> <index>
//   track <track> <archive> <index>
//   voice <clip id> <archive> <index>
//
// Pieces are named in texture order, '-' for an empty piece; `size` is the
// expected size of texture 0 (the picture, the body, the first effect frame).
// The last four say which entries the screens take (core/content_sources.h):
// the named single entries, the gallery's pictures, the music room's tracks
// and the gallery's voice clips. Each of the first three tables is given
// whole or not at all (a manifest for a test may leave them out).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive_format.h"
#include "core/content_sources.h"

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

// An entry a screen takes; archive 0 while not given.
struct SourceEntry {
  int archive = 0;  // 1..6
  std::uint32_t entry = 0;
  int line = 0;
};

struct VoiceSource {
  std::uint32_t clip = 0;  // 1..65535
  SourceEntry source;
};

// The tables of core/content_sources.h as the manifest gives them.
struct SourceTables {
  std::array<SourceEntry, kContentSourceCount> named;
  std::array<SourceEntry, kGalleryPictureSourceCount> galleryPictures;
  std::array<SourceEntry, kMusicTrackSourceCount> musicTracks;
  std::vector<VoiceSource> galleryVoices;  // in manifest order
};

struct Manifest {
  std::array<ManifestArchive, kArchiveCount> archives;
  SourceTables sources;
};

// The statements of the source tables, shared by the manifest and the table
// dump: `source`, `gallery`, `track`, `voice`.
bool IsSourceStatement(const std::string& word);
// Adds one such statement (its words) to tables; the reason when it is
// malformed or gives a row a second time, else empty. The kinds of the
// entries are not checked here.
std::string AddSourceStatement(const std::vector<std::string>& words, int line, SourceTables* tables);

// Parses and checks a whole manifest: every archive declared once with a
// non-zero key, every entry of each archive's fixed count given exactly once,
// entry 0 of DATA2..DATA6 a stub; the source tables each whole or absent, no
// row given twice, and every source naming an entry of the kind its user
// reads (pictures; a character for the preview; Ogg streams, which are plain,
// for tracks and voices), never a stub. Errors name the source and line.
bool ParseManifest(const std::string& text, const std::string& sourceName, Manifest* manifest, std::string* error);
bool LoadManifest(const std::string& path, Manifest* manifest, std::string* error);

// A manifest path relative to the input directory (absolute paths stay).
std::string ResolveInputPath(const std::string& inputDir, const std::string& file);
