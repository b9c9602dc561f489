// Text and message-window commands and the click wait.
//
// Placeholder rows until these commands are built: each passes over its
// operands (`text` to its terminator) and returns -2, except `end`, which
// does its game form so that chapters chain.
#include "scenario/chapter_flow.h"
#include "scenario/commands.h"

namespace {

bool IsLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Passes pc over a message and its terminator; a message without one ends
// at the image end and faults the script.
void SkipMessage(ScenarioScene& scene) {
  while (scene.BytesLeft() > 0) {
    const std::uint8_t b = scene.ReadU8();
    if (b == 0x00) return;
    if (IsLeadByte(b)) scene.ReadU8();
  }
  scene.FaultScript();
}

}  // namespace

std::int16_t CmdMsgwin(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }

// The game form: 4 continues as 5 on the next frame (its two pad bytes are
// never read), 5 asks for the next chapter.
std::int16_t CmdEnd(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  scene.MarkOperandsPending();
  return 5;
}
std::int16_t CmdEndWait(std::uint8_t /*opcode*/, ScenarioScene& /*scene*/) {
  scenarioState = 6;
  return ScenarioScene::kEndFrame;
}

std::int16_t CmdText(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  SkipMessage(scene);
  return ScenarioScene::kRunNext;
}
std::int16_t CmdTextWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdMsgSize(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChapEnd(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChapEndSecond(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdMsgHide(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }

std::int32_t ScenarioScene::ScanTextPiece() {
  SkipMessage(*this);
  return 0;
}

std::int16_t ScenarioScene::WaitMessage() { return kRunNext; }
std::int16_t ScenarioScene::WaitPreviewMessage() { return kRunNext; }
