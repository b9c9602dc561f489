// The chapter flow: the chapter end's fade and the start of the next
// chapter, the message window's defaults, and a new game.
#include "core/scene_state.h"
#include "drawables/mask.h"
#include "scenario/chapter_flow.h"
#include "scenario/scenario_scene.h"
#include "scenario/stage_state.h"
#include "sound/sound_sets.h"
#include "text/message_text.h"
#include "text/message_window.h"
#include "text/text_page.h"

namespace {
bool InSettingsScene() { return currentScene == SceneConfig || currentScene == SceneConfigFromGame; }
}  // namespace

// Advances the chapter end by at most one state per call. State 3 starts the fade to black, state
// 4 waits it out and resets the message window, state 5 holds, and state 6 starts the next chapter
// or goes to the title.
HRESULT ScenarioScene::StepChapterEnd() {
  switch (scenarioState) {
    case 3: {
      // Matches the length given to the colour fade below, so state 4 holds until the screen is
      // black.
      waitLength = 120;
      frameCounter = 0;
      const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      colourMask->StartColourFade(clear, black, 800.0f, 600.0f, 0.0f, 0.0f, 120);
      GetGameSound().FadeBgm(0, 1500, 1);
      // Raised once, as state 3 is left at once. Ending chapter 7 gives 8, which state 6
      // recognises as past the last chapter.
      ++chapterIndex;
      scenarioState = 4;
      return S_OK;
    }
    case 4:
      // frameCounter advances only in the update's stage block.
      if (frameCounter < waitLength) return S_OK;
      frameCounter = 0;
      scenarioState = 5;
      messageText->ResetPieces();
      RestoreMessageWindow(messageText, messageWindow);
      ResetMessageWindow();
      return S_OK;
    case 5:
      return S_OK;
    case 6:
      scenarioState = 0;
      // Offset 0 makes StartChapter begin at the chapter's entry instead of replaying to a saved
      // command.
      stageState.scriptOffset = 0;
      // Only a cfgsave still outstanding is undone.
      if (settingsSaved == 1) RestoreSettings();
      if (chapterIndex > kChapterCount) {
        // After the last chapter: the title, never the preview script.
        currentScene = SceneEnterTitle;
      } else {
        StartChapter();
      }
      return S_OK;
    default:
      return E_FAIL;
  }
}

void ScenarioScene::RestoreMessageWindow(MessageText* text, MessageWindow* window) {
  if (text == nullptr || window == nullptr) return;
  window->indicatorShown = 0;
  text->Clear();
  // The old top and height are recorded before SetRect is given the defaults.
  window->previousTop = window->position[1];
  window->previousHeight = window->size[1];
  window->SetRect(window->defaultX, window->defaultY, static_cast<std::int32_t>(window->defaultWidth),
                  static_cast<std::int32_t>(window->defaultHeight), 0);
  // The text starts 18 pixels right of and 16 below the window's corner, the same inset
  // RebuildStage uses.
  text->page->originX = window->defaultX + 18.0f;
  text->page->originY = window->defaultY + 16.0f;
  windowState = 0;
}

std::int32_t ScenarioScene::ResetMessageWindow() {
  if (InSettingsScene()) {
    RestoreMessageWindow(previewMessageText, previewWindow);
    return 0;
  }
  RestoreMessageWindow(messageText, messageWindow);
  // With 3 lines and mode 0, SavedWindowRect yields the default rectangle, so a later rebuild
  // agrees with the window restored here.
  stageState.windowLines = 3;
  stageState.windowMode = 0;
  return 0;
}

void ResetGameState() {
  scenarioState = 0;
  chapterIndex = 1;
  StageState& s = stageState;
  s.scriptOffset = 0;
  for (std::int32_t& id : s.slotCharacter) id = 0;
  s.background = 0;
  s.layoutPattern = 0;
  // -1 stands for no screen fade; RebuildStage would hand any other value, 0 included, to
  // FadeScreen.
  s.screenFade = -1;
  s.windowLines = 3;
  s.windowMode = 0;
  s.backgroundEffect = 0;
  s.music = 0;
  s.musicVolume = 0;
  s.picture = 0;
  s.pictureX = 0;
  s.pictureY = 0;
  // 100 is the unzoomed scale, at which RebuildStage starts no zoom.
  s.backgroundZoom = 100;
  s.backgroundX = 0;
  s.backgroundY = 0;
}
