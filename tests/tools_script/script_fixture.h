// Compiles small scenario sources for the tests of the compiler, the
// disassembler and lint's script checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scenario_compiler.h"
#include "script_image.h"

namespace script_fixture {

inline constexpr std::uint32_t kFirstChapterByte = 505;  // after entry 0's ret

inline std::string Describe(const lumo::scc::CompileResult& result) {
  std::string text;
  for (const lumo::scc::Diagnostic& d : result.diagnostics) text += d.Format() + "\n";
  return text;
}

// Kanji sets stay blank unless `fonts` is set: most tests need no glyphs.
inline lumo::scc::CompileResult Compile(const std::string& source, bool fonts = false) {
  lumo::scc::CompileOptions options;
  options.fonts = lumo::scc::DefaultFonts();
  options.kanjiSets = fonts;
  const lumo::scc::SourceFile file{"test.scn", source};
  return lumo::scc::CompileScenario(std::span<const lumo::scc::SourceFile>(&file, 1), options);
}

// The bytes of chapter 1's script.
inline std::vector<std::uint8_t> ChapterBytes(const lumo::scc::CompileResult& result, int entry = 1) {
  const lumo::scc::MapScript* script = result.map.Script(entry);
  if (script == nullptr) return {};
  return std::vector<std::uint8_t>(result.image.begin() + script->start, result.image.begin() + script->end);
}

inline std::vector<std::uint8_t> StringBytes(const lumo::scc::CompileResult& result, int index) {
  const std::uint32_t at = result.map.strings[index].offset;
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t i = at; result.image[i] != 0; ++i) bytes.push_back(result.image[i]);
  return bytes;
}

}  // namespace script_fixture
