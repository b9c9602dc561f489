// DirectInput-8-shaped keyboard and mouse devices over the backend's input:
// device state read once per frame, lost while the window has no focus.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"
#include "platform/win32_window.h"

// Key codes the engine reads.
inline constexpr std::uint8_t DIK_ESCAPE = 0x01;
inline constexpr std::uint8_t DIK_RETURN = 0x1C;
inline constexpr std::uint8_t DIK_UP = 0xC8;
inline constexpr std::uint8_t DIK_DOWN = 0xD0;

// Returned by GetDeviceState while the device is not acquired.
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
// Returned by Acquire while the window has no focus (foreground devices).
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);

// The mouse device's state: movement since the last read, four buttons
// (bit 7 set while down).
struct MouseState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;  // wheel: 120 per notch
  std::uint8_t buttons[4] = {};
};

enum class InputDeviceKind { Keyboard, Mouse };

inline constexpr std::uint32_t kCoopNonExclusive = 0x2;
inline constexpr std::uint32_t kCoopForeground = 0x4;
inline constexpr std::uint32_t kCoopExclusive = 0x1;
inline constexpr std::uint32_t kCoopBackground = 0x8;

class IDirectInputDevice8A {
 public:
  explicit IDirectInputDevice8A(InputDeviceKind kind) : kind_(kind) {}
  HRESULT SetDataFormat(InputDeviceKind format);
  HRESULT SetCooperativeLevel(HWND window, std::uint32_t flags);
  // Relative axis mode for the mouse.
  HRESULT SetAxisModeRelative();
  // Fails with DIERR_OTHERAPPHASPRIO while the window has no focus.
  HRESULT Acquire();
  HRESULT Unacquire();
  // Keyboard: 256 bytes; mouse: a MouseState. Fails with DIERR_INPUTLOST
  // when the window lost focus since the last acquire, DIERR_NOTACQUIRED
  // while not acquired.
  HRESULT GetDeviceState(std::uint32_t size, void* data);
  std::uint32_t Release();

 private:
  InputDeviceKind kind_;
  bool acquired_ = false;
  // The window's focus-loss count when the device was acquired.
  std::uint32_t focusLossesAtAcquire_ = 0;
  // Mouse: the pointer at the last read, for the relative movement.
  std::int32_t lastX_ = 0;
  std::int32_t lastY_ = 0;
};

class IDirectInput8A {
 public:
  HRESULT CreateDevice(InputDeviceKind kind, IDirectInputDevice8A** device);
  std::uint32_t Release();
};

HRESULT DirectInput8Create(HINSTANCE instance, std::uint32_t version, IDirectInput8A** input);

// The cursor position in client pixels of the main window, also outside it
// (GetCursorPos followed by ScreenToClient).
void GetCursorClientPos(HWND window, std::int32_t* x, std::int32_t* y);
