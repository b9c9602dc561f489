// The script image and its map from the compiled scripts and strings: the
// layout (see script_image.h), the jump targets, the kanji codes (dense or
// Shift-JIS) and the three kanji sets rasterised from the fonts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "map_file.h"
#include "scenario_compiler.h"
#include "script_image.h"
#include "text_encoder.h"

namespace lumo::scc {

struct CompiledCommand {
  std::uint8_t opcode = 0;
  std::string name;
  int line = 0;
  std::vector<std::uint8_t> bytes;     // the opcode byte first
  std::vector<std::uint32_t> kanjiAt;  // offsets in `bytes` of kanji, written with their Shift-JIS code
  int target = -1;                     // `jump`: the index of the command it goes to
};

struct CompiledLabel {
  std::string name;
  int line = 0;
  std::size_t command = 0;
};

struct CompiledScript {
  int entry = 0;         // 1..8
  std::size_t file = 0;  // index of its source
  std::vector<CompiledCommand> commands;
  std::vector<CompiledLabel> labels;
};

struct CompiledString {
  bool defined = false;
  std::size_t file = 0;
  int line = 0;
  std::vector<std::uint8_t> bytes;  // with the terminator
  std::vector<std::uint32_t> kanjiAt;
};

// One kanji where the source writes it.
struct KanjiUse {
  char32_t character = 0;
  std::uint16_t sjis = 0;
  std::size_t file = 0;
  SourcePos pos;
};

struct CompiledScenario {
  std::vector<CompiledScript> scripts;  // in entry order
  std::array<CompiledString, script::kStringCount> strings;
  std::vector<KanjiUse> kanji;  // every use
  bool dense = true;
};

struct WriteError {
  std::size_t file = 0;
  SourcePos pos;
  std::string message;
};

struct WrittenImage {
  std::vector<std::uint8_t> image;  // valid when there are no errors
  ScriptMap map;
  std::vector<WriteError> errors;
};

WrittenImage WriteImage(const CompiledScenario& scenario, std::span<const SourceFile> sources,
                        const CompileOptions& options);

}  // namespace lumo::scc
