// Validation of a built data directory (DATA1.BIN..DATA6.BIN) against the
// content tables pack wrote with it. What is checked of each entry follows
// the kind the tables give it and its place (fonts, menu sounds, music...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content_tables.h"

enum class LintCheck {
  Tables,       // the tables themselves: counts, scrambling rules
  FileSize,     // an archive missing or not of the size its table gives
  Layout,       // entry offsets: alignment to 16, order, gaps
  Padding,      // bytes between entries not zero
  EmptyEntry,   // an entry of size 0
  Stub,         // stubs: entry 0 of DATA2..DATA6, 16 zero bytes
  Kind,         // an entry kind that does not belong at its place
  Picture,      // a picture that does not decode
  PictureSize,  // a picture not of power-of-two sides or not of its expected size
  Pieces,       // seven- and five-piece headers and pieces
  Ogg,          // an Ogg Vorbis stream that does not decode
  MusicLength,  // music not longer than its loop start
  FontSet,      // a font glyph set not of 81,360 bytes or with a glyph 0 that is not blank
  Script,       // the script image (DATA1 entry 22), see script_lint.h
  Sources,      // the entries the screens take: of their kind; all given once stubs are errors
};

enum class LintSeverity { Error, Warning };

struct LintIssue {
  LintSeverity severity = LintSeverity::Error;
  LintCheck check = LintCheck::Tables;
  int archive = 0;  // 1..6; 0: the content as a whole
  int entry = -1;   // -1: the archive as a whole
  std::string message;
};

struct LintOptions {
  // Stubs are accepted everywhere until the content is complete; false makes
  // any stub other than entry 0 of DATA2..DATA6 an error.
  bool allowStubs = true;
  // Checks every picture against what the engine expects at its place
  // (content_layout.h): texture sizes, and which pieces of a character or
  // effect entry are used and which must be empty. Off only for fixtures laid
  // out with small pictures.
  bool engineLayout = true;
};

// The loop-start sample of each music id 0..12 (DATA5 entry = music id); the
// engine's sound sets loop from the same positions.
inline constexpr std::int64_t kBgmLoopTable[13] = {0,      397312, 251828, 321536,  416831, 0,     389550,
                                                   275370, 164352, 400896, 1269944, 336896, 0};
inline constexpr std::uint32_t kFontSetSize = 81360;  // 339 glyphs of 240 bytes
inline constexpr std::uint32_t kGlyphSize = 240;

std::vector<LintIssue> LintContent(const std::string& dataDir, const ContentTables& tables, const LintOptions& options);

const char* LintCheckName(LintCheck check);
std::string FormatIssue(const LintIssue& issue);
