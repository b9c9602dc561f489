#include "platform/win32_window.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/input_focus.h"

struct WindowObject {
  WindowProcedure procedure = nullptr;
  std::string className;
  std::string caption;
  std::uint32_t style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

namespace {

// The window side runs on the main thread only (MessageBoxA excepted, which
// goes straight to the backend).
struct WindowSystem {
  std::map<std::string, WindowClass> classes;
  // Every window made since the last reset; the newest is the main window
  // that backend events go to. Earlier ones stay valid until the reset.
  std::vector<std::unique_ptr<WindowObject>> windows;
  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
};

WindowSystem& State() {
  static WindowSystem state;
  return state;
}

HWND MainWindow() {
  WindowSystem& state = State();
  return state.windows.empty() ? nullptr : state.windows.back().get();
}

// Moves every pending backend event into the queue as a message. Focus changes
// reach the input devices here, before the procedure sees WM_ACTIVATE, so a
// device acquired in response to activation is readable at once.
void PumpBackendEvents() {
  WindowSystem& state = State();
  WindowEvent event;
  while (GetBackend().PollEvent(&event)) {
    MSG message;
    message.window = MainWindow();
    switch (event.type) {
      case WindowEventType::Close:
        message.message = WindowMessage::Destroy;
        break;
      case WindowEventType::FocusGained:
        SetInputFocus(true);
        message.message = WindowMessage::Activate;
        message.wParam = 1;
        break;
      case WindowEventType::FocusLost:
        SetInputFocus(false);
        message.message = WindowMessage::Activate;
        message.wParam = 0;
        break;
      case WindowEventType::Exposed:
        message.message = WindowMessage::Paint;
        break;
      case WindowEventType::CursorOverClient:
        message.message = WindowMessage::SetCursor;
        message.lParam = kHitClient;
        break;
    }
    state.queue.push_back(message);
  }
}

}  // namespace

void ResetWindowSystem() {
  WindowSystem& state = State();
  state.classes.clear();
  state.windows.clear();
  state.queue.clear();
  state.quitPosted = false;
  state.quitCode = 0;
  ResetInputFocus();
}

bool RegisterClassA(const WindowClass& windowClass) {
  if (windowClass.className.empty() || windowClass.procedure == nullptr) return false;
  return State().classes.emplace(windowClass.className, windowClass).second;
}

// The backend's window has exactly the client area it is asked for and the
// system draws the frame outside it, so the outer rectangle is the client
// rectangle in both styles.
void AdjustWindowRect(Rect* /*rect*/, std::uint32_t /*style*/) {}

Rect GetDesktopRect() {
  const DesktopRect desktop = GetBackend().Desktop();
  return Rect{0, 0, desktop.width, desktop.height};
}

HWND CreateWindowA(const std::string& className, const std::string& caption, std::uint32_t style, int x, int y,
                   int width, int height, HINSTANCE /*instance*/) {
  WindowSystem& state = State();
  const auto found = state.classes.find(className);
  if (found == state.classes.end()) return nullptr;
  if (!GetBackend().CreateMainWindow(caption, width, height, x, y)) return nullptr;
  auto window = std::make_unique<WindowObject>();
  window->procedure = found->second.procedure;
  window->className = className;
  window->caption = caption;
  window->style = style;
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
  state.windows.push_back(std::move(window));
  return state.windows.back().get();
}

void ShowWindow(HWND window) {
  if (window != nullptr) GetBackend().ShowMainWindow();
}

void SetWindowStyle(HWND window, std::uint32_t style) {
  if (window == nullptr) return;
  window->style = style;
  GetBackend().SetDisplayMode((style & kStylePopup) != 0 ? 1 : 0);
}

// The placement follows from the display mode (full screen covers the
// desktop, a window is centred), so the position is only recorded.
void SetWindowPosition(HWND window, int x, int y, int width, int height) {
  if (window == nullptr) return;
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
}

bool PeekMessageA(MSG* message) {
  PumpBackendEvents();
  WindowSystem& state = State();
  if (!state.queue.empty()) {
    *message = state.queue.front();
    return true;
  }
  if (state.quitPosted) {
    *message = MSG{MainWindow(), WindowMessage::Quit, static_cast<std::uint32_t>(state.quitCode), 0};
    return true;
  }
  return false;
}

int GetMessageA(MSG* message) {
  WindowSystem& state = State();
  for (;;) {
    PumpBackendEvents();
    if (!state.queue.empty()) {
      *message = state.queue.front();
      state.queue.pop_front();
      return 1;
    }
    if (state.quitPosted) {
      state.quitPosted = false;
      *message = MSG{MainWindow(), WindowMessage::Quit, static_cast<std::uint32_t>(state.quitCode), 0};
      return 0;
    }
    // Blocks like the system call: callers peek first, so this waits only
    // when a message was promised.
    GetBackend().SleepMs(1);
  }
}

void TranslateMessage(const MSG* /*message*/) {}

LRESULT DispatchMessageA(const MSG* message) {
  if (message->window == nullptr || message->message == WindowMessage::Quit) return 0;
  if (message->window->procedure == nullptr) return 0;
  return message->window->procedure(message->window, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
  WindowSystem& state = State();
  state.quitPosted = true;
  state.quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND /*window*/, WindowMessage message, std::uint32_t /*wParam*/, std::uint32_t /*lParam*/) {
  // Outside the client area the class cursor (the system arrow) shows.
  if (message == WindowMessage::SetCursor) GetBackend().SetSystemCursorVisible(true);
  return 0;
}

void ValidateRect(HWND /*window*/, const Rect* /*rect*/) {}

void SetCursor(const void* cursor) { GetBackend().SetSystemCursorVisible(cursor != nullptr); }

void MessageBoxA(HWND /*owner*/, const std::string& text, const std::string& caption) {
  GetBackend().ShowMessageBox(text, caption);
}
