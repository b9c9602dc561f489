// Character commands: load characters into the six stage slots and place
// them at their slot's home position, cross-fade, fade, move, scale, zoom,
// rotate and remove them, and drive their mouths and eyes.
//
// A character id names entry `id` of `characters` (0..439) and, below 44,
// the DATA3 entry it is built from. An id that names no entry builds
// nothing; a slot operand outside 0..6 is an empty slot. Every command reads
// all of its operands whatever it finds, so the next command follows it.
#include <cstdlib>
#include <span>

#include "core/load_batch.h"
#include "core/load_queue.h"
#include "core/scene_state.h"
#include "drawables/character.h"
#include "platform/win32_window.h"
#include "scenario/character_layout.h"
#include "scenario/commands.h"
#include "scenario/stage_state.h"
#include "text/talk_cue.h"

namespace {

constexpr int kCharacterArchive = 3;
constexpr const char* kNoMouth = "口がありません";
constexpr const char* kNoCharacterToMove = "_?chmove キャラクターは存在しません。";
constexpr const char* kErrorCaption = "ERROR";

// The character of id `id`, or null when it does not exist.
Character* FindCharacter(ScenarioScene& scene, std::int32_t id) {
  if (id < 0 || id >= ScenarioScene::kCharacterCount) return nullptr;
  return scene.characters[id];
}

// The id standing in stage slot `slot`, 0 for an empty slot or a slot
// outside 0..6.
std::int32_t SlotId(std::int32_t slot) {
  if (slot < 0 || slot >= kStageSlotCount) return 0;
  return stageState.slotCharacter[slot];
}

void DeleteCharacter(ScenarioScene& scene, std::int32_t id) {
  if (id < 0 || id >= ScenarioScene::kCharacterCount) return;
  delete scene.characters[id];
  scene.characters[id] = nullptr;
}

bool NamedBySlot(std::int32_t id) {
  for (std::int32_t slotId : stageState.slotCharacter) {
    if (slotId == id) return true;
  }
  return false;
}

// Whether `id` has a DATA3 entry to load.
bool NamesCharacterEntry(const LoadQueue& queue, std::int32_t id) {
  return id > 0 && id < kCharacterMetricsCount &&
         static_cast<std::uint32_t>(id) < queue.tables.entryCounts[kCharacterArchive - 1];
}

// The blinking starts over: open eyes, a fresh interval.
void ResumeBlinking(Character& character) {
  character.eyesClosed = 0;
  character.blinkHoldCounter = 0;
  character.blinkStep = 0;
  character.blinkTimer = 0;
  character.blinkInterval = static_cast<std::uint32_t>(200 + std::rand() % 70);
}

// Six uint16 slot flags (or ids) for slots 1..6; slot 0 reads as 0.
void ReadSlotWords(ScenarioScene& scene, std::int32_t (&words)[kStageSlotCount]) {
  words[0] = 0;
  for (int s = 1; s < kStageSlotCount; ++s) words[s] = scene.ReadU16();
}

void ForgetCharacterRequests(ScenarioScene& scene) {
  StageCommandRequests& r = scene.stageRequests;
  for (std::int32_t& request : r.characterRequests) scene.ReleaseStageRequest(request);
  r.lastCharacterSlot = -1;
  r.characterLoadState = -1;
}

}  // namespace

