// Background and inset-picture commands: put the background (DATA2) and the
// inset picture (DATA4) on the stage, cross-fade, fade, zoom, scale and move
// them, and move the whole stage; and the request pattern every loading
// stage command follows (commands_background.h).
//
// Two sprite slots each for backgrounds and pictures: the current one, and
// during a cross-fade the old one fading out, which the command's wait frees
// at its end.
#include "scenario/commands_background.h"

#include "core/load_queue.h"
#include "drawables/character.h"
#include "drawables/sprite.h"
#include "scenario/character_layout.h"
#include "scenario/commands.h"
#include "scenario/stage_state.h"

namespace {

// The continuation opcodes these commands return.
constexpr std::int16_t kBgFadeInWait = 35;
constexpr std::int16_t kBgFadeOutWait = 37;
constexpr std::int16_t kBgCrossfadeWait = 40;
constexpr std::int16_t kBgMoveWait = 42;
constexpr std::int16_t kBgLoad = 67;
constexpr std::int16_t kPicCrossfadeWait = 71;
constexpr std::int16_t kPicFadeWait = 73;
constexpr std::int16_t kStageMoveWait = 89;

constexpr int kBackgroundArchive = 2;
constexpr int kEffectArchive = 4;

// Backgrounds: the top 600 rows of the picture at the left edge of its
// texture, 800 wide on 1024, but for two wide ones.
constexpr std::int32_t kWideBackground = 14;   // 1024 wide on 1024
constexpr std::int32_t kPanoramaBackground = 21;  // 1189 wide on 2048
constexpr float kBackgroundHeight = 600.0f;
constexpr float kBackgroundV = 600.0f / 1024.0f;

constexpr float kPictureWidth = 256.0f;
constexpr float kPictureHeight = 128.0f;
constexpr std::uint32_t kPictureCrossfadeFrames = 120;

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

std::int32_t OtherSlot(std::int32_t slot) { return slot == 1 ? 0 : 1; }

Sprite*& CurrentBackground(ScenarioScene& scene) { return scene.backgrounds[scene.currentBackground == 1 ? 1 : 0]; }
Sprite*& CurrentPicture(ScenarioScene& scene) { return scene.pictures[scene.currentPicture == 1 ? 1 : 0]; }

// The second opcode of a waiting pair: its own opcode until `frameCounter`
// reaches `waitLength`, then -2 with the counter back at 0.
std::int16_t WaitFrames(ScenarioScene& scene, std::uint8_t opcode) {
  if (scene.frameCounter < scene.waitLength) return opcode;
  scene.frameCounter = 0;
  return ScenarioScene::kRunNext;
}

std::int16_t StartWait(ScenarioScene& scene, std::uint32_t frames, std::int16_t waitOpcode) {
  scene.waitLength = frames;
  scene.frameCounter = 0;
  return waitOpcode;
}

// The end of a cross-fade: the old sprite of the pair goes.
std::int16_t EndCrossfade(ScenarioScene& scene, std::uint8_t opcode, Sprite* (&sprites)[2], std::int32_t& crossfade,
                          std::int32_t& old) {
  if (scene.frameCounter < scene.waitLength) return opcode;
  if (crossfade == 1) {
    if (old == 0 || old == 1) DeleteSprite(sprites[old]);
    crossfade = 0;
    old = -1;
  }
  scene.frameCounter = 0;
  return ScenarioScene::kRunNext;
}

}  // namespace

bool NamesStageEntry(int archive, std::int32_t entry) {
  const LoadQueue& queue = GetLoadQueue();
  if (queue.archivePaths == nullptr || archive < 1 || archive > kArchiveCount) return false;
  return entry > 0 && static_cast<std::uint32_t>(entry) < queue.tables.entryCounts[archive - 1];
}

std::int32_t QueueStageEntry(int archive, std::int32_t entry) {
  if (!NamesStageEntry(archive, entry)) return -1;
  return GetLoadQueue().EnqueueEntry(archive, static_cast<std::uint32_t>(entry));
}

bool IsStageRequestPending(std::int32_t request) {
  return request >= 0 && request < kLoadQueueSize && GetLoadQueue().IsPending(request);
}

