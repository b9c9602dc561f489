// The right-click system menu of the game: return to the title (after a
// confirm dialog), full screen or windowed, the settings screen, saving, close,
// and the seven-step text-speed slider that sets textWaitLevel. Owned and
// driven by the mouse cursor (screens/mouse_cursor.h) through cursorMode: it
// takes input in mode 1 in the game scenes and is shown in modes 1, 3 and 4.
//
// The object is the 262x204 panel at (528, 264); every quad draws from the
// menu atlas (DATA1 entry 1, 512x512, UV = pixels / 512). Buttons: 0 return to
// title, 1 display-mode label, 2 full screen, 3 windowed, 4 settings, 5 save,
// 6 text-speed label, 7 close, 8 slider row; 1, 6 and 8 are labels and are
// never pressed. Slider tick k (x = panel x + 70 + 16k) sets textWaitLevel to
// 6, 2, 1, 0, -1, -2, -3, the slowest at the left.
#pragma once

#include <cstdint>

#include "drawables/square2d.h"
#include "platform/platform_types.h"

class TextureHolder;

class RightOption final : public Square2D {
 public:
  static constexpr int kButtonCount = 9;
  static constexpr int kTickCount = 7;
  static constexpr std::int16_t kFirstTickId = 9;     // hover ids of the ticks: 9..15
  static constexpr std::int16_t kFirstAnswerId = 16;  // hover ids of yes and no: 16, 17
  static constexpr std::int32_t kTickLevels[kTickCount] = {6, 2, 1, 0, -1, -2, -3};

  // Every quad laid out, an empty atlas holder, nothing pressed or pending.
  RightOption();
  // Frees every quad and releases the atlas.
  ~RightOption();
  RightOption(const RightOption&) = delete;
  RightOption& operator=(const RightOption&) = delete;

  // One frame of input (mode 1 in the game scenes): a right press closes the
  // menu (mode 4), else the dialog or the slider and the buttons.
  void HandleInput();
  void HandleButtons();
  void HandleSlider();
  void HandleConfirm();
  // The indicators, the quads and the requested menu sound (modes 1, 3, 4).
  void Update();
  // The panel, the buttons, the knob, the dialog when open and the press
  // indicators, with alpha blending already on. 0.
  HRESULT Draw() override;
  // The state of a fresh menu: the dialog closed, nothing pressed or
  // hovered, both indicators hidden.
  void Reset();

  Square2D* buttons = nullptr;         // [kButtonCount]
  Square2D* confirmFrame = nullptr;    // [2] the dialog frame's top and bottom pieces
  Square2D* confirmButtons = nullptr;  // [2] 0 yes, 1 no
  Square2D* pressIndicator = nullptr;       // at a pressed button (button 1's for 2 and 3, 6's for the slider)
  Square2D* popupPressIndicator = nullptr;  // at a pressed answer
  TextureHolder* atlas = nullptr;
  Square2D* confirmQuestion = nullptr;
  Square2D* knob = nullptr;
  std::int32_t confirmOpen = 0;
  std::int32_t pressedConfirmButton = -1;
  std::int16_t sliderDrag = -1;  // 1 while the slider is dragged
  std::int32_t pressedButton = -1;
  std::uint8_t pressIndicatorShown = 0;
  std::uint8_t popupIndicatorShown = 0;
  std::int16_t hoverId = -1;  // buttons 0..8, ticks 9..15, answers 16..17; -1 none
  std::uint8_t soundPending = 0;
  std::int32_t soundIndex = 0;
  float tickX[kTickCount] = {};

 private:
  // Requests menu sound 0 or 3, whatever is pending.
  void RequestSound(std::int32_t index);
  // The hover sound for control `id` unless a sound is pending or it is the
  // control last hovered.
  void RequestHoverSound(std::int16_t id);
  void ShowIndicatorAt(Square2D& indicator, std::uint8_t& shownFlag, const Square2D& control);
};
