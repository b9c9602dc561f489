// The frame behind the message text: a nine-slice picture stretched to any
// rectangle, three side buttons at its right edge (ButtonStrip) and a
// three-part animated sign at its bottom-right corner that tells the reader
// the text waits for a click (ClickWaitIndicator). Every picture comes from
// one 256x256 atlas. Drawn with point filtering; leaves sampler 0 addressing U
// clamped. Main thread only.
#pragma once

#include <cstdint>

#include "drawables/square2d.h"
#include "drawables/texture_holder.h"

class IDirect3DTexture9;

// Frames a repeating side button has been held; shared by every strip (only
// one takes input at a time).
extern std::int32_t buttonRepeatCounter;
// Returns the globals of the message window to their initial values.
void ResetMessageWindowGlobals();

class ButtonStrip {
 public:
  static constexpr std::int16_t kNone = -1;
  static constexpr std::int16_t kEnterKey = 5;
  // HandleInput results besides a fired button 0..2.
  static constexpr std::int16_t kNoButton = -1;
  static constexpr std::int16_t kBusy = -2;

  ButtonStrip();
  ~ButtonStrip();
  ButtonStrip(const ButtonStrip&) = delete;
  ButtonStrip& operator=(const ButtonStrip&) = delete;

  void Create();
  void StartFade(std::uint32_t frames, float from, float to);
  void SetPosition(float x, float y);
  void SetNormalCell(int n);
  void SetHoverCell(int n);
  void SetPressedCell(int n);
  // One frame of the buttons' input (left mouse button, pointer, Enter key):
  // -1 no button under the pointer, -2 busy, 0..2 the button that fired.
  std::int16_t HandleInput();

  Square2D* buttons;  // 0 top, 1 middle, 2 bottom
  std::int16_t pressed;
};

class ClickWaitIndicator {
 public:
  ClickWaitIndicator();
  ~ClickWaitIndicator();
  ClickWaitIndicator(const ClickWaitIndicator&) = delete;
  ClickWaitIndicator& operator=(const ClickWaitIndicator&) = delete;

  void Create();
  // One step of the 77-frame cycle; E_FAIL when a cycle has just ended.
  std::int32_t Update();
  std::int32_t Reset();
  void SetPosition(float x, float y);

  std::uint32_t counter;
  std::uint32_t index;
  std::uint32_t state;  // 0 start a fade-in, 1 start a fade-out, 2 counting, 3 pause, 4 not created
  std::uint8_t phase;   // 0 fading in, 1 fading out
  Square2D* quads;
};

class MessageWindow final : public Square2D {
 public:
  MessageWindow();
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // Takes ownership of the atlas, builds the slices, strip and sign, and lays
  // the window out hidden at its default rectangle.
  std::int32_t Init(IDirect3DTexture9* texture, std::int32_t width, std::int32_t height, float x, float y);
  // Lays the window out: width or height 0 or less fall back to the default
  // size less the position, x or y 0 or less to the default position. Type 0
  // hides the window, 1 fades it in over 7 frames, 2 over 1 frame, others show
  // it with its alpha unchanged.
  std::int32_t SetRect(float x, float y, std::int32_t width, std::int32_t height, std::int32_t type);
  void FadeIn();
  std::int32_t ResetAndFadeOut();
  std::int32_t Update();
  // E_FAIL, and nothing drawn, when hidden or fully transparent.
  HRESULT Draw() override;

  TextureHolder* holder;
  Square2D* frame;
  ButtonStrip* buttonStrip;
  ClickWaitIndicator* indicator;
  std::int32_t fadeType;
  float defaultX;
  float defaultY;
  float defaultWidth;
  float defaultHeight;
  float previousTop;
  float previousHeight;
  std::int32_t fullyShown;
  std::int32_t fadedOut;
  std::int32_t indicatorShown;
};
