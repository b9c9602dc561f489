// Sound commands: clips and music.
//
// Placeholder rows until these commands are built: each passes over its
// operands by its replay length and returns -2.
#include "scenario/commands.h"

std::int16_t CmdSe(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgm(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgmStop(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
