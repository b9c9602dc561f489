// The commands that steer the script machine itself: return, the
// do-nothing and frame-ending rows, assignment, jump, wait and the two
// commands that pass over unread bytes.
#include "core/scene_state.h"
#include "drawables/mask.h"
#include "scenario/commands.h"
#include "scenario/expressions.h"

std::int16_t CmdRet(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  // Nothing pushes the call stack, so in practice the script ends here.
  if (scene.callDepth > 0 && scene.callDepth <= ScenarioScene::kCallStackSize) {
    --scene.callDepth;
    scene.pc = scene.callStack[scene.callDepth];
    return ScenarioScene::kRunNext;
  }
  scene.EndScript();
  return ScenarioScene::kEndFrame;
}

std::int16_t CmdNop(std::uint8_t /*opcode*/, ScenarioScene& /*scene*/) { return ScenarioScene::kRunNext; }

std::int16_t CmdYield(std::uint8_t /*opcode*/, ScenarioScene& /*scene*/) { return ScenarioScene::kEndFrame; }

std::int16_t CmdLet(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  ExpressionReader reader{scene.pc, scene.scriptEnd, &scene};
  const std::int32_t value = EvaluateExpression(reader);
  const std::int32_t stored = reader.malformed ? 0 : StoreExpression(reader, value);
  scene.pc = reader.p;
  if (reader.malformed) {
    scene.FaultScript();
    return ScenarioScene::kRunNext;
  }
  ScriptVariables::result = stored;
  return ScenarioScene::kRunNext;
}

// A target outside the image is malformed. Without conditions a jump back
// can only loop for ever: in the replay it is malformed, and in play it ends
// the frame, so that such a loop cannot hold the frame (or the replay) for
// ever.
std::int16_t CmdJump(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::uint32_t target = scene.ReadU32();
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  if (target >= scene.scriptSize) {
    scene.FaultScript();
    return ScenarioScene::kRunNext;
  }
  const bool backward = target <= scene.commandStart;
  if (backward && currentScene == SceneEnterGame) {
    scene.FaultScript();
    return ScenarioScene::kRunNext;
  }
  scene.pc = scene.scriptBase + target;
  return backward ? ScenarioScene::kEndFrame : ScenarioScene::kRunNext;
}

namespace {
// Whether the colour cover's running fade has reached its target alpha.
bool ColourFadeOver(const Mask& mask) {
  const float target = mask.fadeTo[3];
  if (target > mask.fadeFrom[3]) return mask.colour[3] >= target;
  return mask.colour[3] <= target;
}
}  // namespace

std::int16_t CmdWait(std::uint8_t opcode, ScenarioScene& scene) {
  if (scene.waitCounter == 0) {
    scene.waitCounter = static_cast<std::int16_t>(scene.ReadU16());
    if (scene.waitCounter == 0) return ScenarioScene::kEndFrame;
    return opcode;
  }
  if (static_cast<std::uint16_t>(scene.waitCounter) == 0xFFFF) {
    // The fade wait: once the cover's fade is over, one more frame.
    if (scene.colourMask != nullptr && !ColourFadeOver(*scene.colourMask)) return opcode;
    scene.waitCounter = 1;
    return opcode;
  }
  scene.waitCounter = static_cast<std::int16_t>(scene.waitCounter - 1);
  if (scene.waitCounter > 0) return opcode;
  scene.waitCounter = 0;
  return ScenarioScene::kRunNext;
}

std::int16_t CmdSkip11(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  scene.SkipOperands(11);
  return ScenarioScene::kRunNext;
}

std::int16_t CmdSkip1(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  scene.SkipOperands(1);
  return ScenarioScene::kRunNext;
}
