// The title screen: the title picture (DATA1 entry 7), eight menu items and
// the two display-mode buttons from the menu atlas (DATA1 entry 8), and the
// title music (DATA5 entry 10). A released item fades the screen out over 60
// frames and then runs its action: a new game, the save and load screen, the
// settings, the gallery, the music room, or the end of the program.
//
// Menu layout, screen pixels (the atlas is 512x512, UV = pixels / 512):
// items 0..7 at x 498, y 200, 236, 296, 320, 344, 368, 392, 416, 256x36;
// items 2..7 stand 24 pixels apart and overlap by 12, where the lower item
// wins. Item k's normal picture is the left half of atlas row 36k, its lit
// picture the right half; the greyed music-room row is at y 360. The toggle
// (128x36 at (642, 416)) comes from atlas y 288: x 256..384 the windowed
// picture, x 384..512 the full-screen one.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

class Sprite;
class Square2D;
class TextureHolder;

// The load slots of the title picture, the menu atlas and the title music.
extern std::uint8_t titleSlots[3];

class TitleScreen {
 public:
  static constexpr int kItemCount = 8;
  static constexpr std::int16_t kModeButtonItem = 7;  // pressedItem of a display-mode button
  static constexpr std::int32_t kExitFrames = 60;
  // The unlock level of the settings record at which the music room is open.
  static constexpr std::int32_t kMusicRoomUnlockLevel = 7;

  // Every pointer null, every int16 and exitCounter -1, no sound pending.
  TitleScreen() = default;
  // Deletes the background, the items, the press icon, the toggle and the
  // atlas holder with its texture.
  ~TitleScreen();
  TitleScreen(const TitleScreen&) = delete;
  TitleScreen& operator=(const TitleScreen&) = delete;

  // The load step, once per frame until it returns 0: builds the quads and
  // queues the three entries (all or none) on its first call, then waits for
  // the music, starts it and lays the menu out. E_FAIL while waiting.
  HRESULT Load();
  // Input and the requested menu sound while the menu runs; after a release,
  // the exit countdown and, on its 60th frame, the action. 0.
  HRESULT Update();
  // Hover, press and release of the items and the display-mode buttons. 0.
  HRESULT HandleMouse();
  HRESULT Draw();
  // The action of `action`; E_FAIL for an item without one.
  HRESULT RunAction();

  Sprite* background = nullptr;
  Square2D* items = nullptr;  // [kItemCount]
  Square2D* pressIcon = nullptr;   // 36x36, at the left of the pressed row
  Square2D* modeToggle = nullptr;  // the two display-mode buttons, 128x36
  std::int16_t pressedItem = -1;        // -1 idle; 0..6 an item; 7 a display-mode button
  std::int16_t pressedModeButton = -1;  // -1 idle; 0 left (full screen), 1 right (windowed)
  std::int16_t loadState = -1;          // -1 until the requests are made
  std::int16_t hoverId = -1;            // items 0..6, mode buttons 7 and 8; -1 none
  std::uint8_t sePending = 0;
  std::int32_t seIndex = 0;
  TextureHolder* texture = nullptr;  // the menu atlas
  std::int32_t exitCounter = -1;     // -1 while the menu runs; frames since a release
  std::int16_t action = -1;          // the item whose action runs after the exit fade
  float modeButtonX[2] = {};         // left edges of the display-mode buttons

 private:
  // Lays the items, the press icon and the toggle out once the atlas is in.
  void LayOutMenu();
  // Shows the toggle's full-screen (1) or windowed (0) picture.
  void ShowToggle(std::int32_t mode);
  // The release of the press held in pressedItem.
  void ReleasePress(std::int32_t x, std::int32_t y);
  void EndPress();
  // Requests the hover sound for control `id` unless a sound is pending or
  // it is the control last hovered.
  void RequestHoverSound(std::int16_t id);
};
