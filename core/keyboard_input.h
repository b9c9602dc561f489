// The keyboard: 256 key states indexed by DirectInput key codes, refreshed
// once per frame by the scene manager's tick.
#pragma once

#include <cstdint>

#include "core/button_state.h"
#include "platform/dinput8.h"
#include "platform/platform_types.h"
#include "platform/win32_window.h"

class KeyboardInput {
 public:
  // Opens the system keyboard for the main window. Without a DirectInput
  // object the keyboard has no device and its states stay ButtonUp.
  void Create(HINSTANCE instance, HWND mainWindow);
  // Applies this frame's device state to every key. A failed read (the
  // window lost the focus) re-acquires the device and sets every key to
  // ButtonUp. Always 0.
  HRESULT Update();
  // Unacquires the device, then releases the DirectInput object and the
  // device, clearing each pointer.
  void Shutdown();

  std::uint8_t keys[256] = {};     // device bytes of the last read, bit 7 down
  std::int32_t state[256] = {};    // ButtonState per key code
  IDirectInput8A* interface = nullptr;
  IDirectInputDevice8A* device = nullptr;
  HWND window = nullptr;
};

KeyboardInput& GetKeyboardInput();
// Returns the keyboard object to its initial values (after Shutdown).
void ResetKeyboardInput();
