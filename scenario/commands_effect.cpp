// Background animation, eye-catch and shock commands: the flicker and the
// flames over the background, the curtain that slides across the screen
// while the stage changes behind it, and the full-screen shock animation
// played over the same change.
//
// The stage swap of `eyecatch` and `shock` replaces every slot character and,
// when an entry is given, the background in one step. Each command keeps a
// request set of its own; all of its entries are queued together or, while
// the ring has no room for all of them, none (the operands are then read
// again on the next frame).
#include <span>

#include "core/load_batch.h"
#include "core/load_queue.h"
#include "drawables/character.h"
#include "drawables/effects.h"
#include "drawables/sprite.h"
#include "scenario/commands.h"
#include "scenario/commands_background.h"
#include "scenario/stage_state.h"

namespace {

constexpr std::int16_t kEyecatchSwap = 59;
constexpr std::int16_t kShockWait = 80;
constexpr std::int16_t kEyecatchOut = 86;

constexpr int kBackgroundArchive = 2;
constexpr int kCharacterArchive = 3;
constexpr int kEffectArchive = 4;
constexpr std::int32_t kCharacterEntries = 44;  // DATA3 holds ids 0..43
constexpr std::int32_t kCurtainEntry = 15;
constexpr std::int32_t kFlameEntry = 16;
constexpr std::int32_t kFirstShockEntry = 25;  // entries 25.. are shock types 0..

constexpr std::uint8_t kSlideIn = 0;
constexpr std::uint8_t kSlideOut = 1;

// Six character ids and the background entry.
constexpr std::uint32_t kSwapFirstRunBytes = 14;
// The position read once the swap's entries are loaded.
constexpr std::uint32_t kSwapAfterLoadBytes = 4;

template <typename T>
void DeleteOne(T*& object) {
  delete object;
  object = nullptr;
}

// The swap's first run: reads the six ids and the background entry and
// queues every one that names an entry, with the DATA4 entry `effect` (0
// none), as one batch. False, with nothing queued, when the ring has no room
// for all of them.
bool QueueStageSwap(ScenarioScene& scene, StageSwapRequests& set, std::int32_t effect) {
  LoadEntry entries[8];
  std::int32_t* targets[8];
  int count = 0;
  for (int s = 1; s <= 6; ++s) {
    const std::uint16_t id = scene.ReadU16();
    set.requestedCharacters[s] = id;
    set.characterRequests[s] = -1;
    if (id < kCharacterEntries && NamesStageEntry(kCharacterArchive, id)) {
      entries[count] = LoadEntry{kCharacterArchive, id};
      targets[count++] = &set.characterRequests[s];
    }
  }
  const std::int16_t background = scene.ReadI16();
  set.backgroundRequest = -1;
  if (background != 0) {
    stageState.background = background;
    if (NamesStageEntry(kBackgroundArchive, background)) {
      entries[count] = LoadEntry{kBackgroundArchive, static_cast<std::uint32_t>(background)};
      targets[count++] = &set.backgroundRequest;
    }
  }
  set.effectRequest = -1;
  if (effect != 0) {
    entries[count] = LoadEntry{kEffectArchive, static_cast<std::uint32_t>(effect)};
    targets[count++] = &set.effectRequest;
  }

  set.lastRequest = -1;
  if (count > 0) {
    std::uint8_t slots[8] = {};
    const int last = QueueLoadEntries(GetLoadQueue(), std::span<const LoadEntry>(entries, count), slots);
    if (last == kLoadStateNone) return false;
    for (int i = 0; i < count; ++i) *targets[i] = slots[i];
    set.lastRequest = last;
  }
  set.stageLoadState = 0;
  return true;
}

// The swap once its entries are loaded: the slot characters go, the
// requested ones stand at their homes, and a requested background replaces
// the current one at (x, y), unzoomed; the stage state records that zoom and
// place, so that a restore builds the picture the swap showed. A kept
// background keeps its zoom and place.
void FinishStageSwap(ScenarioScene& scene, StageSwapRequests& set, std::int32_t x, std::int32_t y) {
  for (int s = 1; s <= 6; ++s) {
    const std::int32_t id = stageState.slotCharacter[s];
    if (id > 0 && id < ScenarioScene::kCharacterCount) DeleteOne(scene.characters[id]);
    stageState.slotCharacter[s] = 0;
  }
  scene.ShowCharacters(set.characterRequests, set.requestedCharacters);
  // Whatever the builder did not take goes with its textures.
  for (std::int32_t& request : set.characterRequests) scene.ReleaseStageRequest(request);
  for (std::int32_t& id : set.requestedCharacters) id = 0;

  if (set.backgroundRequest >= 0) {
    scene.ShowBackground(set.backgroundRequest, x, y, 100);
    stageState.backgroundZoom = 100;
    stageState.backgroundX = x;
    stageState.backgroundY = y;
  } else if (stageState.background != 0 && !NamesStageEntry(kBackgroundArchive, stageState.background) &&
             scene.backgroundCrossfade == 0) {
    // A background entry that names nothing replaces the current one by
    // nothing, as a restore of this stage shows it.
    DeleteSprite(scene.backgrounds[scene.currentBackground == 1 ? 1 : 0]);
  }
  scene.ReleaseStageRequest(set.backgroundRequest);
  set.lastRequest = -1;
  set.stageLoadState = -1;
}

std::int16_t StartWait(ScenarioScene& scene, std::uint32_t frames, std::int16_t waitOpcode) {
  scene.waitLength = frames;
  scene.frameCounter = 0;
  return waitOpcode;
}

}  // namespace