IDirect3DTexture9* TakeRequestTexture(std::int32_t slot, int index) {
  if (slot < 0 || slot >= kLoadQueueSize || index < 0 || index >= kLoadTextureCount) return nullptr;
  IDirect3DTexture9*& texture = GetLoadQueue().Request(slot).textures[index];
  IDirect3DTexture9* taken = texture;
  texture = nullptr;
  return taken;
}

bool HasOperands(ScenarioScene& scene, std::uint32_t count) {
  if (scene.BytesLeft() >= count) return true;
  scene.FaultScript();
  return false;
}

HRESULT ScenarioScene::ShowBackground(std::int32_t slot, std::int32_t x, std::int32_t y, std::int32_t zoom) {
  if (slot < 0 || slot >= kLoadQueueSize) return E_FAIL;
  float width = 800.0f;
  float textureWidth = 1024.0f;
  if (stageState.background == kWideBackground) {
    width = 1024.0f;
  } else if (stageState.background == kPanoramaBackground) {
    width = 1189.0f;
    textureWidth = 2048.0f;
  }
  Sprite*& current = CurrentBackground(*this);
  if (backgroundCrossfade == 0) DeleteSprite(current);
  // During a cross-fade the slot being filled is the free one; a full slot
  // keeps its sprite and the request keeps its texture for its release.
  if (current != nullptr) return S_OK;
  current = new Sprite;
  current->Init(kWhite, static_cast<std::uint32_t>(zoom), TakeRequestTexture(slot, 0), width, kBackgroundHeight,
                static_cast<float>(x), static_cast<float>(y), 0.0f);
  current->SetTexU(0.0f, width / textureWidth);
  current->SetTexV(0.0f, kBackgroundV);
  return S_OK;
}

std::int32_t ScenarioScene::ShowPicture(std::int32_t slot) {
  if (slot < 0 || slot >= kLoadQueueSize) return 0;
  Sprite*& current = CurrentPicture(*this);
  if (current != nullptr) return 0;
  // Texture 0 of the five; the request releases the others.
  current = new Sprite;
  current->Init(kWhite, 100, TakeRequestTexture(slot, 0), kPictureWidth, kPictureHeight,
                static_cast<float>(stageState.pictureX), static_cast<float>(stageState.pictureY), 0.0f);
  return 0;
}

// 21: the load runs as 67 from the next frame on.
std::int16_t CmdBg(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  scene.MarkOperandsPending();
  return kBgLoad;
}

// 67: the background entry, then, once it is loaded, zoom, position and the
// cross-fade.
std::int16_t CmdBgLoad(std::uint8_t opcode, ScenarioScene& scene) {
  std::int32_t& request = scene.stageRequests.backgroundRequest;
  if (request == -1) {
    if (!HasOperands(scene, 10)) return ScenarioScene::kRunNext;
    const std::uint8_t* entryOperand = scene.pc;
    const std::uint16_t entry = scene.ReadU16();
    stageState.background = entry;
    if (NamesStageEntry(kBackgroundArchive, entry)) {
      request = QueueStageEntry(kBackgroundArchive, entry);
      if (request == -1) {
        // No room in the ring: the entry is read again next frame.
        scene.pc = entryOperand;
        scene.MarkOperandsPending();
        return opcode;
      }
    }
  }
  if (IsStageRequestPending(request)) {
    scene.MarkOperandsPending();
    return opcode;
  }

  const std::int16_t zoom = scene.ReadI16();
  const std::int16_t x = scene.ReadI16();
  const std::int16_t y = scene.ReadI16();
  const std::uint8_t crossfade = scene.ReadU8();
  const std::uint8_t speed = scene.ReadU8();
  scene.MarkOperandsRead();
  stageState.backgroundZoom = zoom;
  stageState.backgroundX = x;
  stageState.backgroundY = y;

  if (crossfade == 1) {
    scene.waitLength = speed == 1 ? 60 : 120;
    scene.backgroundCrossfade = 1;
    if (Sprite* old = CurrentBackground(scene)) old->StartAlphaFade(scene.waitLength, 1.0f, 0.0f);
    scene.oldBackground = scene.currentBackground;
    scene.currentBackground = OtherSlot(scene.currentBackground);
  } else if (request == -1 && scene.backgroundCrossfade == 0) {
    // An entry that names no background replaces the current one by nothing,
    // as a restore of this stage shows it.
    DeleteSprite(CurrentBackground(scene));
  }
  scene.ShowBackground(request, x, y, zoom);
  scene.ReleaseStageRequest(request);

  if (crossfade != 1) return ScenarioScene::kRunNext;
  if (Sprite* shown = CurrentBackground(scene)) shown->StartAlphaFade(scene.waitLength, 0.0f, 1.0f);
  scene.frameCounter = 0;
  return kBgCrossfadeWait;
}