std::int32_t ScenarioScene::ShowCharacters(std::int32_t requestSlots[7], std::int32_t ids[7]) {
  LoadQueue& queue = GetLoadQueue();
  for (int s = 1; s < kStageSlotCount; ++s) {
    const std::int32_t id = ids[s];
    if (id == 0) continue;
    const std::int32_t slot = requestSlots[s];
    const bool requested = slot >= 0 && slot < kLoadQueueSize;
    requestSlots[s] = -1;

    if (FindCharacter(*this, id) != nullptr) {
      // Already on stage: the slot keeps its id and the loaded copy goes.
      if (requested) queue.Release(slot);
      continue;
    }
    stageState.slotCharacter[s] = id;
    if (!requested) continue;  // an id without an entry: nothing to build
    if (id <= 0 || id >= kCharacterMetricsCount) {
      queue.Release(slot);
      continue;
    }

    const CharacterMetricsRecord& m = CharacterMetrics[id];
    const StagePoint home = CharacterHomePosition(id, s, stageState.layoutPattern);
    Character* character = new Character;
    characters[id] = character;
    character->SetTexU(0.0f, m.bodyWidth / m.textureWidth);
    character->SetTexV(0.0f, m.bodyHeight / m.textureHeight);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    character->Init(white, id, queue.Request(slot).textures, m.bodyWidth, m.bodyHeight, home.x, home.y, 0.0f,
                    m.textureWidth);
    queue.ReleaseData(slot);
  }
  return 0;
}

// chshow: queue the characters of slots 1..6, wait for the last of them,
// then stand them at their homes, at once or cross-faded with the slots'
// previous characters.
std::int16_t CmdChShow(std::uint8_t opcode, ScenarioScene& scene) {
  StageCommandRequests& r = scene.stageRequests;
  LoadQueue& queue = GetLoadQueue();

  if (r.characterLoadState == -1) {
    std::int32_t ids[kStageSlotCount];
    ReadSlotWords(scene, ids);
    if (scene.scriptFault) return ScenarioScene::kRunNext;

    LoadEntry entries[kStageSlotCount - 1];
    int stageSlots[kStageSlotCount - 1] = {};
    int count = 0;
    for (int s = 1; s < kStageSlotCount; ++s) {
      if (!NamesCharacterEntry(queue, ids[s])) continue;
      entries[count] = LoadEntry{kCharacterArchive, static_cast<std::uint32_t>(ids[s])};
      stageSlots[count++] = s;
    }
    if (count > 0) {
      std::uint8_t slots[kStageSlotCount - 1] = {};
      if (QueueLoadEntries(queue, std::span<const LoadEntry>(entries, count), slots) == kLoadStateNone) {
        // The ring has no room for all of them: read the ids again next frame.
        scene.pc -= 2 * (kStageSlotCount - 1);
        scene.MarkOperandsPending();
        return opcode;
      }
      for (int i = 0; i < count; ++i) r.characterRequests[stageSlots[i]] = slots[i];
      r.lastCharacterSlot = stageSlots[count - 1];
    }
    for (int s = 0; s < kStageSlotCount; ++s) r.requestedCharacters[s] = ids[s];
    r.characterLoadState = 0;
    scene.MarkOperandsPending();
  }

  // The loader serves its ring in order: the last request done, all are.
  if (r.lastCharacterSlot >= 0) {
    const std::int32_t last = r.characterRequests[r.lastCharacterSlot];
    if (last >= 0 && last < kLoadQueueSize && queue.IsPending(last)) return opcode;
  }

  const std::uint8_t crossfade = scene.ReadU8();
  const std::uint8_t speed = scene.ReadU8();
  if (scene.scriptFault) {
    ForgetCharacterRequests(scene);
    return ScenarioScene::kRunNext;
  }
  scene.MarkOperandsRead();

  if (crossfade == 1) {
    scene.characterCrossfade = 1;
    for (int s = 1; s < kStageSlotCount; ++s) {
      if (r.requestedCharacters[s] != 0) scene.oldSlotCharacters[s] = stageState.slotCharacter[s];
    }
  }
  scene.ShowCharacters(r.characterRequests, r.requestedCharacters);
  r.lastCharacterSlot = -1;
  r.characterLoadState = -1;
  if (scene.characterCrossfade != 1) return ScenarioScene::kRunNext;

  if (speed == 1) {
    scene.waitLength = 45;
  } else if (speed == 2) {
    scene.waitLength = 60;
  }
  for (int s = 1; s < kStageSlotCount; ++s) {
    const std::int32_t old = scene.oldSlotCharacters[s];
    if (old == 0) continue;
    if (NamedBySlot(old)) {
      // Still on stage in a slot (shown again in its own): no partner.
      scene.oldSlotCharacters[s] = 0;
      continue;
    }
    if (Character* leaving = FindCharacter(scene, old)) leaving->StartAlphaFade(scene.waitLength, 1.0f, 0.0f);
    if (Character* coming = FindCharacter(scene, stageState.slotCharacter[s])) {
      coming->StartAlphaFade(scene.waitLength, 0.0f, 1.0f);
    }
  }
  scene.frameCounter = 0;
  return 48;
}

