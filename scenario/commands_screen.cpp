// Screen fades, tint, division and letterbox commands.
//
// The colour cover (`maskfade`, `fade`) and the tint overlay are full-screen
// masks; the division strips dim the current background while they stand;
// the letterbox bars slide in and out. None of these loads anything. The
// waiting commands follow the scene's pattern: the first opcode starts the
// effect and sets waitLength, its continuation waits for frameCounter (which
// the update counts) to reach it.
#include "drawables/division_eff.h"
#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "scenario/commands.h"
#include "scenario/stage_state.h"

namespace {

constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;
// The tint overlay rests at this alpha.
constexpr float kTintAlpha = 0.4f;
// The division's fly-in and fly-out, and the dimming of the background that
// follows a fly-in or precedes the end of a fly-out.
constexpr std::uint32_t kStripFrames = 30;
constexpr std::uint32_t kDimFrames = 45;
constexpr std::int32_t kPlacedPattern = 6;  // strips placed at once, then faded in
// The letterbox bars out of view.
constexpr std::int16_t kLetterboxTopAway = -512;
constexpr std::int16_t kLetterboxBottomAway = 800;

struct TintPreset {
  float red, green, blue;
};
constexpr TintPreset kTintPresets[2] = {
    {90.0f / 255.0f, 99.0f / 255.0f, 87.0f / 255.0f},
    {0.0f, 74.0f / 255.0f, 128.0f / 255.0f},
};

// The command is cut by the image end: it reads and does nothing.
std::int16_t CutCommand(ScenarioScene& scene) {
  scene.FaultScript();
  return ScenarioScene::kRunNext;
}

// Starts a wait of waitLength frames and returns its continuation.
std::int16_t StartWait(ScenarioScene& scene, std::uint8_t continuation) {
  scene.frameCounter = 0;
  return continuation;
}

// The continuation's wait: its own opcode until frameCounter reaches
// waitLength, then done.
std::int16_t Waiting(ScenarioScene& scene, std::uint8_t opcode) {
  if (scene.frameCounter < scene.waitLength) return static_cast<std::int16_t>(opcode);
  scene.frameCounter = 0;
  return ScenarioScene::kRunNext;
}

Sprite* CurrentBackground(ScenarioScene& scene) {
  const std::int32_t current = scene.currentBackground;
  return current >= 0 && current <= 1 ? scene.backgrounds[current] : nullptr;
}

void FadeBackground(ScenarioScene& scene, std::uint32_t frames, float from, float to) {
  if (Sprite* background = CurrentBackground(scene)) background->StartAlphaFade(frames, from, to);
}

// The background's last 45 frames of a division wait: dimming after a
// fly-in, brightening before the end of a fly-out or a fade.
bool AtDimStart(const ScenarioScene& scene) { return scene.frameCounter == scene.waitLength - kDimFrames; }

void SetLetterboxAway() {
  stageState.letterboxTop = kLetterboxTopAway;
  stageState.letterboxBottom = kLetterboxBottomAway;
}

}  // namespace

std::int32_t ScenarioScene::FadeScreen(std::int32_t colour, std::int32_t direction, std::uint32_t frames) {
  // Only black and white covers that come or go.
  if ((colour != 0 && colour != 1) || (direction != 0 && direction != 1)) return 0;
  const float rgb = colour == 1 ? 0.0f : 1.0f;
  const float on = direction == 1 ? 1.0f : 0.0f;
  const float from[4] = {rgb, rgb, rgb, on};
  const float to[4] = {rgb, rgb, rgb, 1.0f - on};
  stageState.screenFade = direction == 1 ? -1 : colour;
  if (colourMask != nullptr) colourMask->StartColourFade(from, to, kScreenWidth, kScreenHeight, 0.0f, 0.0f, frames);
  return 0;
}

