// The chapters of tests/scenario/data/NAME.scn as scc compiled them at build
// time: the image, and from the map the offset of each label and each
// command (by source line), so that a test names a script position by its
// label.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct CompiledChapters {
  std::vector<std::uint8_t> image;
  std::map<std::string, std::uint32_t> labels;
  std::map<int, std::uint32_t> commandAtLine;  // source line -> command offset

  std::uint32_t Label(const std::string& name) const {
    const auto found = labels.find(name);
    return found == labels.end() ? 0 : found->second;
  }
};

// Empty when the files cannot be read.
inline CompiledChapters ReadCompiledChapters(const std::string& name) {
  CompiledChapters chapters;
  const std::string stem = std::string(LUMO_COMPILED_CHAPTERS) + "/" + name;
  std::ifstream image(stem + ".bin", std::ios::binary);
  chapters.image.assign(std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>());
  std::ifstream map(stem + ".map");
  std::string line;
  while (std::getline(map, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    std::uint32_t offset = 0;
    int sourceLine = 0;
    if (kind == "label") {
      std::string label;
      fields >> offset >> sourceLine >> label;
      chapters.labels[label] = offset;
    } else if (kind == "command") {
      std::string opcode;
      fields >> offset >> opcode >> sourceLine;
      chapters.commandAtLine.emplace(sourceLine, offset);
    }
  }
  return chapters;
}
