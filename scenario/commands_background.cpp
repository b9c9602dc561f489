// Background and inset-picture commands.
//
// Placeholder rows until these commands are built: each passes over its
// operands by its replay length and returns -2.
#include "scenario/commands.h"

std::int16_t CmdBg(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgFadeIn(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgFadeInWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgFadeOut(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgFadeOutWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgCrossfadeWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgMove(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgMoveWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgScale(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgZoom(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdBgLoad(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdPic(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdPicCrossfadeWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdPicFade(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdPicFadeWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdPicDel(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdStageMove(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }
std::int16_t CmdStageMoveWait(std::uint8_t opcode, ScenarioScene& scene) { return SkipCommandOperands(opcode, scene); }

HRESULT ScenarioScene::ShowBackground(std::int32_t slot, std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*zoom*/) {
  return slot == -1 ? E_FAIL : S_OK;
}
std::int32_t ScenarioScene::ShowPicture(std::int32_t /*slot*/) { return 0; }