std::int32_t ScenarioScene::TintScreen(std::int32_t preset) {
  if (preset != 1 && preset != 2) return 0;
  const TintPreset& p = kTintPresets[preset - 1];
  stageState.tint = static_cast<std::int16_t>(preset);
  // Over one frame, so that the overlay rests at its alpha from the first
  // update on.
  const float from[4] = {p.red, p.green, p.blue, 1.0f};
  const float to[4] = {p.red, p.green, p.blue, kTintAlpha};
  if (tintMask != nullptr) tintMask->StartColourFade(from, to, kScreenWidth, kScreenHeight, 0.0f, 0.0f, 1);
  return 0;
}

// --- colour cover -------------------------------------------------------------

std::int16_t CmdMaskFade(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < 1) return CutCommand(scene);
  // Any other lead byte makes this a one-byte command that does nothing.
  if (scene.ReadU8() != 0xFF) return ScenarioScene::kRunNext;
  if (scene.BytesLeft() < 9) return CutCommand(scene);
  float from[4];
  float to[4];
  for (float& c : from) c = static_cast<float>(scene.ReadU8()) / 255.0f;
  for (float& c : to) c = static_cast<float>(scene.ReadU8()) / 255.0f;
  const std::uint32_t frames = scene.ReadU8();
  if (scene.colourMask != nullptr) {
    scene.colourMask->StartColourFade(from, to, kScreenWidth, kScreenHeight, 0.0f, 0.0f, frames);
  }
  return ScenarioScene::kRunNext;
}

std::int16_t CmdFade(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < 4) return CutCommand(scene);
  const std::uint8_t colour = scene.ReadU8();
  const std::uint8_t direction = scene.ReadU8();
  const std::uint16_t frames = scene.ReadU16();
  // Other colours or directions show nothing and wait for nothing.
  if (colour > 1 || direction > 1) return ScenarioScene::kRunNext;
  scene.waitLength = frames;
  scene.FadeScreen(colour, direction, frames);
  return StartWait(scene, 39);
}

std::int16_t CmdFadeWait(std::uint8_t opcode, ScenarioScene& scene) { return Waiting(scene, opcode); }

// --- tint ---------------------------------------------------------------------

std::int16_t CmdTint(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < 1) return CutCommand(scene);
  scene.TintScreen(scene.ReadU8());
  return ScenarioScene::kRunNext;
}

std::int16_t CmdTintOff(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  // The colour stays, for a later `tintfade` on.
  if (scene.tintMask != nullptr) scene.tintMask->StartAlphaFade(1, kTintAlpha, 0.0f);
  stageState.tint = 0;
  return ScenarioScene::kRunNext;
}

std::int16_t CmdTintFade(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < 3) return CutCommand(scene);
  const std::uint8_t on = scene.ReadU8();
  const std::uint16_t frames = scene.ReadU16();
  scene.waitLength = frames;
  if (on == 0) {
    if (scene.tintMask != nullptr) scene.tintMask->StartAlphaFade(frames, kTintAlpha, 0.0f);
    stageState.tint = 0;
  } else if (on == 1) {
    // Back in the last preset's colour; `tint` stays as it is, so a save
    // restores no tint.
    if (scene.tintMask != nullptr) scene.tintMask->StartAlphaFade(frames, 0.0f, kTintAlpha);
  }
  return StartWait(scene, 84);
}

std::int16_t CmdTintFadeWait(std::uint8_t opcode, ScenarioScene& scene) { return Waiting(scene, opcode); }

// --- division -----------------------------------------------------------------

std::int16_t CmdDivIn(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < 1) return CutCommand(scene);
  const std::int32_t pattern = scene.ReadU8();
  // Kept as read: the strips ignore a pattern outside 0..7, and so do the
  // slots' home positions.
  stageState.layoutPattern = pattern;
  scene.waitLength = kStripFrames;
  if (scene.divisionEffect != nullptr) scene.divisionEffect->StartIn(pattern, kStripFrames);
  if (pattern == kPlacedPattern) {
    FadeBackground(scene, 1, 1.0f, kDimmedBackgroundAlpha);
    if (scene.divisionEffect != nullptr) scene.divisionEffect->StartFade(kStripFrames, 0.0f, 1.0f);
  } else if (pattern != 0) {
    scene.waitLength += kDimFrames;
  }
  return StartWait(scene, 61);
}

