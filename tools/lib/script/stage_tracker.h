// The stage as a chapter builds it, followed linearly command by command
// (jumps are not taken): which character stands in each slot and how many
// lines the message window holds. It warns about commands that act on what is
// not there and about messages taller than their window.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text_scan.h"

namespace lumo::script {

class StageTracker {
 public:
  // `preview`: the settings preview script, whose window holds two short lines.
  explicit StageTracker(bool preview) : preview_(preview) {}

  // One command with its stored operand values in table order and, for
  // `text`, the report of its message. Returns the warnings it raises.
  std::vector<std::string> Observe(std::uint8_t opcode, std::span<const std::int64_t> values, const TextReport* text);

 private:
  bool Stands(int id) const;

  bool preview_;
  std::array<std::int64_t, 7> slots_{};  // character id per slot 1..6, 0 = empty
  std::int64_t windowLines_ = 3;
  bool roll_ = false;  // `chapend 1`: the next message rolls up the screen
};

}  // namespace lumo::script