// The cross-fade's end: the slots' previous characters go.
std::int16_t CmdChShowWait(std::uint8_t opcode, ScenarioScene& scene) {
  if (scene.frameCounter < scene.waitLength) return opcode;
  scene.characterCrossfade = 0;
  scene.frameCounter = 0;
  for (std::int32_t& old : scene.oldSlotCharacters) {
    if (old != 0 && !NamedBySlot(old)) DeleteCharacter(scene, old);
    old = 0;
  }
  return ScenarioScene::kRunNext;
}

// chfade: fade the flagged slots' characters in or out; those faded out are
// removed when the fade ends.
std::int16_t CmdChFade(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  std::int32_t flags[kStageSlotCount];
  ReadSlotWords(scene, flags);
  const std::uint8_t direction = scene.ReadU8();
  const std::uint8_t speed = scene.ReadU8();
  if (scene.scriptFault) return ScenarioScene::kRunNext;

  if (speed == 1) {
    scene.waitLength = 30;
  } else if (speed == 2) {
    scene.waitLength = 60;
  }
  const bool in = direction == 1;
  for (int s = 1; s < kStageSlotCount; ++s) {
    if (flags[s] == 0) continue;
    Character* character = FindCharacter(scene, stageState.slotCharacter[s]);
    if (character == nullptr) continue;
    character->StartAlphaFade(scene.waitLength, in ? 0.0f : 1.0f, in ? 1.0f : 0.0f);
    if (!in) {
      scene.fadingOutCharacters[s] = stageState.slotCharacter[s];
      ResumeBlinking(*character);
    }
  }
  scene.frameCounter = 0;
  return 44;
}

std::int16_t CmdChFadeWait(std::uint8_t opcode, ScenarioScene& scene) {
  if (scene.frameCounter < scene.waitLength) return opcode;
  scene.frameCounter = 0;
  for (int s = 1; s < kStageSlotCount; ++s) {
    std::int32_t& id = scene.fadingOutCharacters[s];
    if (id == 0) continue;
    DeleteCharacter(scene, id);
    stageState.slotCharacter[s] = 0;
    id = 0;
  }
  return ScenarioScene::kRunNext;
}

// chtalk: a talk of `length` frames for the slot's character (the preview's
// character in the settings scenes); the text page's next cue wait waits for
// it too.
std::int16_t CmdChTalk(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::int8_t type = scene.ReadI8();
  const std::int8_t slot = scene.ReadI8();
  const std::int16_t length = scene.ReadI16();
  const std::int8_t finalFrame = scene.ReadI8();
  if (scene.scriptFault) return ScenarioScene::kRunNext;

  if (currentScene == SceneConfig || currentScene == SceneConfigFromGame) {
    if (scene.previewCharacter != nullptr) scene.previewCharacter->StartTalk(type, length, finalFrame);
  } else {
    Character* character = FindCharacter(scene, SlotId(slot));
    if (character == nullptr) {
      MessageBoxA(nullptr, kNoMouth, kErrorCaption);
      return ScenarioScene::kRunNext;
    }
    character->StartTalk(type, length, finalFrame);
  }
  talkCue.length = length;
  return ScenarioScene::kRunNext;
}

// cheyes: a flag closes the slot's eyes and holds them; no flag lets them
// blink again.
std::int16_t CmdChEyes(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  std::int32_t flags[kStageSlotCount];
  ReadSlotWords(scene, flags);
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  for (int s = 0; s < kStageSlotCount; ++s) {
    Character* character = FindCharacter(scene, stageState.slotCharacter[s]);
    if (character == nullptr) continue;
    if (flags[s] != 0) {
      character->eyesClosed = 1;
      character->eyeFrame = 0;
    } else {
      ResumeBlinking(*character);
    }
  }
  return ScenarioScene::kRunNext;
}

