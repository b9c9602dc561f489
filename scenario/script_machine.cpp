// The dispatcher: fetch, look up, call; and the replay that passes through a
// chapter up to a saved position.
#include "core/scene_state.h"
#include "scenario/commands.h"
#include "scenario/expressions.h"
#include "scenario/stage_state.h"

namespace {

// The commands that set the background's zoom to another kind.
constexpr std::uint8_t kBg = 21;
constexpr std::uint8_t kBgScale = 53;
constexpr std::uint8_t kBgZoom = 54;

}  // namespace

std::int32_t ScenarioScene::RunScript() {
  const bool replay = currentScene == SceneEnterGame;
  for (;;) {
    if (pc == nullptr) return 0;
    const std::uint32_t offset = static_cast<std::uint32_t>(pc - scriptBase);
    if (replay && offset >= stageState.scriptOffset) {
      replayStop = offset;
      return -1;
    }
    std::uint8_t opcode = 0;
    if (pendingOpcode >= 0) {
      if (pendingOpcode >= opcodes::kOpcodeCount) {
        EndScript();
        return 0;
      }
      opcode = static_cast<std::uint8_t>(pendingOpcode);
    } else {
      if (BytesLeft() == 0) {
        // The end of the image: the replay stops there, the game's script
        // ends as with `ret`.
        if (replay) {
          replayStop = scriptSize;
          return -1;
        }
        EndScript();
        return 0;
      }
      commandStart = offset;
      operandsPending = false;
      opcode = *pc++;
    }

    std::int16_t result = kRunNext;
    if (opcode >= opcodes::kOpcodeCount) {
      scriptFault = true;
    } else if (replay) {
      if (ReplayCommand(opcode)) {
        replayStop = commandStart;
        pendingOpcode = -1;
        return -1;
      }
    } else {
      ++handlerRuns[opcode];
      result = CommandTable[opcode](opcode, *this);
    }

    if (scriptFault) {
      scriptFault = false;
      if (replay) {
        // The restore resumes at the malformed command, which then ends the
        // script in the game.
        pc = scriptBase + commandStart;
        replayStop = commandStart;
        pendingOpcode = -1;
        return -1;
      }
      EndScript();
      return 0;
    }
    // The replay never waits: every command counts as done.
    pendingOpcode = replay ? static_cast<std::int16_t>(-1) : result;
    if (pendingOpcode != kRunNext && !replay) return 0;
  }
}

bool ScenarioScene::ReplayCommand(std::uint8_t opcode) {
  const std::uint32_t start = commandStart;
  const std::int16_t logged = textLogCount;
  std::uint32_t operandsEnd = 0;
  switch (const std::int8_t length = opcodes::kReplayLengths[opcode]) {
    case opcodes::kReplayRun:
      CommandTable[opcode](opcode, *this);
      break;
    case opcodes::kReplayParse: {
      ExpressionReader reader{pc, scriptEnd, this};
      if (!SkipExpression(reader, false) || !SkipExpression(reader, true)) FaultScript();
      pc = reader.p;
      break;
    }
    case opcodes::kReplayJump:
      // Followed, forward only (CmdJump refuses a target at or before it).
      operandsEnd = start + 1 + 4;
      CmdJump(opcode, *this);
      break;
    case opcodes::kReplayMaskFade:
      if (ReadU8() == 0xFF) SkipOperands(9);
      break;
    default:
      SkipOperands(static_cast<std::uint32_t>(length));
      break;
  }
  if (scriptFault || pc == nullptr) return false;
  if (operandsEnd == 0) operandsEnd = static_cast<std::uint32_t>(pc - scriptBase);
  // A saved offset inside this command: resume at its start, as if the
  // command had not been passed, its text pieces unlogged.
  if (start < stageState.scriptOffset && operandsEnd > stageState.scriptOffset) {
    pc = scriptBase + start;
    for (std::int16_t i = logged; i < textLogCount; ++i) textLog[i] = nullptr;
    textLogCount = logged;
    return true;
  }
  // A stage swap sets no zoom but 100, where both kinds build one picture.
  if (opcode == kBg || opcode == kBgScale) replayZoomScaled = true;
  if (opcode == kBgZoom) replayZoomScaled = false;
  return false;
}
