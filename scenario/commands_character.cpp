// Character commands.
//
// Placeholder rows until these commands are built: each passes over its
// operands by its replay length and returns -2.
#include "scenario/commands.h"

std::int16_t CmdChScale(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChRotate(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChClear(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChFade(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChFadeWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChTalk(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChEyes(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChShow(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChShowWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChZoom(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChMove(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChMoveSecond(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }

std::int32_t ScenarioScene::ShowCharacters(std::int32_t /*requestSlots*/[7], std::int32_t /*ids*/[7]) { return 0; }
