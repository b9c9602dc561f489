// A script image back into the scenario language. Every command, text and
// string is written in its source form when compiling that form gives its
// bytes again, else as raw bytes (`op N ...`, `{x:..}`), so that compiling
// the output of an image made by scc gives the same image.
//
// Kanji: an image does not say what its kanji codes stand for. With the map
// scc wrote beside the image they are looked up there; without it the codes
// are taken for Shift-JIS (`.kanji sjis`).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "map_file.h"

namespace lumo::scc {

struct DisassembleResult {
  bool ok = false;  // false: the image's header or tables are unreadable (`error`)
  std::string error;
  std::string source;
  // What had to be written as raw bytes, and why.
  std::vector<std::string> notes;
};

DisassembleResult Disassemble(std::span<const std::uint8_t> image, const ScriptMap* map);

}  // namespace lumo::scc
