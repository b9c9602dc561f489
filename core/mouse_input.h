// The mouse: pointer position in client pixels, two buttons and the wheel,
// refreshed once per frame by the scene manager's tick.
#pragma once

#include <cstdint>

#include "core/button_state.h"
#include "platform/dinput8.h"
#include "platform/platform_types.h"
#include "platform/win32_window.h"

class MouseInput {
 public:
  // Opens the system mouse for the main window; the client
  // size bounds the pointer. Without a DirectInput object the mouse has no
  // device, but the pointer position is still read. Marks the mouse created
  // and active. Always 0.
  HRESULT Create(HINSTANCE instance, HWND mainWindow, std::int32_t clientWidth, std::int32_t clientHeight);
  // E_FAIL, changing nothing, while the window is inactive. Else reads the
  // pointer and, when there is a device, the buttons and the wheel; a failed
  // read re-acquires the device and sets both buttons to ButtonUp.
  HRESULT Update();
  // The pointer in client pixels, clamped to -32..width+32 and
  // -32..height+32; also read while it is outside the window.
  void ReadCursor();
  // Unacquires the device, then releases the DirectInput object and the
  // device, clearing each pointer.
  void Shutdown();

  IDirectInput8A* interface = nullptr;
  IDirectInputDevice8A* device = nullptr;
  HWND window = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t wheel = 0;  // this frame's wheel movement, 120 per notch, positive away from the user
  std::uint8_t leftButton = ButtonUp;
  std::uint8_t rightButton = ButtonUp;
  std::int32_t created = 0;
  std::int32_t active = 0;  // 1 while the main window is active (WM_ACTIVATE)
};

MouseInput& GetMouseInput();
// Returns the mouse object to its initial values (after Shutdown).
void ResetMouseInput();
