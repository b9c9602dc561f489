// Text and message-window commands and the click wait.
//
// A message stands inline after the `text` opcode and is read in pieces, one
// line each: the message text records where each piece starts (the page lays
// them out from the script image itself) and the text log keeps the same
// starts for the history view. In the settings scenes the commands act on
// the sample-text preview's window and text instead of the game's.
#include <limits>

#include "core/button_state.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_state.h"
#include "drawables/character.h"
#include "scenario/chapter_flow.h"
#include "scenario/commands.h"
#include "scenario/stage_state.h"
#include "sound/sound_sets.h"
#include "sound/vorbis_driver.h"
#include "text/auto_mode_icon.h"
#include "text/font_table.h"
#include "text/message_text.h"
#include "text/message_window.h"
#include "text/text_page.h"
#include "text/text_reader.h"

namespace {

constexpr std::int16_t kTextWait = 7;
constexpr std::int16_t kEndWait = 5;
constexpr std::uint8_t kContinues = 0x15;  // in a piece: the message goes on after its terminator
// The history view: the window grows upward by this much.
constexpr std::int32_t kHistoryLift = 416;
// The chapter-end roll starts at this baseline.
constexpr float kRollStartY = 580.0f;

// The piece scanner's reading: no ruby, cue or font controls, 0xFD..0xFF end
// the message like 0x00, and a line end counts only after a character.
constexpr TextGrammar kPieceGrammar{false, true, false};

bool InSettingsScene() { return currentScene == SceneConfig || currentScene == SceneConfigFromGame; }

// A coordinate truncated to an integer, saturated (no float-to-int overflow).
std::int32_t Truncate(float value) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (!(value > -kLimit)) return value != value ? 0 : std::numeric_limits<std::int32_t>::min();
  if (value > kLimit) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

bool Open(const VorbisDriver& driver) { return driver.State() != DriverClosed; }

void PauseMusic(GameSound& sound) {
  if (sound.bgmDrivers == nullptr) return;
  for (int i = 0; i < 2; ++i) {
    if (Open(sound.bgmDrivers[i])) sound.bgmDrivers[i].Pause();
  }
}

// The auto-mode pause holds music and clips alike.
void PauseAllStreams(GameSound& sound, bool pause) {
  auto apply = [pause](VorbisDriver& driver) {
    if (!Open(driver)) return;
    if (pause) {
      driver.Pause();
    } else {
      driver.Play();
    }
  };
  if (sound.bgmDrivers != nullptr) {
    for (int i = 0; i < 2; ++i) apply(sound.bgmDrivers[i]);
  }
  if (sound.seDrivers != nullptr) {
    for (int i = 0; i < GameSound::kSeCount; ++i) apply(sound.seDrivers[i]);
  }
}

// The talk's next step shows its final mouth frame.
void EndMouthCycle(Character& character) {
  character.talkTimer = 1;
  character.talkLength = 1;
}

// A click during the reveal: the page shows at once, without its waits,
// the clips stop and every mouth on stage closes on its final frame.
void CompletePage(ScenarioScene& scene, MessageText& text, MessageWindow& window) {
  GetGameSound().StopAllSe();
  text.page->ClearCueWaits();
  text.ClearTimedWaits();
  if (window.indicator != nullptr) window.indicator->Reset();
  window.indicatorShown = 1;
  for (int slot = 1; slot <= 6; ++slot) {
    const std::int32_t id = stageState.slotCharacter[slot];
    if (id <= 0 || id >= ScenarioScene::kCharacterCount || scene.characters[id] == nullptr) continue;
    EndMouthCycle(*scene.characters[id]);
  }
}

// Once the page is read, the sign that waits for the click starts over.
void ShowClickSign(const ScenarioScene& scene, const TextPage& page, MessageWindow& window) {
  if (scene.historyOpen != 0 || page.pageDone != 1 || window.indicatorShown != 0) return;
  if (window.indicator != nullptr) window.indicator->Reset();
  window.indicatorShown = 1;
}

// The wait goes on while the page still holds text or a line wait runs; an
// advance has cleared both.
std::int16_t WaitResult(const TextPage& page) {
  return page.textEnded == 0 && page.waitState == TextPage::kNoWait ? ScenarioScene::kRunNext : kTextWait;
}

// Reads a whole message at pc, recording each piece's start in `text`
// (when given) and in the text log (when `log`). At most a page's worth of
// pieces is recorded; the rest is still read, so that pc ends after the
// message. A message cut off by the image end faults the script.
void CollectMessage(ScenarioScene& scene, MessageText* text, bool log) {
  std::uint32_t recorded = 0;
  auto record = [&] {
    if (recorded >= MessageText::kMaxPieces) return;
    ++recorded;
    if (text != nullptr) text->AddPiece(scene.pc, scene.scriptEnd);
    if (log && scene.textLogCount < ScenarioScene::kTextLogSize) scene.textLog[scene.textLogCount++] = scene.pc;
  };
  record();
  for (;;) {
    const std::int32_t result = scene.ScanTextPiece();
    if (scene.scriptFault || result == 0) return;
    if (result >= 2) record();
  }
}

}  // namespace

