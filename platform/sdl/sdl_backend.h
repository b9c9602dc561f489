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
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/input_latch.h"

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

// Where the picture goes in a window of the given size: scaled to fit,
// keeping its shape, and centred (the rest are black bars). The inverse of
// ClientPointOfWindowPoint.
struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
WindowRect LetterboxRect(int windowWidth, int windowHeight, int clientWidth, int clientHeight);

// How frames reach the window. The window surface (a plain copy into the
// window's own pixels, sent to the display as they are) is the cheap way
// when the renderer would itself draw on the processor; a renderer on a
// real GPU takes the copy and the scaling off the processor.
enum class PresentPath { WindowSurface, Renderer };

// What is known of the accelerated renderer SDL gives the window.
struct RendererFacts {
  bool exists = false;
  bool software = false;   // SDL_RENDERER_SOFTWARE, or SDL's "software" renderer
  std::string name;        // SDL's renderer name: "opengl", "opengles2", ...
  std::string glRenderer;  // GL_RENDERER of an OpenGL renderer's context
};

// The path for a window: the SDL hint SDL_FRAMEBUFFER_ACCELERATION (null when
// unset) decides when set ("0", "false" or "software": the window surface;
// any other value: the renderer, where there is one); otherwise the window
// surface when there is no accelerated renderer or it draws in software
// (SDL's software renderer, or OpenGL on llvmpipe, softpipe or swrast), the
// renderer otherwise.
PresentPath ChoosePresentPath(const char* framebufferAcceleration, const RendererFacts& renderer);
// Whether the hint value asks for the window surface ("0", "false" or
// "software", in any case).
bool HintForcesWindowSurface(const char* framebufferAcceleration);

// Learns what SDL's accelerated renderer of a hidden window would be, in a
// child process forked for the purpose: the renderer, and with it any
// OpenGL driver and its threads, is loaded and dropped there, never here.
// The child starts at once and works while its maker goes on; Result()
// waits for its answer (no renderer when it failed, crashed or did not
// answer within a few seconds). Fork before this process has threads or a
// display connection: before SDL_Init.
//
//   RendererProbe probe;
//   ...
//   const RendererFacts facts = probe.Result();
class RendererProbe {
 public:
  RendererProbe();
  ~RendererProbe();
  RendererProbe(const RendererProbe&) = delete;
  RendererProbe& operator=(const RendererProbe&) = delete;

  // Whether the child was started (false when pipe or fork failed).
  bool Started() const { return child_ > 0 || answered_; }
  // The child's answer; the first call waits for it and reaps the child.
  RendererFacts Result();

 private:
  void EndChild(bool kill);

  int child_ = -1;
  int answerFd_ = -1;
  bool answered_ = false;
  RendererFacts facts_;
};

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

class SdlBackend : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  std::uint64_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;
  void SleepPastMs(std::uint64_t ms) override;

  DesktopRect Desktop() override;
  bool CreateMainWindow(const std::string& caption, int clientWidth, int clientHeight, int x, int y) override;
  void ShowMainWindow() override;
  bool SetDisplayMode(int mode) override;
  bool PollEvent(WindowEvent* event) override;
  void Present(const std::uint32_t* pixels, int width, int height, int pitch) override;
  void PresentRect(const std::uint32_t* pixels, int width, int height, int pitch, const Rect& changed) override;
  void SetSystemCursorVisible(bool visible) override;
  bool VideoAvailable() override;
  bool GraphicsAvailable() override;

  // Keys and buttons come from the window's key and button events, so that
  // none is lost between two reads; each read takes in the events that have
  // arrived by then.
  void ReadKeyboard(std::uint8_t keys[256]) override;
  MouseSnapshot ReadMouse() override;
  PointerPosition ReadPointer() override;

  void ShowMessageBox(const std::string& text, const std::string& caption) override;

  // The path frames take now (after a fallback, the other one).
  PresentPath CurrentPresentPath() const { return path_; }

 private:
  bool CreateFrameTexture(int width, int height);
  // Makes the accelerated renderer and its frame texture; false when there
  // is none.
  bool CreateRenderer();
  void DestroyRenderer();
  // One present on the current path, the whole frame or only `changed`
  // (null: all of it); false when it failed.
  bool PresentOnPath(const std::uint32_t* pixels, int width, int height, int pitch, const Rect* changed);
  bool PresentToSurface(const std::uint32_t* pixels, int width, int height, int pitch, const Rect* changed);
  bool PresentToRenderer(const std::uint32_t* pixels, int width, int height, int pitch, const Rect* changed);
  // Shows the last frame again (the window was exposed).
  void Reshow();
  // The other path after a failed present, once.
  bool FallBack();
  // Takes a key, button or wheel event of our window into the input; any
  // other event changes nothing.
  void TakeInputEvent(const SDL_Event& event);
  // Takes every key, button and wheel event that has arrived by now, ahead
  // of the other events.
  void TakeInputEvents();
  // The pointer in client pixels and, when `left` and `right` are given,
  // whether those buttons are down now, wherever the pointer is.
  PointerPosition QueryPointer(bool* left, bool* right);

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool videoReady_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  PresentPath path_ = PresentPath::Renderer;
  bool fellBack_ = false;
  bool graphicsReady_ = false;
  std::string framebufferHint_;  // SDL_FRAMEBUFFER_ACCELERATION as the user set it
  bool framebufferHintSet_ = false;
  // Asks a child process for the renderer's kind where the hint leaves it
  // to that; null where it does not or once the answer is in.
  std::unique_ptr<RendererProbe> probe_;
  // Whether the path's copy of the frame (the texture, or the window surface
  // with its bars) holds the whole last frame, so that a changed rectangle
  // is enough; false after a switch, a new surface or a failed present.
  bool textureCurrent_ = false;
  SDL_Surface* surfaceShown_ = nullptr;  // the window surface the last frame went into
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  bool surfaceCurrent_ = false;
  // The last frame shown, to show it again when the window was exposed or
  // changed its size.
  std::vector<std::uint32_t> lastFrame_;
  int lastWidth_ = 0;
  int lastHeight_ = 0;
  int clientWidth_ = 800;
  int clientHeight_ = 600;
  int displayMode_ = 0;
  bool closeReported_ = false;
  std::int32_t wheel_ = 0;  // DirectInput units since the last ReadMouse
  InputLatches latches_;
  // On X11 the pointer off our window (or with a button down) is asked of
  // the X server itself (XQueryPointer, found in the Xlib that SDL has
  // loaded): SDL's global mouse state is only refreshed by raw input events,
  // which not every server sends.
  void* x11Display_ = nullptr;
  unsigned long x11Window_ = 0;
  void* x11QueryPointer_ = nullptr;
  // Reads of the pointer this close together are of one moment (a frame
  // reads it twice, microseconds apart): they share one intake of events
  // and one answer of the server.
  static constexpr std::chrono::microseconds kMoment{1000};
  std::chrono::steady_clock::time_point eventsTakenAt_;
  // The server's last answer (pointer in window coordinates, button mask).
  std::chrono::steady_clock::time_point pointerAskedAt_;
  bool pointerAnswered_ = false;
  int pointerX_ = 0;
  int pointerY_ = 0;
  unsigned int pointerMask_ = 0;
  std::mutex messageBoxMutex_;
};
