// The process: the application object that lives for the whole run, the
// main window with its single-instance guard, the window procedure, the main
// loop, and the order of start-up and shut-down.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform_types.h"
#include "platform/win32_window.h"

class SceneManager;

inline constexpr int kArchiveFileCount = 6;

class Application {
 public:
  // Start-up up to the loader thread: the main window, the device and the
  // three device copies. When the window or the device cannot be made,
  // `window` stays 0 and nothing else is done.
  explicit Application(HINSTANCE instance);
  // Shut-down: sounds, input, glyph sets and loader first, then the scene
  // manager with every texture it owns, and the device last of all.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // 0 when the window and the device exist, E_FAIL otherwise (a second
  // instance, or no device).
  HRESULT CreateMainWindow();
  // Builds the paths, creates the scene manager and the input devices and
  // runs the main loop until the quit message: its exit code (0 after a
  // close request or a quit from the title, -1 once the loader has stopped).
  // -1 when the program's directory cannot be found.
  int Run();

  HWND window = nullptr;  // 0 until it exists, and 0 again when start-up failed
  HINSTANCE instance = nullptr;
  MSG message{};
  SceneManager* sceneManager = nullptr;
  std::int32_t clientWidth = 800;
  std::int32_t clientHeight = 600;
  // The program's directory with its trailing separator.
  std::string exeDir;
  // exeDir + "data\DATA<k>.BIN" for k = 1..6. The loader tells the archives
  // apart by comparing a request's path with these very strings.
  std::array<std::string, kArchiveFileCount> archivePath;

 private:
  // One idle pass of the main loop.
  void RunIdlePass();

  bool bootDone_ = false;
};

// Set once the application's constructor has returned; null before that.
extern Application* application;

void CreateApplication(HINSTANCE instance);

// The entry point: -1 when start-up failed or the loader stopped on a
// failure, else the result of Run (0 after a normal run). Only the instance
// is used; the game takes no command line.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);

LRESULT WindowProc(HWND window, WindowMessage message, std::uint32_t wParam, std::uint32_t lParam);

// The program's directory and the six archive paths from the program file's
// path. False, leaving both untouched, when the path has no directory.
bool BuildProgramPaths(const std::string& modulePath, std::string* exeDir,
                       std::array<std::string, kArchiveFileCount>* archivePath);

// The frame work of one idle pass: the boot step until it returns 0, then
// one tick per pass. The pass in which the boot step finishes runs no tick.
template <typename BootStep, typename TickStep>
void StepBootOrTick(bool* bootDone, BootStep&& boot, TickStep&& tick) {
  if (*bootDone) {
    tick();
  } else if (boot() == 0) {
    *bootDone = true;
  }
}