std::int16_t CmdDivInWait(std::uint8_t opcode, ScenarioScene& scene) {
  const std::int32_t pattern = stageState.layoutPattern;
  if (pattern != 0 && pattern != kPlacedPattern && AtDimStart(scene)) {
    FadeBackground(scene, kDimFrames, 1.0f, kDimmedBackgroundAlpha);
  }
  return Waiting(scene, opcode);
}

std::int16_t CmdDivOut(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  scene.waitLength = kStripFrames;
  if (scene.divisionEffect != nullptr) scene.divisionEffect->StartOut(kStripFrames, stageState.layoutPattern);
  if (stageState.layoutPattern != 0) scene.waitLength += kDimFrames;
  return StartWait(scene, 64);
}

std::int16_t CmdDivOutWait(std::uint8_t opcode, ScenarioScene& scene) {
  if (stageState.layoutPattern != 0 && AtDimStart(scene)) FadeBackground(scene, kDimFrames, kDimmedBackgroundAlpha, 1.0f);
  return Waiting(scene, opcode);
}

std::int16_t CmdDivFade(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < 1) return CutCommand(scene);
  const bool slow = scene.ReadU8() == 0;
  if (slow) {
    scene.waitLength = kDimFrames;
  } else {
    scene.waitLength = 1;
    FadeBackground(scene, 1, kDimmedBackgroundAlpha, 1.0f);
  }
  if (scene.divisionEffect != nullptr) scene.divisionEffect->StartFade(scene.waitLength, 1.0f, 0.0f);
  if (slow && stageState.layoutPattern != 0) scene.waitLength += kDimFrames;
  return StartWait(scene, 66);
}

std::int16_t CmdDivFadeWait(std::uint8_t opcode, ScenarioScene& scene) {
  if (scene.waitLength != 1 && stageState.layoutPattern != 0 && AtDimStart(scene)) {
    FadeBackground(scene, kDimFrames, kDimmedBackgroundAlpha, 1.0f);
  }
  return Waiting(scene, opcode);
}

// --- letterbox ----------------------------------------------------------------
// The bars' places go into the stage state, so that a restore slides them
// back in. The second opcode of each pair is never emitted; standing in a
// script it reads nothing and does nothing, as the replay (which skips no
// operand bytes for it) expects.

std::int16_t CmdLboxIn(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < 6) return CutCommand(scene);
  const std::int16_t top = scene.ReadI16();
  const std::int16_t bottom = scene.ReadI16();
  const std::uint16_t frames = scene.ReadU16();
  stageState.letterboxTop = top;
  stageState.letterboxBottom = bottom;
  if (scene.letterbox != nullptr) scene.letterbox->SlideIn(frames, top, bottom);
  return ScenarioScene::kRunNext;
}

std::int16_t CmdLboxInSecond(std::uint8_t /*opcode*/, ScenarioScene& /*scene*/) { return ScenarioScene::kRunNext; }

std::int16_t CmdLboxFade(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < 2) return CutCommand(scene);
  const std::uint16_t frames = scene.ReadU16();
  // The bars stay where they are, invisible.
  if (scene.letterbox != nullptr) scene.letterbox->StartFade(frames, 1.0f, 0.0f);
  SetLetterboxAway();
  return ScenarioScene::kRunNext;
}

std::int16_t CmdLboxFadeSecond(std::uint8_t /*opcode*/, ScenarioScene& /*scene*/) { return ScenarioScene::kRunNext; }

std::int16_t CmdLboxOut(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < 2) return CutCommand(scene);
  const std::uint16_t frames = scene.ReadU16();
  if (scene.letterbox != nullptr) scene.letterbox->SlideOut(frames);
  SetLetterboxAway();
  return ScenarioScene::kRunNext;
}

std::int16_t CmdLboxOutSecond(std::uint8_t /*opcode*/, ScenarioScene& /*scene*/) { return ScenarioScene::kRunNext; }

std::int16_t CmdLboxOff(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.letterbox != nullptr) scene.letterbox->StartFade(1, 1.0f, 0.0f);
  SetLetterboxAway();
  return ScenarioScene::kRunNext;
}
