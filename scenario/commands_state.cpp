// Stage state, checkpoint, settings, gallery unlock and act progress commands.
//
// Placeholder rows until these commands are built: each passes over its
// operands by its replay length and returns -2.
#include "scenario/commands.h"

std::int16_t CmdCfgSave(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdCfgLoad(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdUnlock(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdAct(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdChkpt(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }

std::int32_t ScenarioScene::ShowActCaption() { return 0; }
// The six settings that `cfgsave` held, back in force (as `cfgload`).
std::int32_t ScenarioScene::RestoreSettings() { return 0; }