// Leaves pc at the start of the next piece after a line end (after the 0x11,
// or after the wait's three digits), or after the message's terminator.
std::int32_t ScenarioScene::ScanTextPiece() {
  if (pc == nullptr) return 0;
  TextReader reader(pc, scriptEnd, kPieceGrammar);
  std::int32_t result = 0;
  for (;;) {
    const std::uint8_t* at = reader.Position();
    const TextItem item = reader.Next();
    switch (item.kind) {
      case TextItemKind::Character:
        if (*at == kContinues) result = 1;
        break;
      case TextItemKind::LineEnd:
        pc = reader.Position();
        return item.wait == TextWait::None ? 2 : 3;
      default:
        // The terminator, or the image end (a message without one).
        if (reader.Position() >= scriptEnd) {
          pc = scriptEnd;
          FaultScript();
          return 0;
        }
        pc = reader.Position() + 1;
        return result;
    }
  }
}

// Lays the game window out at its bottom place, 766 wide, with the given
// fade type; ends the frame.
std::int16_t CmdMsgwin(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::uint16_t type = scene.ReadU16();
  scene.SkipOperands(8);
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  MessageWindow& window = *scene.messageWindow;
  window.SetRect(14.0f, 472.0f, 766, 116, type);
  TextPage& page = *scene.messageText->page;
  page.originX = window.defaultX + 18.0f;
  page.originY = window.defaultY + 16.0f;
  return ScenarioScene::kEndFrame;
}

// 4 continues as 5 on the next frame (its two pad bytes are never read, so
// a save meanwhile resumes at the command). In the preview it first fades
// the window out and clears the sample text.
std::int16_t CmdEnd(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  scene.MarkOperandsPending();
  if (InSettingsScene() && scene.previewWindow != nullptr && scene.previewMessageText != nullptr) {
    // The reset lays the window out hidden; the fade-out's layout comes
    // after it, so that the fade is seen.
    scene.ResetMessageWindow();
    scene.previewWindow->ResetAndFadeOut();
    scene.previewMessageText->ResetPieces();
  }
  return kEndWait;
}

// The game asks for the next chapter; the preview waits for its window to
// fade out, then fades its character out and tells the settings screen.
std::int16_t CmdEndWait(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (!InSettingsScene()) {
    scenarioState = 6;
    return ScenarioScene::kEndFrame;
  }
  if (scene.previewWindow != nullptr && scene.previewWindow->fadedOut == 0) return kEndWait;
  previewPopupState = 4;
  if (scene.previewCharacter != nullptr) scene.previewCharacter->StartAlphaFade(60, 1.0f, 0.0f);
  return ScenarioScene::kEndFrame;
}

std::int16_t CmdText(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (currentScene == SceneEnterGame) {
    // The replay of a restore: only the history learns the message.
    CollectMessage(scene, nullptr, true);
    return ScenarioScene::kRunNext;
  }
  SelectFont(0);
  if (InSettingsScene()) {
    if (scene.previewWindow == nullptr || scene.previewMessageText == nullptr) {
      CollectMessage(scene, nullptr, false);
      return ScenarioScene::kRunNext;
    }
    scene.previewWindow->visible = 1;
    scene.previewMessageText->ResetPieces();
    CollectMessage(scene, scene.previewMessageText, false);
    return kTextWait;
  }
  MessageWindow& window = *scene.messageWindow;
  // Back from the history view's height with the window hidden: it fades in.
  if (Truncate(window.previousTop) == 56 && window.fadeType == 0) window.FadeIn();
  window.visible = 1;
  scene.messageText->ResetPieces();
  CollectMessage(scene, scene.messageText, true);
  return kTextWait;
}

std::int16_t CmdTextWait(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  SelectFont(0);
  if (InSettingsScene()) return scene.WaitPreviewMessage();
  // The text that `chapend 1` prepared rolls now.
  if (scenarioState == 1) scenarioState = 2;
  return scene.WaitMessage();
}

// The game window for L lines: growing upward from its bottom edge (mode 0)
// or with its top at y = mode. It appears at once where it keeps its place
// and fades in where it moves.
std::int16_t CmdMsgSize(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::uint16_t lines = scene.ReadU16();
  const std::uint16_t mode = scene.ReadU16();
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  stageState.windowLines = lines;
  stageState.windowMode = mode;

  MessageWindow& window = *scene.messageWindow;
  const WindowRect rect = SavedWindowRect(window, lines, mode);
  const std::int32_t y = Truncate(rect.y);
  const std::int32_t previousTop = Truncate(window.previousTop);
  const std::int32_t previousHeight = Truncate(window.previousHeight);
  std::int32_t type = 1;
  if (mode != 0) {
    type = previousTop == mode ? 2 : 1;
  } else if (previousTop == 56) {
    type = y == 56 ? 2 : 1;
  } else if (y != 56) {
    const std::int64_t previousBottom = std::int64_t{previousTop} + previousHeight;
    type = previousBottom == Truncate(rect.y + static_cast<float>(rect.height)) ? 2 : 1;
  }
  window.SetRect(rect.x, rect.y, rect.width, rect.height, type);
  TextPage& page = *scene.messageText->page;
  page.originX = rect.x + 18.0f;
  page.originY = rect.y + 16.0f;
  return ScenarioScene::kRunNext;
}