std::int32_t ScenarioScene::CreateFlames(std::int32_t slot) {
  if (flamePair != nullptr || slot < 0 || slot >= kLoadQueueSize) return 0;
  flamePair = new FlamePair;
  flamePair->Create(TakeRequestTexture(slot, 0));
  return 0;
}

std::int32_t ScenarioScene::CreateBgAnimation(std::int32_t slot) {
  if (bgAnimation != nullptr || slot < 0 || slot >= kLoadQueueSize) return 0;
  IDirect3DTexture9* const textures[2] = {TakeRequestTexture(slot, 0), TakeRequestTexture(slot, 1)};
  bgAnimation = new BgAnimaEffect;
  bgAnimation->Init(textures, 1024.0f, 1024.0f, 0.0f, 0.0f);
  return 0;
}

// 68: the DATA4 entry (a signed byte): 16 the flames, any other the flicker.
std::int16_t CmdBgAnim(std::uint8_t opcode, ScenarioScene& scene) {
  std::int32_t& request = scene.stageRequests.bgAnimationRequest;
  if (request == -1) {
    if (!HasOperands(scene, 1)) return ScenarioScene::kRunNext;
    DeleteOne(scene.flamePair);
    DeleteOne(scene.shockEffect);
    const std::uint8_t* entryOperand = scene.pc;
    const std::int8_t entry = scene.ReadI8();
    scene.MarkOperandsRead();
    stageState.backgroundEffect = entry;
    if (NamesStageEntry(kEffectArchive, entry)) {
      request = QueueStageEntry(kEffectArchive, entry);
      if (request == -1) {
        scene.pc = entryOperand;
        scene.MarkOperandsPending();
        return opcode;
      }
    }
  }
  if (IsStageRequestPending(request)) return opcode;
  if (request >= 0) {
    if (stageState.backgroundEffect == kFlameEntry) {
      scene.CreateFlames(request);
    } else {
      // Nothing is built while a flicker runs; its pictures are released.
      scene.CreateBgAnimation(request);
    }
  }
  scene.ReleaseStageRequest(request);
  return ScenarioScene::kRunNext;
}

std::int16_t CmdBgAnimOff(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  stageState.backgroundEffect = 0;
  DeleteOne(scene.bgAnimation);
  DeleteOne(scene.flamePair);
  return ScenarioScene::kRunNext;
}

// 58: loads the curtain (DATA4 entry 15), reads the style and slides the
// curtain in. Every operand of the command is still unread until the swap
// has read its position, so a save meanwhile resumes at the command.
std::int16_t CmdEyecatch(std::uint8_t opcode, ScenarioScene& scene) {
  std::int8_t& request = scene.stageRequests.curtainRequest;
  if (request == -1) {
    if (!HasOperands(scene, 1 + kSwapFirstRunBytes + kSwapAfterLoadBytes)) return ScenarioScene::kRunNext;
    scene.MarkOperandsPending();
    if (NamesStageEntry(kEffectArchive, kCurtainEntry)) {
      const std::int32_t slot = QueueStageEntry(kEffectArchive, kCurtainEntry);
      if (slot == -1) return opcode;
      request = static_cast<std::int8_t>(slot);
    }
  }
  if (IsStageRequestPending(request)) return opcode;

  scene.eyecatchStyle = scene.ReadU8();
  if (request >= 0 && scene.slideCurtain == nullptr) {
    IDirect3DTexture9* const textures[3] = {TakeRequestTexture(request, 0), TakeRequestTexture(request, 1),
                                            TakeRequestTexture(request, 2)};
    scene.slideCurtain = new SlideCurtain;
    scene.slideCurtain->Create(textures);
  }
  scene.ReleaseStageRequest(request);
  if (scene.slideCurtain != nullptr) scene.slideCurtain->Start(scene.eyecatchStyle, kSlideIn);
  return StartWait(scene, SlideCurtain::kSlideFrames, kEyecatchSwap);
}

