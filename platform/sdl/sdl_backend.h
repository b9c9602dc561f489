// The backend of the real program, over SDL2: one window, the steady clock,
// the keyboard and mouse of that window, and SDL's message boxes. This header
// stays free of SDL's own headers so that the program's entry point can make
// one:
//
//   SdlBackend backend;
//   SetBackend(&backend);
//
// Everything but ShowMessageBox, NowMs and SleepMs is for the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/backend.h"

// The DirectInput key code of an SDL scancode (a USB usage number); 0 for
// keys the table leaves out.
std::uint8_t DirectInputKeyCode(int scancode);

// A point of the window (window coordinates from its top-left corner) in
// client pixels of the picture drawn into it: scaled to fit and centred
// between black bars. Points on the bars or outside the window lie outside
// 0..clientWidth-1 x 0..clientHeight-1.
struct ClientPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
ClientPoint ClientPointOfWindowPoint(int x, int y, int windowWidth, int windowHeight, int clientWidth, int clientHeight);

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class SdlBackend : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  std::uint64_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;

  DesktopRect Desktop() override;
  bool CreateMainWindow(const std::string& caption, int clientWidth, int clientHeight, int x, int y) override;
  void ShowMainWindow() override;
  bool SetDisplayMode(int mode) override;
  bool PollEvent(WindowEvent* event) override;
  void Present(const std::uint32_t* pixels, int width, int height, int pitch) override;
  void SetSystemCursorVisible(bool visible) override;
  bool VideoAvailable() override;
  bool GraphicsAvailable() override;

  void ReadKeyboard(std::uint8_t keys[256]) override;
  MouseSnapshot ReadMouse() override;

  void ShowMessageBox(const std::string& text, const std::string& caption) override;

 private:
  bool CreateFrameTexture(int width, int height);

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool videoReady_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  int clientWidth_ = 800;
  int clientHeight_ = 600;
  int displayMode_ = 0;
  bool closeReported_ = false;
  std::int32_t wheel_ = 0;  // DirectInput units since the last ReadMouse
  // On X11 the pointer is asked of the X server itself (XQueryPointer, found
  // in the Xlib that SDL has loaded): SDL's global mouse state is only
  // refreshed by raw input events, which not every server sends.
  void* x11Display_ = nullptr;
  unsigned long x11Window_ = 0;
  void* x11QueryPointer_ = nullptr;
  std::mutex messageBoxMutex_;
};
