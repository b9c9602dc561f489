// Background animation, eye-catch and shock commands.
//
// Placeholder rows until these commands are built: each passes over its
// operands by its replay length and returns -2.
#include "scenario/commands.h"

std::int16_t CmdEyecatch(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdEyecatchSwap(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgAnim(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgAnimOff(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdShock(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdShockWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdEyecatchOut(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }

std::int32_t ScenarioScene::CreateFlames(std::int32_t /*slot*/) { return 0; }
std::int32_t ScenarioScene::CreateBgAnimation(std::int32_t /*slot*/) { return 0; }
