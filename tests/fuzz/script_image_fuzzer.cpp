// libFuzzer target: a script image as the boot step binds it, then a
// bounded run of the scenario scene on the headless backend. Bytes 8..15 of
// the header, which the engine never reads, steer the run: byte 8 picks the
// chapter (1..7), bytes 12..15 the saved offset of a restore that follows.
#include <cstddef>
#include <cstdint>

#include "core/application_object.h"
#include "core/graphics_device.h"
#include "core/load_queue.h"
#include "core/scene_manager.h"
#include "platform/direct3d9.h"
#include "platform/headless/headless_backend.h"
#include "scenario/chapter_flow.h"
#include "scenario/scenario_scene.h"
#include "scenario/stage_state.h"
#include "sound/sound_sets.h"
#include "text/auto_mode_icon.h"
#include "text/font_table.h"
#include "text/message_window.h"
#include "text/text_caption.h"
#include "text/text_encoding.h"

namespace {

constexpr int kGameFrames = 90;
constexpr int kRestoreCalls = 8;
constexpr int kResumedFrames = 30;

// One application and one scene for the whole run, as in the game: the scene
// is bound to each input anew and every chapter start resets its stage.
ScenarioScene& Setup() {
  static ScenarioScene* scene = nullptr;
  if (scene != nullptr) return *scene;
  new HeadlessBackend;
  CreateApplication(nullptr);
  static std::uint8_t glyphs[kFontSetGlyphs * kGlyphBytes] = {};
  for (int n = 0; n < FontTable::kFontCount; ++n) fontTable.SetFontSet(n, glyphs, sizeof glyphs);
  scene = new ScenarioScene;
  scene->messageWindow->Init(nullptr, 792, 116, 14.0f, 472.0f);
  scene->autoModeIcon->Init(nullptr);
  return *scene;
}

std::uint32_t HeaderU32(const std::uint8_t* data, std::size_t size, std::size_t at) {
  if (size < at + 4) return 0;
  return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 | std::uint32_t{data[at + 2]} << 16 |
         std::uint32_t{data[at + 3]} << 24;
}

void DrawOnce(ScenarioScene& scene) {
  IDirect3DDevice9* device = GetGraphicsDevice().device;
  device->BeginScene();
  scene.Draw();
  device->EndScene();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScenarioScene* scene = &Setup();
  ResetScenarioGlobals();
  GetLoadQueue().running.store(1);
  // The machine's counters that no chapter start sets.
  scene->waitLength = 0;
  scene->frameCounter = 0;
  scene->windowState = 0;
  if (size <= 0xFFFFFFFFu && scene->BindScriptImage(data, static_cast<std::uint32_t>(size))) {
    chapterIndex = 1 + (size > 8 ? data[8] : 0) % kChapterCount;
    currentScene = SceneGame;
    sceneFadeCounter = -1;
    scene->StartChapter();
    // A chapter that ends at once restarts every other frame; two restarts
    // show all there is to see of it (a start builds new history lines).
    int starts = 0;
    const TextCaption* lines = scene->historyCaptions;
    for (int frame = 0; frame < kGameFrames && currentScene == SceneGame && starts <= 2; ++frame) {
      scene->Update();
      if (scene->historyCaptions != lines) ++starts;
      lines = scene->historyCaptions;
    }
    DrawOnce(*scene);

    // A restore of the same chapter at the offset the header names.
    stageState = StageState{};
    stageState.scriptOffset = HeaderU32(data, size, 12);
    if (stageState.scriptOffset != 0) {
      currentScene = SceneEnterGame;
      for (int call = 0; call < kRestoreCalls && scene->StartChapter() != S_OK; ++call) {
      }
      currentScene = SceneGame;
      for (int frame = 0; frame < kResumedFrames && currentScene == SceneGame; ++frame) scene->Update();
    }
  }
  scene->Reset();
  GetGameSound().StopAll();
  return 0;
}
