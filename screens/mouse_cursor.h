// The mouse cursor the game draws itself: a 32x32 cell of an eight-cell sheet
// (DATA1 entry 4) at the pointer, with a short animation every 90 frames,
// hidden after 600 idle frames. It owns the wait icon (DATA1 entry 5), shown
// in its place in cursorMode 2, and the right-click menu (screens/
// right_option.h), which it opens in the game scenes and drives by
// cursorMode (core/scene_state.h).
//
// The sheet is 128x128: cell n (0..7) at u 0.25 * (n % 4), v 0.25 * (n / 4),
// a quarter wide and high; cell 0 is the resting cursor. The pointer is the
// cell's top-left pixel.
#pragma once

#include <cstdint>

#include "drawables/sprite.h"
#include "drawables/texture_holder.h"
#include "platform/platform_types.h"

class IDirect3DTexture9;
class RightOption;
class Square2D;

// The pulsing 64x32 icon: it fades in from transparent over 45 frames, and a
// new fade starts every 46 updates.
class WaitIcon {
 public:
  static constexpr std::uint32_t kFadeFrames = 45;

  WaitIcon() = default;
  // Frees the quad and releases the picture.
  ~WaitIcon();
  WaitIcon(const WaitIcon&) = delete;
  WaitIcon& operator=(const WaitIcon&) = delete;

  // The quad, 64x32 at (740, 568), showing v 0.05..1 of the picture (the top
  // twentieth is cut off); the texture is held from now on.
  void Create(IDirect3DTexture9* picture);
  // One frame of the pulse (called in cursorMode 2 only).
  void Update();
  // Linear filtering, then the quad with the picture. 0.
  HRESULT Draw();

  std::uint32_t frameCounter = 0;  // frames counted in the current state
  std::int32_t state = 4;          // 0 and 1 start a fade, 2 and 4 count
  Square2D* quad = nullptr;
  TextureHolder texture;
};

class MouseCursor final : public Sprite {
 public:
  static constexpr std::int16_t kIdleFramesToHide = 600;
  static constexpr std::uint32_t kRestFrames = 90;
  static constexpr std::int32_t kCellFrames = 5;
  static constexpr std::int32_t kLastCell = 7;
  // The cursor's top-left stops here; it may go 32 pixels beyond the left
  // and top edges (the mouse keeps the pointer within -32..).
  static constexpr float kMaxX = 800.0f;
  static constexpr float kMaxY = 600.0f;

  // Cell 0, shown, at (0, 0); makes the wait icon and the menu and sets
  // cursorMode to 0.
  MouseCursor();
  // Deletes the wait icon and the menu; the sprite releases the sheet.
  ~MouseCursor();

  // The boot's pictures: the menu atlas goes to the menu, the sheet to the
  // cursor (32x32 at (0, 0)), the icon picture to the wait icon.
  void Init(IDirect3DTexture9* cursorSheet, IDirect3DTexture9* waitIconPicture, IDirect3DTexture9* menuAtlas);
  // Every frame, after the running screen: follows the pointer, animates
  // the cursor or pulses the wait icon, and drives the menu. Opens the menu
  // on a right press in the game scenes; a closing menu (mode 4) has gone by
  // the next update. 0.
  std::int32_t Update();
  // The idle count and the sheet animation: 0 when an animation frame ran,
  // E_FAIL while resting or hidden.
  std::int32_t Animate();
  // In the game scenes with the menu up (modes 1, 3, 4) the menu, then the
  // cursor; in mode 2 the wait icon alone; else the cursor while shown. 0.
  HRESULT Draw() override;

  std::uint32_t waitCounter = 0;  // frames rested before the next run, 0..90
  float previousX = 0.0f;         // position before this frame's move
  float previousY = 0.0f;
  WaitIcon* waitIcon = nullptr;
  RightOption* menu = nullptr;
  std::uint8_t shown = 1;         // 1 while the cursor is drawn
  std::int16_t idleCounter = 0;   // consecutive idle frames, 0..600

 private:
  void ShowCell(std::int32_t cell);
};
