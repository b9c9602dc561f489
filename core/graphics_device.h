// The graphics device: creation with fall-backs, the switch between a window
// and full screen, the reset of a lost device, the window placement of each
// display mode, and the texture-stage setup shared by every draw routine.
// The back buffer is always the 800x600 client area.
#pragma once

#include <cstdint>

#include "platform/direct3d9.h"
#include "platform/platform_types.h"
#include "platform/win32_window.h"

class GraphicsDevice {
 public:
  // Makes the Direct3D object and the device for the main window in the
  // windowed mode, which it keeps in `window` once the device exists, trying the hardware device with hardware
  // and then software vertex processing, then the reference device. E_FAIL
  // without a message when there is no Direct3D object or display mode;
  // with the message "デバイスの初期化に失敗しました" when no device can be made.
  HRESULT Create(HWND mainWindow, std::int32_t width, std::int32_t height);
  // Switches to mode 0 (windowed) or 1 (full screen). The mode in force
  // returns 0 at once, without a reset. A failed reset leaves the mode and
  // the window as they were.
  HRESULT SetFullScreen(HWND window, std::int32_t mode);
  // Resets a lost device in the current mode on a new Direct3D object and
  // places `window` again. E_FAIL leaves it to the next idle pass.
  HRESULT Reset();
  // Releases the Direct3D object, then the device, and clears `window` and
  // the three global copies of the device pointer.
  void Release();

  std::int32_t displayMode = 0;  // 0 windowed, 1 full screen
  IDirect3DDevice9* device = nullptr;
  IDirect3D9* direct3D = nullptr;
  PresentParameters presentParameters{};  // of the last CreateDevice or Reset
  HWND window = nullptr;                  // the main window, from a successful Create until Release

 private:
  void BuildPresentParameters(const DisplayMode& desktop, std::int32_t mode);

  std::int32_t backBufferWidth_ = 800;
  std::int32_t backBufferHeight_ = 600;
};

GraphicsDevice& GetGraphicsDevice();
// Returns the device object and its three copies to their initial values,
// releasing nothing: the caller has released what it made.
void ResetGraphicsDevice();

// Copies of GraphicsDevice::device, taken once after it was created; a reset
// keeps the same device object, so they stay valid. Cleared when the device
// is released.
extern IDirect3DDevice9* renderStateDevice;  // render, sampler and texture-stage states
extern IDirect3DDevice9* glyphDevice;        // glyph textures of letters
extern IDirect3DDevice9* thumbnailDevice;    // save thumbnails and the captured screenshot

// Mode 1: stage 0 modulates texture and diffuse in colour and alpha, stage 1
// disabled (textured, coloured quads). Mode 0: stage 0 colour MODULATE and
// alpha SELECTARG1 (the plain state). Any other mode sets nothing.
void SetTextureBlend(std::int32_t mode);

// Style and position of the main window for a display mode: windowed, a
// captioned window centred on the desktop around an 800x600 client area;
// full screen, a popup at (0, 0) of 800x600. styleFirst gives the order of
// the two changes.
void PlaceWindowForMode(HWND window, std::int32_t mode, bool styleFirst);
