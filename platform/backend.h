// The backend: what differs between the real program (SDL2: a window, the
// real clock, the keyboard and mouse, message boxes) and the headless runs of
// the tests (a virtual clock, scripted input, recorded message boxes, frames
// kept for read-back). The engine never sees a backend directly: it goes
// through the Win32-, DirectInput- and Direct3D-shaped pieces of platform/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform_types.h"

// One event of the window, already in the terms of the window procedure.
enum class WindowEventType { Close, FocusGained, FocusLost, Exposed, CursorOverClient };

struct WindowEvent {
  WindowEventType type = WindowEventType::Close;
};

// Where the pointer is now, in client pixels (also when it is outside the
// window).
struct PointerPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// One read of the mouse: the pointer now, the buttons as latched since the
// last read (platform/input_latch.h), and the wheel movement since the last
// read in DirectInput units (one notch = 120, positive away from the user).
struct MouseSnapshot {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool left = false;
  bool right = false;
  std::int32_t wheel = 0;
};

struct SystemTime;

struct DesktopRect {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // --- clock ----------------------------------------------------------------
  // Milliseconds since the program started.
  virtual std::uint64_t NowMs() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
  // Returns once NowMs() reads more than ms. By default it sleeps 1 ms at a
  // time until then, as a loop over SleepMs would; a backend on a real clock
  // sleeps the whole wait at once.
  virtual void SleepPastMs(std::uint64_t ms) {
    while (NowMs() <= ms) SleepMs(1);
  }
  // The calendar: the local time, and the seconds since the epoch that seed
  // the generator. The real clock of the machine unless a backend fixes them.
  virtual void LocalTime(SystemTime* time);
  virtual std::uint32_t EpochSeconds();

  // --- threads ----------------------------------------------------------------
  // A backend may run the program's threads (those of platform Thread) in
  // turns on its clock. Then a wait on another thread polls with SleepMs,
  // and a semaphore sleeps until it is released or its time is up, so that
  // they take their turn as well. Thread calls the
  // hooks: ThreadCreated on the starting thread before the new one exists
  // (a token, 0 when the backend keeps no turns), ThreadNotStarted when it
  // could not be made, ThreadEntered first and ThreadExiting last on the new
  // thread.
  virtual bool ThreadsTakeTurns() { return false; }
  // With turns: sleeps up to ms, or until Signal(key) is called from the
  // thread whose turn it is; a semaphore waits this way. Without turns it
  // is not called.
  virtual void SleepUntilSignalled(const void* /*key*/, std::uint32_t ms) { SleepMs(ms); }
  virtual void Signal(const void* /*key*/) {}
  virtual std::uintptr_t ThreadCreated() { return 0; }
  virtual void ThreadNotStarted(std::uintptr_t /*token*/) {}
  virtual void ThreadEntered(std::uintptr_t /*token*/) {}
  virtual void ThreadExiting(std::uintptr_t /*token*/) {}

  // --- window ---------------------------------------------------------------
  virtual DesktopRect Desktop() = 0;
  // Creates the hidden main window with the given caption and client size at
  // (x, y) of the desktop; false when no window can be made.
  virtual bool CreateMainWindow(const std::string& caption, int clientWidth, int clientHeight, int x, int y) = 0;
  virtual void ShowMainWindow() = 0;
  // Display mode 0: a captioned window centred on the desktop; 1: full screen
  // (the 800x600 picture scaled to fit, black bars).
  virtual bool SetDisplayMode(int mode) = 0;
  // Takes the next pending window event; false when there is none.
  virtual bool PollEvent(WindowEvent* event) = 0;
  // Shows an 800x600 frame of 0xFFRRGGBB pixels (pitch in pixels).
  virtual void Present(const std::uint32_t* pixels, int width, int height, int pitch) = 0;
  // Shows the frame again where only `changed` (client pixels, right and
  // bottom exclusive) differs from the frame shown last; an empty `changed`
  // means the frame is the one shown last. A backend that cannot show part
  // of a frame shows all of it.
  virtual void PresentRect(const std::uint32_t* pixels, int width, int height, int pitch, const Rect& changed) {
    (void)changed;
    Present(pixels, width, height, pitch);
  }
  virtual void SetSystemCursorVisible(bool visible) = 0;
  // Whether there is a video system (a display) at all.
  virtual bool VideoAvailable() = 0;
  // Whether the graphics device can be made: a video system and, once the
  // window exists, a renderer for it.
  virtual bool GraphicsAvailable() = 0;

  // --- input ------------------------------------------------------------------
  // The keyboard and the mouse devices read these, each once a frame. Every
  // key and button is latched between two reads: one pressed since the last
  // read reads as down even when it is up again by now, and then as up in
  // the next read; one held reads as down. Only input given to our own
  // window while it has focus counts.
  // 256 bytes indexed by DirectInput key codes, bit 7 set for down.
  virtual void ReadKeyboard(std::uint8_t keys[256]) = 0;
  virtual MouseSnapshot ReadMouse() = 0;
  // The pointer alone; takes nothing from the next ReadMouse.
  virtual PointerPosition ReadPointer() = 0;

  // --- messages ---------------------------------------------------------------
  // A modal box with an OK button; callable from any thread. Text and caption
  // are UTF-8.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption) = 0;
};

// The backend in use. The program installs the SDL one before anything else
// runs; tests install a headless one.
Backend& GetBackend();
void SetBackend(Backend* backend);
// The backend installed now, or null.
Backend* InstalledBackend();