// 40: the end of a background cross-fade.
std::int16_t CmdBgCrossfadeWait(std::uint8_t opcode, ScenarioScene& scene) {
  return EndCrossfade(scene, opcode, scene.backgrounds, scene.backgroundCrossfade, scene.oldBackground);
}

std::int16_t CmdBgFadeIn(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (!HasOperands(scene, 2)) return ScenarioScene::kRunNext;
  const std::uint16_t frames = scene.ReadU16();
  if (Sprite* current = CurrentBackground(scene)) current->StartAlphaFade(frames, 0.0f, 1.0f);
  return StartWait(scene, frames, kBgFadeInWait);
}

std::int16_t CmdBgFadeInWait(std::uint8_t opcode, ScenarioScene& scene) { return WaitFrames(scene, opcode); }

// The sprite stays, faded out, until it is replaced or the stage is reset;
// a save taken afterwards restores no background.
std::int16_t CmdBgFadeOut(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (!HasOperands(scene, 2)) return ScenarioScene::kRunNext;
  const std::uint16_t frames = scene.ReadU16();
  if (Sprite* current = CurrentBackground(scene)) {
    current->StartAlphaFade(frames, 1.0f, 0.0f);
    stageState.background = 0;
  }
  return StartWait(scene, frames, kBgFadeOutWait);
}

std::int16_t CmdBgFadeOutWait(std::uint8_t opcode, ScenarioScene& scene) { return WaitFrames(scene, opcode); }

// Zoom about the point (x, y) of the background; no wait.
std::int16_t CmdBgZoom(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (!HasOperands(scene, 8)) return ScenarioScene::kRunNext;
  const std::uint16_t zoom = scene.ReadU16();
  const std::uint16_t frames = scene.ReadU16();
  const std::uint16_t x = scene.ReadU16();
  const std::uint16_t y = scene.ReadU16();
  stageState.backgroundZoom = zoom;
  stageState.backgroundX = x;
  stageState.backgroundY = y;
  if (Sprite* current = CurrentBackground(scene)) {
    current->StartZoomAt(zoom, frames, static_cast<float>(x), static_cast<float>(y));
  }
  return ScenarioScene::kRunNext;
}

// Scale about the centre from the present scale; no wait.
std::int16_t CmdBgScale(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (!HasOperands(scene, 4)) return ScenarioScene::kRunNext;
  const std::int16_t zoom = scene.ReadI16();
  const std::int16_t frames = scene.ReadI16();
  stageState.backgroundZoom = zoom;
  if (Sprite* current = CurrentBackground(scene)) {
    current->StartScale(static_cast<std::uint32_t>(current->zoomPercent), static_cast<std::uint32_t>(zoom),
                        static_cast<std::uint32_t>(frames));
  }
  return ScenarioScene::kRunNext;
}

std::int16_t CmdBgMove(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (!HasOperands(scene, 6)) return ScenarioScene::kRunNext;
  const std::uint16_t frames = scene.ReadU16();
  const std::int16_t x = scene.ReadI16();
  const std::int16_t y = scene.ReadI16();
  stageState.backgroundX = x;
  stageState.backgroundY = y;
  if (Sprite* current = CurrentBackground(scene)) {
    current->StartMove(frames, current->position[0], current->position[1], x, y);
  }
  return StartWait(scene, frames, kBgMoveWait);
}

std::int16_t CmdBgMoveWait(std::uint8_t opcode, ScenarioScene& scene) { return WaitFrames(scene, opcode); }

