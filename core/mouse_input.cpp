/*
 * Tracks the mouse from two sources: the cursor position comes from the window, the buttons and
 * wheel from a DirectInput device. The pointer therefore keeps working when no device could be
 * opened. Create has to run first, since active starts at 0 and Update refuses to work until it is
 * set.
 */
#include "core/mouse_input.h"

#include <algorithm>

#include "core/input_device.h"

MouseInput& GetMouseInput() {
  static MouseInput mouse;
  return mouse;
}

void ResetMouseInput() { GetMouseInput() = MouseInput{}; }

HRESULT MouseInput::Create(HINSTANCE instance, HWND mainWindow, std::int32_t clientWidth, std::int32_t clientHeight) {
  const bool haveInterface = Succeeded(DirectInput8Create(instance, 0x0800, &interface)) && interface != nullptr;
  // Stored before the outcome is checked, because ReadCursor needs the window and the size even
  // without a device.
  width = clientWidth;
  height = clientHeight;
  window = mainWindow;
  if (!haveInterface) {
    interface = nullptr;
  } else if (Failed(interface->CreateDevice(InputDeviceKind::Mouse, &device)) || device == nullptr) {
    device = nullptr;
  } else {
    // As for the keyboard, the exclusive background level is refused and the
    // non-exclusive foreground level stays in force.
    device->SetDataFormat(InputDeviceKind::Mouse);
    device->SetCooperativeLevel(window, kCoopNonExclusive | kCoopForeground);
    device->SetCooperativeLevel(window, kCoopExclusive | kCoopBackground);
    device->SetAxisModeRelative();
    device->Acquire();
  }
  active = 1;
  created = 1;
  return S_OK;
}

void MouseInput::ReadCursor() {
  std::int32_t clientX = 0;
  std::int32_t clientY = 0;
  GetCursorClientPos(window, &clientX, &clientY);
  x = std::clamp(clientX, -32, width + 32);
  y = std::clamp(clientY, -32, height + 32);
}

HRESULT MouseInput::Update() {
  if (active == 0) return E_FAIL;
  ReadCursor();
  if (device == nullptr) return S_OK;
  MouseState mouseState;
  if (Failed(device->GetDeviceState(sizeof mouseState, &mouseState))) {
    device->Acquire();
    MouseState again;
    // Only the wheel is taken from the second read; its buttons are ignored, so the next good read
    // starts from ButtonUp.
    wheel = Succeeded(device->GetDeviceState(sizeof again, &again)) ? again.z : 0;
    leftButton = ButtonUp;
    rightButton = ButtonUp;
    return S_OK;
  }
  // The top bit of a button's byte means it is held down; the previous state is passed in because
  // the new one depends on both.
  leftButton = static_cast<std::uint8_t>(NextButtonState(leftButton, (mouseState.buttons[0] & 0x80) != 0));
  rightButton = static_cast<std::uint8_t>(NextButtonState(rightButton, (mouseState.buttons[1] & 0x80) != 0));
  wheel = mouseState.z;
  return S_OK;
}

void MouseInput::Shutdown() {
  ReleaseInputDevice(interface, device);
}
