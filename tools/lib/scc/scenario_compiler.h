// The scenario compiler: source files in the scenario language to a script
// image, its map and diagnostics (the language is described in
// tools/README.md). The same sources always give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "map_file.h"
#include "text_encoder.h"

namespace lumo::scc {

struct SourceFile {
  std::string name;  // as diagnostics and the map name it
  std::string text;  // UTF-8
};

struct Diagnostic {
  std::string file;
  SourcePos pos;
  bool warning = false;
  std::string message;

  // "file:line:col: message", warnings with "warning: " before the message.
  std::string Format() const;
};

struct CompileOptions {
  // Font files of fonts 0..2, whose glyphs fill the kanji sets.
  std::array<std::string, 3> fonts;
  // False leaves every kanji set a single blank glyph (for checks of the
  // bytecode that need no fonts).
  bool kanjiSets = true;
  // When set, kanji take these codes instead of being numbered (the
  // disassembler re-encodes a command with the image's own codes).
  const std::vector<KanjiCode>* fixedKanji = nullptr;
};

struct CompileResult {
  bool ok = false;  // no errors; image and map are valid only then
  std::vector<std::uint8_t> image;
  ScriptMap map;
  std::vector<Diagnostic> diagnostics;
};

CompileResult CompileScenario(std::span<const SourceFile> sources, const CompileOptions& options);

// The default font files (those of the glyph tool).
std::array<std::string, 3> DefaultFonts();

}  // namespace lumo::scc
