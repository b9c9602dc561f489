// The script positions of the compiler's map file (scc --map): the image size
// and, per chapter, the offset and source line of each command. Only the
// records mksave needs are read; the others are passed over.
//   image SIZE
//   script ENTRY START END FILE
//   command OFFSET OPCODE LINE NAME     (the commands of the script above)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mksave {

struct MapCommand {
  std::uint32_t offset = 0;
  int line = 0;
};

struct ScriptPositions {
  std::uint32_t imageSize = 0;
  // Commands by entry (0..8), in map order.
  std::vector<MapCommand> commands[9];

  // The offset of the first command of `entry` written on source line
  // `line`; false when there is none.
  bool CommandAt(int entry, int line, std::uint32_t* offset) const;
};

// False, with the line and the problem in `error`, for a map that cannot be
// read or has no image size.
bool ReadScriptPositions(const std::string& path, ScriptPositions* positions, std::string* error);

// "CHAPTER:LINE" with CHAPTER 1..7 and LINE from 1.
bool ParseScriptPosition(const std::string& text, int* chapter, int* line);

}  // namespace mksave