// The background moves to (x, y) and the slot characters travel with it:
// each starts displaced by the background's old position and arrives at its
// home. backgroundX and backgroundY keep their values.
std::int16_t CmdStageMove(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (!HasOperands(scene, 6)) return ScenarioScene::kRunNext;
  const std::uint16_t frames = scene.ReadU16();
  const std::int16_t x = scene.ReadI16();
  const std::int16_t y = scene.ReadI16();
  float bx = 0.0f;
  float by = 0.0f;
  if (Sprite* current = CurrentBackground(scene)) {
    bx = current->position[0];
    by = current->position[1];
    current->StartMove(frames, bx, by, x, y);
  }
  for (int s = 1; s < kStageSlotCount; ++s) {
    const std::int32_t id = stageState.slotCharacter[s];
    if (id <= 0 || id >= ScenarioScene::kCharacterCount || scene.characters[id] == nullptr) continue;
    Character& character = *scene.characters[id];
    const StagePoint home = CharacterHomePosition(id, s, stageState.layoutPattern);
    character.StartMove(frames, character.position[0] + bx, character.position[1] + by, home.x, home.y);
  }
  return StartWait(scene, frames, kStageMoveWait);
}

std::int16_t CmdStageMoveWait(std::uint8_t opcode, ScenarioScene& scene) { return WaitFrames(scene, opcode); }

// 70: the DATA4 entry (a signed byte), then, once loaded, the position and
// the cross-fade.
std::int16_t CmdPic(std::uint8_t opcode, ScenarioScene& scene) {
  std::int32_t& request = scene.stageRequests.pictureRequest;
  if (request == -1) {
    if (!HasOperands(scene, 6)) return ScenarioScene::kRunNext;
    const std::uint8_t* entryOperand = scene.pc;
    const std::int8_t entry = scene.ReadI8();
    stageState.picture = entry;
    if (NamesStageEntry(kEffectArchive, entry)) {
      request = QueueStageEntry(kEffectArchive, entry);
      if (request == -1) {
        scene.pc = entryOperand;
        scene.MarkOperandsPending();
        return opcode;
      }
    }
  }
  if (IsStageRequestPending(request)) {
    scene.MarkOperandsPending();
    return opcode;
  }

  const std::uint16_t x = scene.ReadU16();
  const std::uint16_t y = scene.ReadU16();
  const std::uint8_t crossfade = scene.ReadU8();
  scene.MarkOperandsRead();
  stageState.pictureX = x;
  stageState.pictureY = y;

  if (crossfade == 1) {
    scene.waitLength = kPictureCrossfadeFrames;
    scene.pictureCrossfade = 1;
    if (Sprite* old = CurrentPicture(scene)) old->StartAlphaFade(kPictureCrossfadeFrames, 1.0f, 0.0f);
    scene.oldPicture = scene.currentPicture;
    scene.currentPicture = OtherSlot(scene.currentPicture);
  }
  if (scene.pictureCrossfade == 0) DeleteSprite(CurrentPicture(scene));
  scene.ShowPicture(request);
  scene.ReleaseStageRequest(request);

  if (crossfade != 1) return ScenarioScene::kRunNext;
  if (Sprite* shown = CurrentPicture(scene)) shown->StartAlphaFade(kPictureCrossfadeFrames, 0.0f, 1.0f);
  scene.frameCounter = 0;
  return kPicCrossfadeWait;
}

// 71: the end of a picture cross-fade.
std::int16_t CmdPicCrossfadeWait(std::uint8_t opcode, ScenarioScene& scene) {
  return EndCrossfade(scene, opcode, scene.pictures, scene.pictureCrossfade, scene.oldPicture);
}

// Direction 1 fades in, any other out; the picture stays after a fade-out.
std::int16_t CmdPicFade(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (!HasOperands(scene, 3)) return ScenarioScene::kRunNext;
  const std::uint8_t direction = scene.ReadU8();
  const std::uint16_t frames = scene.ReadU16();
  if (Sprite* current = CurrentPicture(scene)) {
    if (direction == 1) {
      current->StartAlphaFade(frames, 0.0f, 1.0f);
    } else {
      current->StartAlphaFade(frames, 1.0f, 0.0f);
    }
  }
  return StartWait(scene, frames, kPicFadeWait);
}

std::int16_t CmdPicFadeWait(std::uint8_t opcode, ScenarioScene& scene) { return WaitFrames(scene, opcode); }

std::int16_t CmdPicDel(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  DeleteSprite(CurrentPicture(scene));
  scene.currentPicture = 0;
  stageState.picture = 0;
  return ScenarioScene::kRunNext;
}
