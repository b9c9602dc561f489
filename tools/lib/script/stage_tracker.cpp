/*
 * Follows which character stands in each slot and how tall the message window is, and returns
 * warnings where a command does not fit that state. Observe handles one command per call and
 * depends on what earlier calls left behind, so commands must arrive in script order, on one
 * tracker per script. In the preview, the stage warnings are silent and messages are held to the
 * preview window's limits instead.
 */
#include "stage_tracker.h"

#include <algorithm>

namespace lumo::script {

namespace {

enum Opcode : std::uint8_t {
  kText = 6,
  kChScale = 28,
  kChRotate = 30,
  kChClear = 31,
  kMsgSize = 33,
  kChFade = 43,
  kChTalk = 45,
  kChShow = 47,
  kChZoom = 51,
  kChZoomToo = 52,
  kChapEnd = 56,
  kEyecatch = 58,
  kShock = 79,
  kChMove = 90,
};

constexpr std::int64_t kFadeIn = 1;
constexpr std::int64_t kRollMode = 1;

}  // namespace

// Starts at slot 1, as element 0 of the array stands for no slot.
bool StageTracker::Stands(int id) const { return std::find(slots_.begin() + 1, slots_.end(), id) != slots_.end(); }

std::vector<std::string> StageTracker::Observe(std::uint8_t opcode, std::span<const std::int64_t> values,
                                               const TextReport* text) {
  std::vector<std::string> warnings;
  // A missing operand reads as 0, so a command with too few values is still handled.
  auto slotValue = [&](std::size_t i) { return values.size() > i ? values[i] : 0; };
  auto emptySlot = [&](std::int64_t slot, const char* what) {
    // The range test also keeps the array index valid; other slot values raise no warning here.
    if (slot >= 1 && slot <= 6 && slots_[slot] == 0) {
      warnings.push_back(std::string(what) + " on slot " + std::to_string(slot) + ", where no character stands");
    }
  };
  switch (opcode) {
    case kText: {
      if (text == nullptr) break;
      // The empty piece after a message's final wait lays nothing out.
      std::size_t lines = text->lines.size();
      if (lines > 1 && text->lines.back().letters == 0 && text->lines.back().rubyLetters == 0) --lines;
      if (preview_) {
        if (lines > static_cast<std::size_t>(kPreviewLines)) {
          warnings.push_back("a preview message of " + std::to_string(lines) + " lines: the preview window holds 2");
        }
        for (const TextLine& line : text->lines) {
          if (line.letters > kPreviewLineLetters) {
            // One warning per message is enough, however many lines are too long.
            warnings.push_back("a preview line of " + std::to_string(line.letters) + " letters: 18 fit");
            break;
          }
        }
      } else if (!roll_ && static_cast<std::int64_t>(lines) > windowLines_) {
        warnings.push_back("a message of " + std::to_string(lines) + " lines in a window of " +
                           std::to_string(windowLines_));
      }
      // The exemption covers a single message. With no report the case is left earlier and the
      // flag stays set.
      roll_ = false;
      break;
    }
    case kMsgSize: windowLines_ = slotValue(0); break;
    case kChapEnd: roll_ = slotValue(0) == kRollMode; break;
    case kChShow:
      // A character already on stage is not shown twice: its new slot keeps
      // what it held.
      for (std::size_t s = 1; s <= 6; ++s) {
        const std::int64_t id = slotValue(s - 1);
        // Slots are filled one by one, so a repeat within the command is caught as well: ids 5, 5
        // put character 5 in slot 1 only.
        if (id != 0 && !Stands(static_cast<int>(id))) slots_[s] = id;
      }
      break;
    case kChClear:
      for (std::size_t s = 1; s <= 6; ++s) {
        // Here the values are flags: a nonzero one empties its slot.
        if (slotValue(s - 1) != 0) slots_[s] = 0;
      }
      break;
    case kChFade:
      // Value 6 gives the direction. A fade in leaves the slots as they are; otherwise the flagged
      // ones are emptied.
      if (slotValue(6) == kFadeIn) break;
      for (std::size_t s = 1; s <= 6; ++s) {
        if (slotValue(s - 1) != 0) slots_[s] = 0;
      }
      break;
    // The characters begin at value 1, so value index and slot number agree, and a 0 empties the
    // slot.
    case kEyecatch:
    case kShock:
      // Both replace the stage with the characters they name.
      for (std::size_t s = 1; s <= 6; ++s) slots_[s] = slotValue(s);
      break;
    case kChTalk:
      if (!preview_) emptySlot(slotValue(1), "chtalk");
      break;
    case kChMove:
      if (!preview_) emptySlot(slotValue(0), "chmove");
      break;
    case kChZoom:
    case kChZoomToo:
      if (!preview_ && slots_[2] == 0) warnings.push_back("chzoom acts on slot 2, where no character stands");
      break;
    case kChScale:
      if (!preview_ && !Stands(1)) warnings.push_back("chscale acts on character 1, which is not on the stage");
      break;
    case kChRotate:
      // The id is stored plus one: a stored 4 asks for character 3.
      if (!preview_ && !Stands(static_cast<int>(slotValue(0) - 1))) {
        warnings.push_back("chrotate on character " + std::to_string(slotValue(0) - 1) + ", which is not on the stage");
      }
      break;
    default: break;
  }
  return warnings;
}

}  // namespace lumo::script
