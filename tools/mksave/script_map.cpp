/*
 * Reads a map's text records into per-entry lists of command offsets and lines, then answers
 * lookups from those lists. ReadScriptPositions has to succeed before CommandAt has anything to
 * find. ParseScriptPosition works apart from both, turning a typed position into the two numbers.
 */
#include "script_map.h"

#include <fstream>
#include <sstream>

namespace mksave {

bool ScriptPositions::CommandAt(int entry, int line, std::uint32_t* offset) const {
  if (entry < 0 || entry >= 9) return false;
  for (const MapCommand& command : commands[entry]) {
    if (command.line == line) {
      *offset = command.offset;
      return true;
    }
  }
  return false;
}

bool ReadScriptPositions(const std::string& path, ScriptPositions* positions, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  *positions = ScriptPositions{};
  int entry = -1;  // the script the commands belong to
  bool sized = false;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    const std::size_t comment = text.find('#');
    if (comment != std::string::npos) text.erase(comment);
    std::istringstream words(text);
    std::string record;
    if (!(words >> record)) continue;
    const auto bad = [&](const char* what) {
      *error = path + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (record == "image") {
      // Signed and wider than the field, so a negative or oversized number is caught here instead
      // of wrapping into 32 bits.
      long long size = -1;
      if (!(words >> size) || size < 0 || size > 0xFFFFFFFFll) return bad("image takes a size");
      positions->imageSize = static_cast<std::uint32_t>(size);
      sized = true;
    } else if (record == "script") {
      if (!(words >> entry) || entry < 0 || entry >= 9) return bad("script takes an entry 0..8");
    } else if (record == "command") {
      long long offset = -1;
      int opcode = 0;
      MapCommand command;
      // The opcode is read only to step over it to the line.
      if (!(words >> offset >> opcode >> command.line) || offset < 0 || offset > 0xFFFFFFFFll) {
        return bad("command takes an offset, an opcode and a line");
      }
      if (entry < 0) return bad("command before its script");
      command.offset = static_cast<std::uint32_t>(offset);
      positions->commands[entry].push_back(command);
    }
  }
  if (!sized) {
    *error = path + ": no image size";
    return false;
  }
  return true;
}

bool ParseScriptPosition(const std::string& text, int* chapter, int* line) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  try {
    // `used` must reach the colon, so "3:12" passes and "3x:12" fails. The outputs may already be
    // overwritten when this returns false.
    std::size_t used = 0;
    *chapter = std::stoi(text.substr(0, colon), &used);
    if (used != colon) return false;
    const std::string rest = text.substr(colon + 1);
    *line = std::stoi(rest, &used);
    if (used != rest.size()) return false;
  } catch (const std::exception&) {
    return false;
  }
  return *chapter >= 1 && *chapter <= 7 && *line >= 1;
}

}  // namespace mksave
