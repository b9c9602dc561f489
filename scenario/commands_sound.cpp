// Sound commands: clips (`se`) and music (`bgm`, `bgmstop`).
//
// Clips always go to the game's sound set. Music goes to the menu set while
// the settings screen runs (its sample-text preview runs the script there),
// with the music level applied by the command, and to the game set in every
// other scene, which applies the level itself. Each set copies the bytes it
// plays, so the loaded entry is released as soon as the sound has started.
//
// Only the game's music is stage state: the preview's music commands leave
// `music` and `musicVolume` to the game that may lie under the settings
// screen, so that a save taken after it records the game's own track.
#include "core/load_batch.h"
#include "core/load_queue.h"
#include "core/save_data.h"
#include "core/scene_state.h"
#include "scenario/commands.h"
#include "scenario/stage_state.h"
#include "sound/sound_sets.h"
#include "text/message_text.h"
#include "text/text_page.h"

namespace {

constexpr int kMusicArchive = 5;
constexpr int kClipArchive = 6;
// The clip operand: the entry in its low 16 bits; a clip plays only with the
// play bit set.
constexpr std::uint32_t kClipEntryMask = 0xFFFFu;
constexpr std::uint32_t kClipPlayBit = 0x10000000u;
constexpr std::uint32_t kClipOperandBytes = 4;
// Clips below this entry are voices: with text option C off they hide the
// message window and its text.
constexpr std::uint32_t kFirstEffectClip = 100;
// `bgm`: the entry, then volume, fade time and mode, read after the load.
constexpr std::uint32_t kMusicOperandBytes = 7;
constexpr std::uint32_t kMusicAfterLoadBytes = 5;
constexpr std::uint32_t kMusicStopOperandBytes = 5;

// Whether entry names an entry of the archive; 0 is the stub that stands for
// "none" in every content archive.
bool NamesEntry(int archive, std::uint32_t entry) {
  return entry > 0 && entry < GetLoadQueue().tables.entryCounts[archive - 1];
}

// The settings screen runs the preview script on the menu set's music.
bool InSettingsScene() { return currentScene == SceneConfig || currentScene == SceneConfigFromGame; }

// The ring had no room for the request: the command runs again from its
// opcode next frame, so nothing it has read is read twice.
std::int16_t RunAgainNextFrame(ScenarioScene& scene) {
  scene.pc = scene.scriptBase + scene.commandStart;
  return ScenarioScene::kEndFrame;
}

// The command is cut by the image end: nothing is read or played.
std::int16_t CutCommand(ScenarioScene& scene) {
  scene.FaultScript();
  return ScenarioScene::kRunNext;
}

// Starts the loaded track on the set of the running scene: mode 0 plays it,
// mode 1 cross-fades from the current track when that one still has a
// decoding thread (else plays it), any other mode plays nothing.
template <typename Set>
void StartMusic(Set& set, std::int32_t id, const LoadRequest& request, std::int32_t volume, std::int32_t ms,
                std::uint8_t mode) {
  if (mode > 1) return;
  if (mode == 1 && set.bgmDrivers[set.currentBgm].HasDecodeThread()) {
    set.CrossfadeBgm(id, request.data, request.size, volume, ms);
  } else {
    set.PlayBgm(id, request.data, request.size, volume, ms);
  }
}

}  // namespace

std::int16_t CmdSe(std::uint8_t opcode, ScenarioScene& scene) {
  StageCommandRequests& r = scene.stageRequests;
  if (r.clipRequest == -1) {
    if (scene.BytesLeft() < kClipOperandBytes) return CutCommand(scene);
    if (textOptionB == 0) {
      // Clips switched off: nothing is loaded and the window stays shown.
      scene.SkipOperands(kClipOperandBytes);
      scene.windowState = 3;
      return ScenarioScene::kRunNext;
    }
    r.clipOperand = scene.ReadU32();
    if (!NamesEntry(kClipArchive, r.clipOperand & kClipEntryMask)) return ScenarioScene::kRunNext;
  }

  const std::uint32_t operand = r.clipOperand;
  const std::uint32_t entry = operand & kClipEntryMask;
  const HRESULT taken = StepLoadEntry(
      GetLoadQueue(), r.clipRequest, LoadEntry{kClipArchive, entry},
      [&](LoadRequest& request) {
        // Without the play bit the clip is only released.
        if ((operand & kClipPlayBit) == 0) return;
        if (scene.messageText != nullptr && scene.messageText->page != nullptr) {
          scene.messageText->page->cueWaitCounter = 0;
        }
        if (textOptionC == 0 && entry < kFirstEffectClip) scene.windowState = 2;
        // Clips may have been switched off while this one loaded.
        if (textOptionB == 1) GetGameSound().PlaySe(request.data, request.size);
      },
      LoadHandOver::KeepTextures);
  if (taken == S_OK) {
    r.clipOperand = 0;
    return ScenarioScene::kRunNext;
  }
  if (r.clipRequest == -1) return RunAgainNextFrame(scene);
  return static_cast<std::int16_t>(opcode);
}

std::int16_t CmdBgm(std::uint8_t opcode, ScenarioScene& scene) {
  StageCommandRequests& r = scene.stageRequests;
  if (r.musicRequest == -1) {
    if (scene.BytesLeft() < kMusicOperandBytes) return CutCommand(scene);
    r.musicEntry = scene.ReadI16();
    if (!InSettingsScene()) stageState.music = r.musicEntry;
    if (!NamesEntry(kMusicArchive, static_cast<std::uint32_t>(r.musicEntry))) {
      // Nothing to play; the volume is still the last music command's.
      const std::int16_t volume = scene.ReadI16();
      scene.SkipOperands(kMusicAfterLoadBytes - 2);
      if (!InSettingsScene()) stageState.musicVolume = volume;
      return ScenarioScene::kRunNext;
    }
  }

  const std::int32_t entry = r.musicEntry;
  const HRESULT taken = StepLoadEntry(
      GetLoadQueue(), r.musicRequest, LoadEntry{kMusicArchive, static_cast<std::uint32_t>(entry)},
      [&](LoadRequest& request) {
        const std::int16_t volume = scene.ReadI16();
        const std::int16_t ms = scene.ReadI16();
        const std::uint8_t mode = scene.ReadU8();
        if (InSettingsScene()) {
          StartMusic(GetMenuSound(), entry, request, (volume / 10) * bgmLevel, ms, mode);
        } else {
          stageState.musicVolume = volume;
          StartMusic(GetGameSound(), entry, request, volume, ms, mode);
        }
      },
      LoadHandOver::KeepTextures);
  if (taken == S_OK) return ScenarioScene::kRunNext;
  if (r.musicRequest == -1) return RunAgainNextFrame(scene);
  // The volume, fade time and mode are still unread: a save taken meanwhile
  // resumes at the command's start.
  scene.MarkOperandsPending();
  return static_cast<std::int16_t>(opcode);
}

std::int16_t CmdBgmStop(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.BytesLeft() < kMusicStopOperandBytes) return CutCommand(scene);
  const std::uint16_t volume = scene.ReadU16();
  const std::uint16_t ms = scene.ReadU16();
  const std::int32_t fadeOut = scene.ReadU8() == 0 ? 1 : 0;
  if (InSettingsScene()) {
    GetMenuSound().FadeBgm(volume, ms, fadeOut);
  } else {
    stageState.musicVolume = volume;
    GetGameSound().FadeBgm(volume, ms, fadeOut);
  }
  return ScenarioScene::kRunNext;
}
