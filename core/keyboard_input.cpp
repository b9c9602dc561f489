#include "core/keyboard_input.h"

#include "core/input_device.h"

KeyboardInput& GetKeyboardInput() {
  static KeyboardInput keyboard;
  return keyboard;
}

void ResetKeyboardInput() { GetKeyboardInput() = KeyboardInput{}; }

void KeyboardInput::Create(HINSTANCE instance, HWND mainWindow) {
  if (Failed(DirectInput8Create(instance, 0x0800, &interface)) || interface == nullptr) {
    interface = nullptr;
    return;
  }
  window = mainWindow;
  if (Failed(interface->CreateDevice(InputDeviceKind::Keyboard, &device)) || device == nullptr) {
    device = nullptr;
    return;
  }
  // The second level is refused for keyboards, so the first one stays in
  // force: reads fail while the window is in the background.
  device->SetDataFormat(InputDeviceKind::Keyboard);
  device->SetCooperativeLevel(window, kCoopNonExclusive | kCoopForeground);
  device->SetCooperativeLevel(window, kCoopExclusive | kCoopBackground);
  device->Acquire();
}

HRESULT KeyboardInput::Update() {
  if (device == nullptr) return S_OK;
  if (Failed(device->GetDeviceState(sizeof keys, keys))) {
    device->Acquire();
    device->GetDeviceState(sizeof keys, keys);  // not interpreted this frame
    for (std::int32_t& key : state) key = ButtonUp;
    return S_OK;
  }
  for (int code = 0; code < 256; ++code) state[code] = NextButtonState(state[code], (keys[code] & 0x80) != 0);
  return S_OK;
}

void KeyboardInput::Shutdown() {
  ReleaseInputDevice(interface, device);
}