// 1: the next message rolls up from the bottom and ends the chapter when it
// has left the screen; 2: the chapter ends now.
std::int16_t CmdChapEnd(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::uint8_t mode = scene.ReadU8();
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  if (mode == 1) {
    TextPage& page = *scene.messageText->page;
    page.originX = scene.messageWindow->defaultX + 18.0f;
    page.originY = kRollStartY;
    page.rollStepX = 0.0f;
    page.rollStepY = -1.0f;
    scenarioState = 1;
  } else if (mode == 2) {
    scenarioState = 3;
  }
  return ScenarioScene::kRunNext;
}

// Never returned by a handler; standing in the bytecode it is `chapend`.
std::int16_t CmdChapEndSecond(std::uint8_t opcode, ScenarioScene& scene) { return CmdChapEnd(opcode, scene); }

// The frame is hidden (the text still shows) until the next advance.
std::int16_t CmdMsgHide(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  scene.SkipOperands(1);
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  scene.windowState = 1;
  return ScenarioScene::kRunNext;
}

std::int16_t ScenarioScene::WaitMessage() {
  if (scenarioState == 2) return kEndFrame;  // the roll runs; the chapter end takes over
  TextPage& page = *messageText->page;
  MessageWindow& window = *messageWindow;
  if (scenarioState != 0 && scenarioState != 5) return WaitResult(page);

  if (textOptionA == 1) {
    // Auto mode. While a cfgsave holds the settings the bar is left alone
    // and the pause cannot be switched.
    if (settingsSaved == 0 && autoModeIcon != nullptr && GameInputOpen() &&
        autoModeIcon->Update(autoPause, actCaption) == 0) {
      PauseAllStreams(GetGameSound(), autoPause == 0);
      autoPause = autoPause == 0 ? 1 : 0;
    }
    if (autoPause == 0 && page.pageDone == 1) {
      ResetMessageWindow();
      if (autoModeIcon != nullptr) autoModeIcon->Hide(actCaption);
    }
    ShowClickSign(*this, page, window);
    return WaitResult(page);
  }

  // Click mode: the side buttons answer once the page is read. While the
  // right-click menu is open the game takes no input at all.
  const bool input = GameInputOpen();
  std::int16_t button = ButtonStrip::kNoButton;
  if (input && page.pageDone == 1 && window.buttonStrip != nullptr) button = window.buttonStrip->HandleInput();
  if (button == ButtonStrip::kNoButton) {
    if (historyOpen != 0) return WaitResult(page);
    if (input && GetMouseInput().leftButton == ButtonPressed) {
      if (page.pageDone != 1) {
        CompletePage(*this, *messageText, window);
      } else {
        ResetMessageWindow();
      }
      ShowClickSign(*this, page, window);
      return WaitResult(page);
    }
  }
  if (historyOpen != 0) return WaitResult(page);
  if (page.pageDone == 1 && (button == 0 || button == 1)) {
    // The history view: the window stretched upward over the stage, the
    // music paused while it is open.
    window.buttonStrip->SetPressedCell(button);
    window.SetRect(window.defaultX, window.defaultY - static_cast<float>(kHistoryLift),
                   static_cast<std::int32_t>(window.defaultWidth),
                   static_cast<std::int32_t>(window.defaultHeight) + kHistoryLift, 1);
    PauseMusic(GetGameSound());
    window.indicatorShown = 0;
    historyScroll = 0;
    historyOpen = 1;
  }
  ShowClickSign(*this, page, window);
  return WaitResult(page);
}

// The preview's wait: no pause, no side buttons, no chapter flow. A click
// that completes the page also closes the speaking preview character's
// mouth.
std::int16_t ScenarioScene::WaitPreviewMessage() {
  if (previewMessageText == nullptr || previewWindow == nullptr) return kRunNext;
  TextPage& page = *previewMessageText->page;
  if (textOptionA == 1) {
    if (page.pageDone == 1) ResetMessageWindow();
  } else if (GetMouseInput().leftButton == ButtonPressed) {
    if (page.pageDone != 1) {
      CompletePage(*this, *previewMessageText, *previewWindow);
      if (previewCharacter != nullptr) EndMouthCycle(*previewCharacter);
    } else {
      ResetMessageWindow();
    }
  }
  ShowClickSign(*this, page, *previewWindow);
  return WaitResult(page);
}
