// The window side of the program in Win32 terms: one main window, a message
// queue fed by the backend's events, the window procedure, the quit message,
// message boxes and the single-instance guard.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform_types.h"

struct WindowObject;
using HWND = WindowObject*;
using HINSTANCE = void*;
using LRESULT = std::intptr_t;

// The messages the window procedure handles; everything else the backend
// reports is dropped before it becomes a message.
enum class WindowMessage : std::uint32_t {
  Null,
  Destroy,    // the window was closed
  Activate,   // wParam low word: 1 activated, 0 deactivated
  Paint,      // part of the window must be redrawn
  SetCursor,  // lParam low word: the hit code (kHitClient over the client area)
  Quit,       // taken by GetMessageA, never dispatched; wParam: the exit code
};

inline constexpr std::uint32_t kHitClient = 1;

struct MSG {
  HWND window = nullptr;
  WindowMessage message = WindowMessage::Null;
  std::uint32_t wParam = 0;
  std::uint32_t lParam = 0;
};

using WindowProcedure = LRESULT (*)(HWND window, WindowMessage message, std::uint32_t wParam, std::uint32_t lParam);

struct WindowClass {
  std::string className;
  WindowProcedure procedure = nullptr;
  std::string iconName;
};

// Window styles of the two display modes.
inline constexpr std::uint32_t kStyleWindowed = 0x00CA0000;  // caption, system menu, minimise box
inline constexpr std::uint32_t kStyleVisible = 0x10000000;
inline constexpr std::uint32_t kStylePopup = 0x80000000;

bool RegisterClassA(const WindowClass& windowClass);
// Outer size of a window with the given style around a client area.
void AdjustWindowRect(Rect* rect, std::uint32_t style);
// The desktop's rectangle (0, 0, width, height).
Rect GetDesktopRect();
// Creates the main window (hidden until ShowWindow); null on failure.
HWND CreateWindowA(const std::string& className, const std::string& caption, std::uint32_t style, int x, int y,
                   int width, int height, HINSTANCE instance);
void ShowWindow(HWND window);
// Applies a style and a position as SetWindowLongA(GWL_STYLE) and
// SetWindowPos(HWND_NOTOPMOST, SWP_FRAMECHANGED) do together: a popup style
// means full screen, the windowed style a captioned window.
void SetWindowStyle(HWND window, std::uint32_t style);
void SetWindowPosition(HWND window, int x, int y, int width, int height);

// Message queue. PeekMessageA looks without removing; GetMessageA removes
// and returns 0 for the quit message.
bool PeekMessageA(MSG* message);
int GetMessageA(MSG* message);
void TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
// Queues the quit message; it is taken after every message queued before it
// and carries the exit code of the last call in its wParam.
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, WindowMessage message, std::uint32_t wParam, std::uint32_t lParam);
void ValidateRect(HWND window, const Rect* rect);
// Hides the system cursor (null) over the client area.
void SetCursor(const void* cursor);

// A modal message box with an OK button; text and caption are UTF-8.
// Callable from any thread.
void MessageBoxA(HWND owner, const std::string& text, const std::string& caption);

// The single-instance guard: true when another instance of the class runs for
// this user. The first call that finds none claims the name for this process
// until it ends (released by the system even when the process dies).
bool FindWindowA(const std::string& className);
// Tests point the guard at a name of their own (empty: the class name again).
void SetInstanceGuardName(const std::string& name);

// Forgets the registered classes, the main window and every queued message
// (also a posted quit) and gives the window the input focus again: the state
// of a fresh process, for tests that start the program more than once.
void ResetWindowSystem();