// chzoom (51, 52): slot 2's character scales (mode 1) or zooms about its
// bottom centre (mode 0).
std::int16_t CmdChZoom(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::int16_t a = scene.ReadI16();
  const std::int16_t b = scene.ReadI16();
  const std::uint8_t mode = scene.ReadU8();
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  Character* character = FindCharacter(scene, SlotId(2));
  if (character == nullptr) return ScenarioScene::kRunNext;
  const auto frames = static_cast<std::uint32_t>(static_cast<std::int32_t>(b));
  if (mode == 1) {
    character->StartScale(static_cast<std::uint32_t>(character->zoomPercent),
                          static_cast<std::uint32_t>(static_cast<std::int32_t>(a)), frames);
  } else if (mode == 0) {
    character->StartZoom(a, frames, character->size[0] * 0.5f, character->size[1]);
  }
  return ScenarioScene::kRunNext;
}

// chscale: character 1 scales about its centre, wherever it stands.
std::int16_t CmdChScale(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  scene.SkipOperands(1);
  const std::int16_t from = scene.ReadI16();
  const std::int16_t to = scene.ReadI16();
  const std::int16_t frames = scene.ReadI16();
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  if (Character* character = FindCharacter(scene, 1)) {
    character->StartScale(static_cast<std::uint32_t>(static_cast<std::int32_t>(from)),
                          static_cast<std::uint32_t>(static_cast<std::int32_t>(to)),
                          static_cast<std::uint32_t>(static_cast<std::int32_t>(frames)));
  }
  return ScenarioScene::kRunNext;
}

// chmove (90, and 91 standing in the bytecode): the slot's character slides
// from (dx, dy) off its present place back to its home.
std::int16_t CmdChMove(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::int8_t slot = scene.ReadI8();
  const std::int16_t dx = scene.ReadI16();
  const std::int16_t dy = scene.ReadI16();
  const std::uint16_t frames = scene.ReadU16();
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  const std::int32_t id = SlotId(slot);
  Character* character = FindCharacter(scene, id);
  if (character == nullptr) {
    MessageBoxA(nullptr, kNoCharacterToMove, kErrorCaption);
    return ScenarioScene::kRunNext;
  }
  const StagePoint home = CharacterHomePosition(id, slot, stageState.layoutPattern);
  const auto from = [](float at, std::int16_t by) {
    return static_cast<float>(static_cast<std::int32_t>(at + static_cast<float>(by)));
  };
  character->StartMove(frames, from(character->position[0], dx), from(character->position[1], dy), home.x, home.y);
  return ScenarioScene::kRunNext;
}

std::int16_t CmdChMoveSecond(std::uint8_t opcode, ScenarioScene& scene) { return CmdChMove(opcode, scene); }

// chrotate: the operand byte is the id + 1.
std::int16_t CmdChRotate(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::uint8_t idByte = scene.ReadU8();
  const std::int16_t from = scene.ReadI16();
  const std::int16_t to = scene.ReadI16();
  const std::int16_t frames = scene.ReadI16();
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  const auto id = static_cast<std::int8_t>(static_cast<std::uint8_t>(idByte - 1));
  if (Character* character = FindCharacter(scene, id)) {
    character->StartRotate(from, to, static_cast<std::uint32_t>(static_cast<std::int32_t>(frames)));
  }
  return ScenarioScene::kRunNext;
}

// chclear: the flagged slots' characters go at once.
std::int16_t CmdChClear(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  std::int32_t flags[kStageSlotCount];
  ReadSlotWords(scene, flags);
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  for (int s = 1; s < kStageSlotCount; ++s) {
    if (flags[s] == 0) continue;
    DeleteCharacter(scene, stageState.slotCharacter[s]);
    stageState.slotCharacter[s] = 0;
  }
  return ScenarioScene::kRunNext;
}
