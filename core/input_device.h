// Teardown shared by the keyboard and the mouse.
#pragma once

#include "platform/dinput8.h"

// Unacquires the device, then releases the DirectInput object and the device,
// clearing each pointer. Either may already be null.
inline void ReleaseInputDevice(IDirectInput8A*& interface, IDirectInputDevice8A*& device) {
  if (device != nullptr) device->Unacquire();
  if (interface != nullptr) {
    interface->Release();
    interface = nullptr;
  }
  if (device != nullptr) {
    device->Release();
    device = nullptr;
  }
}
