#include "core/application_object.h"

#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/scene_manager.h"
#include "platform/direct3d9.h"
#include "platform/system.h"
#include "screens/save_thumbnail.h"
#include "sound/sound_sets.h"
#include "text/font_table.h"
#include "text/letter.h"

Application* application = nullptr;

namespace {

constexpr char kWindowClassName[] = "Lumo";
constexpr char kCaption[] = "ルモの灯";
constexpr char kErrorCaption[] = "ERROR";

}  // namespace

bool BuildProgramPaths(const std::string& modulePath, std::string* exeDir,
                       std::array<std::string, kArchiveFileCount>* archivePath) {
  const std::string directory = ProgramDirectory(modulePath);
  if (directory.empty()) return false;
  *exeDir = directory;
  for (int k = 1; k <= kArchiveFileCount; ++k) {
    (*archivePath)[k - 1] = directory + "data\\DATA" + std::to_string(k) + ".BIN";
  }
  return true;
}

void CreateApplication(HINSTANCE instance) { application = new Application(instance); }

int WinMain(HINSTANCE instance, HINSTANCE /*previous*/, const char* /*commandLine*/, int /*show*/) {
  CreateApplication(instance);
  // A failed start-up ends the process right away; the object is not torn
  // down, as nothing past the window was started.
  if (application->window == nullptr) return -1;
  int result = application->Run();
  delete application;
  application = nullptr;
  // The ruby sheet outlives every page and caption.
  ReleaseRubyTexture();
  // A loader that stopped (an archive it could not read) is a failure, also
  // when a close request ended the loop first: the worker is joined by now,
  // so a failure met on its last pass counts too.
  if (GetLoadQueue().running.load(std::memory_order_relaxed) == 0) result = -1;
  return result;
}

Application::Application(HINSTANCE instanceHandle) : instance(instanceHandle) {
  clientWidth = 800;
  clientHeight = 600;
  if (Failed(CreateMainWindow())) return;

  IDirect3DDevice9* device = GetGraphicsDevice().device;
  renderStateDevice = device;
  thumbnailDevice = device;
  glyphDevice = device;

  ReleaseThumbnailSurface(GetThumbnailSurface());

  // The loader's worker, at the lowest priority. Requests name the archive
  // paths built by Run; the store that publishes each request publishes
  // them too. A worker that cannot start clears the running flag, so that
  // the main loop quits instead of waiting for ever.
  LoadQueue& queue = GetLoadQueue();
  queue.Clear();
  queue.device = device;
  queue.archivePaths = archivePath.data();
  queue.StartWorker();
}

HRESULT Application::CreateMainWindow() {
  WindowClass windowClass;
  windowClass.className = kWindowClassName;
  windowClass.procedure = WindowProc;
  windowClass.iconName = "ICON";

  if (FindWindowA(kWindowClassName)) {
    MessageBoxA(nullptr, "多重起動のため終了します。", kErrorCaption);
    return E_FAIL;
  }
  RegisterClassA(windowClass);

  Rect outer{0, 0, clientWidth, clientHeight};
  AdjustWindowRect(&outer, kStyleWindowed);
  const std::int32_t outerWidth = outer.right - outer.left;
  const std::int32_t outerHeight = outer.bottom - outer.top;
  const Rect desktop = GetDesktopRect();
  const std::int32_t x = desktop.right / 2 - outerWidth / 2;
  const std::int32_t y = desktop.bottom / 2 - outerHeight / 2;
  window = CreateWindowA(kWindowClassName, kCaption, kStyleWindowed, x, y, outerWidth, outerHeight, instance);
  if (window == nullptr) return E_FAIL;

  if (Succeeded(GetGraphicsDevice().Create(window, clientWidth, clientHeight))) {
    ShowWindow(window);
    return S_OK;
  }
  window = nullptr;
  return E_FAIL;
}

int Application::Run() {
  // Without the program's directory no archive, settings or save path can
  // be built: the program stops here rather than reading files from
  // whatever the working directory is.
  if (!BuildProgramPaths(GetModuleFileName(), &exeDir, &archivePath)) {
    MessageBoxA(nullptr, "DATAファイルの読み込みに失敗しました。", kErrorCaption);
    return -1;
  }

  sceneManager = new SceneManager();
  GetMouseInput().Create(instance, window, clientWidth, clientHeight);
  GetKeyboardInput().Create(instance, window);

  bootDone_ = false;
  for (;;) {
    if (PeekMessageA(&message)) {
      if (GetMessageA(&message) == 0) return static_cast<std::int32_t>(message.wParam);
      TranslateMessage(&message);
      DispatchMessageA(&message);
      continue;
    }
    RunIdlePass();
  }
}

void Application::RunIdlePass() {
  StepBootOrTick(
      &bootDone_, [this] { return sceneManager->LoadBootResources(); }, [this] { sceneManager->Tick(); });

  // The loader stops on an archive it cannot read; the quit, a failure's, is
  // posted on every pass until the loop takes it.
  if (GetLoadQueue().running.load(std::memory_order_relaxed) == 0) PostQuitMessage(-1);

  GraphicsDevice& graphics = GetGraphicsDevice();
  if (graphics.device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) graphics.Reset();
}

Application::~Application() {
  if (!exeDir.empty()) DeleteFile(exeDir + kScreenshotPath);

  // Every decoding thread is joined before anything it uses goes away.
  GetGameSound().Shutdown();
  GetMenuSound().Shutdown();

  GetMouseInput().Shutdown();

  fontTable.FreeFontSets();

  GetKeyboardInput().Shutdown();

  GetLoadQueue().Shutdown();

  ReleaseThumbnailSurface(GetThumbnailSurface());

  delete sceneManager;
  sceneManager = nullptr;

  // The device goes after the scene manager, whose screens and scenario
  // scene release their textures and may still set states while they do.
  GetGraphicsDevice().Release();
}

LRESULT WindowProc(HWND window, WindowMessage message, std::uint32_t wParam, std::uint32_t lParam) {
  switch (message) {
    case WindowMessage::Destroy:
      PostQuitMessage(0);
      return 0;

    case WindowMessage::Activate: {
      MouseInput& mouse = GetMouseInput();
      if (mouse.created != 0) {
        if ((wParam & 0xFFFF) != 0) {
          if (mouse.device != nullptr) mouse.device->Acquire();
          mouse.leftButton = ButtonUp;
          mouse.rightButton = ButtonUp;
          mouse.active = 1;
        } else {
          if (mouse.device != nullptr) mouse.device->Unacquire();
          mouse.leftButton = ButtonUp;
          mouse.rightButton = ButtonUp;
          mouse.active = 0;
        }
      }
      return DefWindowProcA(window, message, wParam, lParam);
    }

    case WindowMessage::Paint: {
      IDirect3DDevice9* device = GetGraphicsDevice().device;
      device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
      device->BeginScene();
      device->EndScene();
      device->Present(nullptr, nullptr, nullptr, nullptr);
      const Rect client{0, 0, 800, 600};
      ValidateRect(window, &client);
      return 0;
    }

    case WindowMessage::SetCursor:
      if ((lParam & 0xFFFF) == kHitClient) {
        // The game draws its own cursor over the client area.
        SetCursor(nullptr);
        IDirect3DDevice9* device = GetGraphicsDevice().device;
        if (device != nullptr) device->ShowCursor(true);
        return 1;
      }
      return DefWindowProcA(window, message, wParam, lParam);

    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
