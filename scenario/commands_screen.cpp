// Screen fades, tint, division and letterbox commands.
//
// Placeholder rows until these commands are built: each passes over its
// operands by its replay length and returns -2.
#include "scenario/commands.h"

std::int16_t CmdMaskFade(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdFade(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdFadeWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdDivIn(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdDivInWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdDivOut(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdDivOutWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdDivFade(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdDivFadeWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdTint(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdTintOff(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdTintFade(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdTintFadeWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdLboxIn(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdLboxInSecond(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdLboxFade(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdLboxFadeSecond(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdLboxOut(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdLboxOutSecond(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdLboxOff(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }

std::int32_t ScenarioScene::FadeScreen(std::int32_t /*colour*/, std::int32_t /*direction*/, std::uint32_t /*frames*/) {
  return 0;
}
std::int32_t ScenarioScene::TintScreen(std::int32_t /*preset*/) { return 0; }
