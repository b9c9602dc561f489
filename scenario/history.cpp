// The history view (backlog): opened by the click wait's side buttons, it
// shows 16 logged text pieces in the message window laid out tall, scrolls
// one line per frame by the strip, the arrow keys or the wheel, and closes
// back to the saved window layout.
#include "core/keyboard_input.h"
#include "core/mouse_input.h"
#include "core/scene_state.h"
#include "platform/dinput8.h"
#include "scenario/scenario_scene.h"
#include "scenario/stage_state.h"
#include "sound/sound_sets.h"
#include "sound/vorbis_driver.h"
#include "text/font_table.h"
#include "text/message_window.h"
#include "text/text_caption.h"

namespace {

constexpr std::int16_t kBack = 0;
constexpr std::int16_t kClose = 1;
constexpr std::int16_t kForward = 2;

bool Down(std::int32_t state) { return state == ButtonPressed || state == ButtonHeld; }

}  // namespace

HRESULT ScenarioScene::ScrollHistory() {
  if (historyOpen == 0) return E_FAIL;

  // While the right-click menu is open the view takes no input.
  if (!GameInputOpen()) return S_OK;

  ButtonStrip* strip = messageWindow->buttonStrip;
  std::int16_t action = ButtonStrip::kNoButton;
  if (strip != nullptr) {
    const std::int16_t fired = strip->HandleInput();
    if (fired >= kBack && fired <= kForward) action = fired;
  }
  const KeyboardInput& keyboard = GetKeyboardInput();
  if (Down(keyboard.state[DIK_UP])) {
    action = kBack;
  } else if (Down(keyboard.state[DIK_DOWN])) {
    action = kForward;
  }
  const std::int32_t wheel = GetMouseInput().wheel;
  if (wheel > 0) action = kBack;
  if (wheel < 0) action = kForward;
  if (strip != nullptr && (wheel != 0 || action >= kBack)) strip->SetPressedCell(action);

  switch (action) {
    case kBack:
      if (textLogCount + historyScroll - 1 > kHistoryLines) --historyScroll;
      return S_OK;
    case kForward:
      if (historyScroll < 0) ++historyScroll;
      return S_OK;
    case kClose: {
      const WindowRect rect = SavedWindowRect(*messageWindow, stageState.windowLines, stageState.windowMode);
      messageWindow->SetRect(rect.x, rect.y, rect.width, rect.height, 1);
      historyOpen = 0;
      GameSound& sound = GetGameSound();
      if (sound.bgmDrivers != nullptr) {
        for (int i = 0; i < 2; ++i) {
          if (sound.bgmDrivers[i].State() != DriverClosed) sound.bgmDrivers[i].Play();
        }
      }
      return E_FAIL;
    }
    default:
      return S_OK;
  }
}

HRESULT ScenarioScene::RefreshHistory() {
  if (historyOpen == 0) return E_FAIL;
  if (historyCaptions == nullptr) return S_OK;
  if (textLogCount >= 1) {
    // With more than 16 entries the view ends at the entry before the newest.
    const std::int32_t count = textLogCount;
    const std::int32_t first = count + historyScroll - 1 > kHistoryLines ? count + historyScroll - 17 : 0;
    if (first != historyFirstShown || count != historyLoggedShown) {
      for (int i = 0; i < kHistoryLines; ++i) {
        const std::int32_t index = first + i;
        if (index < 0 || index >= count || textLog[index] == nullptr) break;
        SelectFont(0);
        historyCaptions[i].LayOutText(textLog[index], scriptEnd, 32, 73 + 32 * i);
      }
      historyFirstShown = first;
      historyLoggedShown = count;
    }
  }
  for (int i = 0; i < kHistoryLines; ++i) historyCaptions[i].Update();
  return S_OK;
}