// 59: once the curtain covers the screen, the stage swap; then the curtain
// slides out the way it came in.
std::int16_t CmdEyecatchSwap(std::uint8_t opcode, ScenarioScene& scene) {
  StageSwapRequests& set = scene.eyecatchRequests;
  if (set.stageLoadState == -1) {
    if (scene.frameCounter < scene.waitLength) return opcode;
    if (!HasOperands(scene, kSwapFirstRunBytes + kSwapAfterLoadBytes)) return ScenarioScene::kRunNext;
    scene.MarkOperandsPending();
    const std::uint8_t* operands = scene.pc;
    if (!QueueStageSwap(scene, set, 0)) {
      scene.pc = operands;
      return opcode;
    }
  }
  if (IsStageRequestPending(set.lastRequest)) return opcode;

  const std::int16_t x = scene.ReadI16();
  const std::int16_t y = scene.ReadI16();
  scene.MarkOperandsRead();
  FinishStageSwap(scene, set, x, y);
  if (scene.slideCurtain != nullptr) scene.slideCurtain->Start(scene.eyecatchStyle, kSlideOut);
  return StartWait(scene, SlideCurtain::kSlideFrames, kEyecatchOut);
}

// 86: the curtain has slid out.
std::int16_t CmdEyecatchOut(std::uint8_t opcode, ScenarioScene& scene) {
  if (scene.frameCounter < SlideCurtain::kSlideFrames) return opcode;
  scene.frameCounter = 0;
  DeleteOne(scene.slideCurtain);
  return ScenarioScene::kRunNext;
}

// 79: the animation's DATA4 entry (25..33, a signed byte) and the stage swap;
// once all is loaded, the position and two unread bytes. An entry outside
// the shock animations plays nothing and the swap still happens.
std::int16_t CmdShock(std::uint8_t opcode, ScenarioScene& scene) {
  StageSwapRequests& set = scene.shockRequests;
  if (set.stageLoadState == -1) {
    if (!HasOperands(scene, 1 + kSwapFirstRunBytes + kSwapAfterLoadBytes + 2)) return ScenarioScene::kRunNext;
    scene.MarkOperandsPending();
    const std::uint8_t* operands = scene.pc;
    const std::int8_t entry = scene.ReadI8();
    DeleteOne(scene.shockEffect);
    scene.shockEntry = entry;
    const bool animation = entry >= kFirstShockEntry && NamesStageEntry(kEffectArchive, entry);
    if (!QueueStageSwap(scene, set, animation ? entry : 0)) {
      scene.pc = operands;
      return opcode;
    }
  }
  if (IsStageRequestPending(set.lastRequest)) return opcode;

  const std::int16_t x = scene.ReadI16();
  const std::int16_t y = scene.ReadI16();
  scene.SkipOperands(2);
  scene.MarkOperandsRead();
  if (set.effectRequest >= 0 && scene.shockEffect == nullptr) {
    IDirect3DTexture9* textures[ShockEff::kFrameCount];
    for (int i = 0; i < ShockEff::kFrameCount; ++i) textures[i] = TakeRequestTexture(set.effectRequest, i);
    scene.shockEffect = new ShockEff;
    scene.shockEffect->Start(textures, static_cast<std::uint8_t>(scene.shockEntry - kFirstShockEntry), 0.0f, 0.0f);
    scene.shockEffect->Update();
    scene.shockEffect->Step();
  }
  scene.ReleaseStageRequest(set.effectRequest);
  FinishStageSwap(scene, set, x, y);
  return kShockWait;
}

// 80: the animation runs to its end; the command ends with it.
std::int16_t CmdShockWait(std::uint8_t opcode, ScenarioScene& scene) {
  ShockEff* shock = scene.shockEffect;
  if (shock == nullptr) return ScenarioScene::kRunNext;
  shock->Update();
  if (shock->Step() != E_FAIL) return opcode;
  DeleteOne(scene.shockEffect);
  return ScenarioScene::kRunNext;
}
