// The map file scc writes beside an image: for every script the offset,
// opcode and source line of each command and its labels, the strings'
// offsets, the kanji sets and the kanji code map. The disassembler reads the
// kanji back from it; tools that name script positions by source line (a
// saved game at CHAPTER:LINE) look commands up in it.
//
// A text file, one record a line, fields separated by one blank, offsets in
// decimal bytes from the image start, codes in hex; '#' starts a comment:
//   image SIZE
//   kanji dense|sjis
//   script ENTRY START END FILE      entry 0..8; END is exclusive
//   command OFFSET OPCODE LINE NAME  the commands of the script above, in order
//   label OFFSET LINE NAME
//   string INDEX OFFSET LINE FILE    LINE 0 and FILE - for a string left empty
//   kanjiset FONT OFFSET SIZE
//   kanji CODE SJIS CHARACTER        the code written, its Shift-JIS code, UTF-8
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::scc {

struct MapCommand {
  std::uint32_t offset = 0;
  std::uint8_t opcode = 0;
  int line = 0;
  std::string name;
};

struct MapLabel {
  std::uint32_t offset = 0;
  int line = 0;
  std::string name;
};

struct MapScript {
  int entry = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string file;
  std::vector<MapCommand> commands;
  std::vector<MapLabel> labels;
};

struct MapString {
  int index = 0;
  std::uint32_t offset = 0;
  int line = 0;
  std::string file = "-";
};

struct MapKanjiSet {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

struct KanjiCode {
  std::uint16_t code = 0;  // as written in the texts
  std::uint16_t sjis = 0;  // the character's Shift-JIS code
  char32_t character = 0;
};

struct ScriptMap {
  std::uint32_t imageSize = 0;
  bool dense = true;
  std::vector<MapScript> scripts;  // in entry order, those with a script of their own
  std::vector<MapString> strings;
  std::array<MapKanjiSet, 3> kanjiSets{};
  std::vector<KanjiCode> kanji;  // sorted by code

  const MapScript* Script(int entry) const;
  // The offset of the first command of `entry`'s script written on source
  // line `line`; false when there is none.
  bool CommandAt(int entry, int line, std::uint32_t* offset) const;
};

std::string WriteScriptMap(const ScriptMap& map);
bool ReadScriptMap(std::string_view text, ScriptMap* map, std::string* error);

}  // namespace lumo::scc
