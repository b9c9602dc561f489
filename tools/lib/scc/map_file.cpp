/*
 * Turns a ScriptMap into text and back, and looks positions up in one. The writer puts a script
 * record in front of its commands and labels, because the reader hangs those records on the script
 * it read last. The reader splits a line into fields, picks the record by its first word and field
 * count, and stops at the first line it can't take. The lookups scan the vectors in stored order,
 * so they work the same on a map just built and on one read back.
 */
#include "map_file.h"

#include <cstdio>
#include <sstream>

#include "sjis.h"

namespace lumo::scc {

namespace {

// The mask caps the value at four digits, so the eight-byte buffer holds them and the terminator:
// 0x1F gives "001F".
std::string Hex4(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
  return buffer;
}

// Accepts a word only when stoull used all of it: for "12x" it stops after 2 of 3 characters and
// the result is false. By then *value has been overwritten, so callers must not read it after a
// failure.
bool ParseUnsigned(const std::string& word, int base, std::uint64_t* value) {
  if (word.empty()) return false;
  std::size_t used = 0;
  try {
    *value = std::stoull(word, &used, base);
  } catch (const std::exception&) {
    // stoull throws when there are no digits or the number overflows; both count as a bad field.
    return false;
  }
  return used == word.size();
}

}  // namespace

// The pointer goes into `scripts` and is invalid once that vector grows or the map is gone.
const MapScript* ScriptMap::Script(int entry) const {
  for (const MapScript& script : scripts) {
    if (script.entry == entry) return &script;
  }
  return nullptr;
}

bool ScriptMap::CommandAt(int entry, int line, std::uint32_t* offset) const {
  const MapScript* script = Script(entry);
  if (script == nullptr) return false;
  for (const MapCommand& command : script->commands) {
    if (command.line == line) {
      *offset = command.offset;
      return true;
    }
  }
  // *offset is left as it was when the script or the line is not found.
  return false;
}

std::string WriteScriptMap(const ScriptMap& map) {
  std::ostringstream out;
  out << "# scc map: offsets count bytes from the image start\n";
  out << "image " << map.imageSize << "\n";
  out << "kanji " << (map.dense ? "dense" : "sjis") << "\n";
  for (const MapScript& script : map.scripts) {
    out << "script " << script.entry << " " << script.start << " " << script.end << " " << script.file << "\n";
    for (const MapCommand& command : script.commands) {
      // Without the cast to int the opcode, an 8-bit type, would be streamed as a character
      // instead of a number.
      out << "command " << command.offset << " " << int(command.opcode) << " " << command.line << " " << command.name
          << "\n";
    }
    for (const MapLabel& label : script.labels) {
      out << "label " << label.offset << " " << label.line << " " << label.name << "\n";
    }
  }
  for (const MapString& string : map.strings) {
    out << "string " << string.index << " " << string.offset << " " << string.line << " " << string.file << "\n";
  }
  // All three sets get a record, also those of size 0.
  for (std::size_t k = 0; k < map.kanjiSets.size(); ++k) {
    out << "kanjiset " << k << " " << map.kanjiSets[k].offset << " " << map.kanjiSets[k].size << "\n";
  }
  for (const KanjiCode& kanji : map.kanji) {
    std::string character;
    AppendUtf8(character, kanji.character);
    out << "kanji " << Hex4(kanji.code) << " " << Hex4(kanji.sjis) << " " << character << "\n";
  }
  return out.str();
}

bool ReadScriptMap(std::string_view text, ScriptMap* map, std::string* error) {
  *map = ScriptMap{};
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  // Returns false so that callers can report and leave in one statement; `number` is captured by
  // reference and names the line being read. The map keeps the records read before it.
  auto fail = [&](const std::string& message) {
    *error = "line " + std::to_string(number) + ": " + message;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // Skipped lines are already counted above, so error messages keep the line numbers of the
    // file.
    if (line.empty() || line[0] == '#') continue;
    // The last field of script and string records is a file name that may hold blanks.
    std::vector<std::string> fields;
    std::size_t at = 0;
    // rfind with position 0 is a "starts with" test. 5 means that four fields are split off and
    // the rest is taken whole: "script 1 0 120 my file.txt" ends in the field "my file.txt". 0
    // means a split at every blank.
    const std::size_t fieldCount = line.rfind("script ", 0) == 0 ? 5 : line.rfind("string ", 0) == 0 ? 5 : 0;
    // The test is <=, so a line ending in a blank yields an empty last field.
    while (at <= line.size()) {
      if (fieldCount != 0 && fields.size() + 1 == fieldCount) {
        fields.push_back(line.substr(at));
        break;
      }
      const std::size_t blank = line.find(' ', at);
      fields.push_back(line.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
      if (blank == std::string::npos) break;
      at = blank + 1;
    }
    // Runs parallel to `fields`. A slot is filled when a condition below calls number_at for it,
    // so a branch may read just the indices its own condition has tested.
    std::vector<std::uint64_t> numbers(fields.size(), 0);
    auto number_at = [&](std::size_t i, int base = 10) {
      return i < fields.size() && ParseUnsigned(fields[i], base, &numbers[i]);
    };
    const std::string& kind = fields[0];
    if (kind == "image" && number_at(1)) {
      map->imageSize = static_cast<std::uint32_t>(numbers[1]);
    } else if (kind == "kanji" && fields.size() == 2 && (fields[1] == "dense" || fields[1] == "sjis")) {
      // Two record types start with "kanji": the scheme has two fields, a code record four.
      map->dense = fields[1] == "dense";
    } else if (kind == "script" && fields.size() == 5 && number_at(1) && number_at(2) && number_at(3)) {
      MapScript script;
      script.entry = static_cast<int>(numbers[1]);
      script.start = static_cast<std::uint32_t>(numbers[2]);
      script.end = static_cast<std::uint32_t>(numbers[3]);
      script.file = fields[4];
      map->scripts.push_back(script);
    } else if (kind == "command" && fields.size() == 5 && number_at(1) && number_at(2) && number_at(3)) {
      if (map->scripts.empty()) return fail("a command before any script");
      map->scripts.back().commands.push_back({static_cast<std::uint32_t>(numbers[1]),
                                              static_cast<std::uint8_t>(numbers[2]), static_cast<int>(numbers[3]),
                                              fields[4]});
    } else if (kind == "label" && fields.size() == 4 && number_at(1) && number_at(2)) {
      if (map->scripts.empty()) return fail("a label before any script");
      map->scripts.back().labels.push_back(
          {static_cast<std::uint32_t>(numbers[1]), static_cast<int>(numbers[2]), fields[3]});
    } else if (kind == "string" && fields.size() == 5 && number_at(1) && number_at(2) && number_at(3)) {
      map->strings.push_back({static_cast<int>(numbers[1]), static_cast<std::uint32_t>(numbers[2]),
                              static_cast<int>(numbers[3]), fields[4]});
    } else if (kind == "kanjiset" && fields.size() == 4 && number_at(1) && number_at(2) && number_at(3) &&
               numbers[1] < 3) {
      // The condition has limited the index to 0..2, the size of the array.
      map->kanjiSets[numbers[1]] = {static_cast<std::uint32_t>(numbers[2]), static_cast<std::uint32_t>(numbers[3])};
    } else if (kind == "kanji" && fields.size() == 4 && number_at(1, 16) && number_at(2, 16)) {
      KanjiCode kanji;
      kanji.code = static_cast<std::uint16_t>(numbers[1]);
      kanji.sjis = static_cast<std::uint16_t>(numbers[2]);
      // The decoded character must span the whole field, so an empty field, a broken sequence or a
      // second character is refused.
      const Utf8Char c = DecodeUtf8At(fields[3], 0);
      if (c.length == 0 || c.length != fields[3].size()) return fail("a kanji record needs one character");
      kanji.character = c.ch;
      map->kanji.push_back(kanji);
    } else {
      return fail("not a map record: " + line);
    }
  }
  return true;
}

}  // namespace lumo::scc
