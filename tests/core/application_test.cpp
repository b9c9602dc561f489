#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/load_queue.h"
#include "engine_fixture.h"
#include "platform/headless/foreign_instance.h"

namespace {

TEST(ProgramPathsTest, ExeDirAndArchivePathsComeFromTheProgramFile) {
  const std::string longDirectory = "/" + std::string(300, 'd') + "/";
  struct Case {
    std::string modulePath;
    std::string exeDir;
  };
  const Case cases[] = {
      {"/lumo", "/"},
      {"/opt/games/lumo/lumo", "/opt/games/lumo/"},
      {longDirectory + "lumo", longDirectory},  // longer than the old 260-byte fields
  };
  for (const Case& c : cases) {
    std::string exeDir;
    std::array<std::string, kArchiveFileCount> archivePath;
    ASSERT_TRUE(BuildProgramPaths(c.modulePath, &exeDir, &archivePath)) << c.modulePath;
    EXPECT_EQ(exeDir, c.exeDir);
    EXPECT_EQ(archivePath[0], c.exeDir + "data\\DATA1.BIN");
    EXPECT_EQ(archivePath[5], c.exeDir + "data\\DATA6.BIN");
  }
  std::string exeDir = "kept";
  std::array<std::string, kArchiveFileCount> archivePath;
  EXPECT_FALSE(BuildProgramPaths("lumo", &exeDir, &archivePath));
  EXPECT_EQ(exeDir, "kept");
}

TEST(MainLoopTest, PassInWhichTheBootFinishesRunsNoTick) {
  bool bootDone = false;
  int bootCalls = 0;
  int ticks = 0;
  auto boot = [&] { return ++bootCalls < 3 ? E_FAIL : S_OK; };
  auto tick = [&] { ++ticks; };
  const int ticksAfterPass[] = {0, 0, 0, 1, 2};
  for (int expected : ticksAfterPass) {
    StepBootOrTick(&bootDone, boot, tick);
    EXPECT_EQ(ticks, expected);
  }
  EXPECT_EQ(bootCalls, 3);
}

TEST(StartUpTest, SecondInstanceShowsItsMessageAndCreatesNoWindow) {
  HeadlessBackend backend;
  ResetCoreGlobals();
  const std::string guard = "lumo-core-test-" + std::to_string(std::random_device{}());
  SetInstanceGuardName(guard);
  ForeignInstance running(guard);
  ASSERT_TRUE(running.Holding());

  EXPECT_EQ(WinMain(nullptr, nullptr, "", 0), -1);
  EXPECT_FALSE(backend.WindowCreated());
  ASSERT_EQ(backend.MessageBoxCount(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "多重起動のため終了します。");
  EXPECT_EQ(backend.MessageBoxes()[0].caption, "ERROR");
  delete application;
  application = nullptr;
  ResetCoreGlobals();
}

// No video system at all ends the start silently; a device that cannot be
// made (no renderer for the window) says so first.
TEST(StartUpTest, NoDeviceEndsStartUpWithMinusOne) {
  struct Case {
    bool video;
    std::size_t messages;
  };
  for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
    HeadlessBackend backend;
    ResetCoreGlobals();
    backend.SetVideoAvailable(c.video);
    backend.SetGraphicsAvailable(false);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 0), -1);
    EXPECT_EQ(application->window, nullptr);
    EXPECT_FALSE(backend.WindowShown());
    ASSERT_EQ(backend.MessageBoxCount(), c.messages) << c.video;
    if (c.messages != 0) {
      EXPECT_EQ(backend.MessageBoxes()[0].text, "デバイスの初期化に失敗しました");
      EXPECT_EQ(backend.MessageBoxes()[0].caption, "ERROR");
    }
    delete application;
    application = nullptr;
    ResetCoreGlobals();
  }
}

// Without the program's directory no archive, settings or save path can be
// built: the program says so once and ends with -1 before any frame runs.
TEST(StartUpTest, UnknownProgramDirectoryEndsWithMinusOne) {
  HeadlessBackend backend;
  ResetCoreGlobals();
  const std::string unknown;
  OverrideModuleFileName(&unknown);
  const int result = WinMain(nullptr, nullptr, "", 0);
  OverrideModuleFileName(nullptr);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(application, nullptr);
  ASSERT_EQ(backend.MessageBoxCount(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "DATAファイルの読み込みに失敗しました。");
  EXPECT_EQ(backend.MessageBoxes()[0].caption, "ERROR");
  EXPECT_EQ(backend.PresentCount(), 0u);
  EXPECT_EQ(GetLoadQueue().writeIndex.load(), 0u);  // nothing was queued
  ResetCoreGlobals();
}

// A loader worker that cannot start clears the running flag, so the main
// loop quits on its first pass instead of waiting for the boot for ever.
// (The application's worker already runs, so a second one cannot start.)
TEST_F(EngineFixture, LoaderThatCannotStartMakesTheMainLoopQuit) {
  LoadQueue& queue = GetLoadQueue();
  ASSERT_EQ(queue.running.load(), 1);
  EXPECT_FALSE(queue.StartWorker());
  EXPECT_EQ(queue.running.load(), 0);
  EXPECT_EQ(application->Run(), -1);  // a failure, not a success
  EXPECT_EQ(backend.PresentCount(), 0u);  // the boot never finished: no frame
}

TEST_F(EngineFixture, WindowIsCaptionedAndCentredAroundTheClientArea) {
  EXPECT_EQ(backend.WindowCaption(), "ルモの灯");
  EXPECT_TRUE(backend.WindowShown());
  EXPECT_EQ(GetGraphicsDevice().displayMode, 0);
  EXPECT_EQ(renderStateDevice, GetGraphicsDevice().device);
  EXPECT_EQ(glyphDevice, GetGraphicsDevice().device);
  EXPECT_EQ(thumbnailDevice, GetGraphicsDevice().device);
}

// Over the client area the system cursor stays hidden (the game draws its
// own); over the frame the system's arrow shows again.
TEST_F(EngineFixture, SystemCursorIsHiddenOverTheClientAreaOnly) {
  constexpr std::uint32_t kHitCaption = 2;
  const std::pair<std::uint32_t, bool> steps[] = {{kHitClient, false}, {kHitCaption, true}, {kHitClient, false}};
  for (const auto& [hit, visible] : steps) {
    WindowProc(application->window, WindowMessage::SetCursor, 0, hit);
    EXPECT_EQ(backend.SystemCursorVisible(), visible) << hit;
  }
}

TEST_F(EngineFixture, ModeAlreadyInForceDoesNoReset) {
  GraphicsDevice& graphics = GetGraphicsDevice();
  IDirect3DDevice9* device = graphics.device;
  const std::uint32_t resets = device->ResetCount();

  struct Step {
    std::int32_t mode;
    std::uint32_t resetsAfter;
    bool switches;
  };
  const Step steps[] = {{0, 0, false}, {1, 1, true}, {1, 1, false}, {0, 2, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.mode);
    const int windowChanges = backend.DisplayModeChanges();
    EXPECT_EQ(graphics.SetFullScreen(application->window, step.mode), S_OK);
    EXPECT_EQ(graphics.displayMode, step.mode);
    EXPECT_EQ(device->ResetCount() - resets, step.resetsAfter);
    EXPECT_EQ(backend.DisplayModeChanges() != windowChanges, step.switches);
    EXPECT_EQ(backend.DisplayMode(), step.mode);
    EXPECT_EQ(graphics.presentParameters.windowed, step.mode == 0);
  }
}

TEST_F(EngineFixture, LostDeviceIsResetAndItsCopiesStayValid) {
  GraphicsDevice& graphics = GetGraphicsDevice();
  IDirect3DDevice9* device = graphics.device;
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), S_OK);

  device->SimulateLost();
  ASSERT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(graphics.Reset(), S_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
  EXPECT_EQ(graphics.device, device);
  EXPECT_EQ(renderStateDevice, device);
  EXPECT_EQ(texture->Width(), 32u);
  texture->Release();
}

TEST_F(EngineFixture, PaintPresentsABlackFrame) {
  const std::uint64_t presented = backend.PresentCount();
  EXPECT_EQ(WindowProc(application->window, WindowMessage::Paint, 0, 0), 0);
  EXPECT_EQ(backend.PresentCount(), presented + 1);
  EXPECT_EQ(backend.FramePixel(400, 300), 0xFF000000u);
}

TEST(MainLoopTest, CloseRequestEndsTheRunWithZero) {
  HeadlessBackend backend;
  ResetCoreGlobals();
  backend.PushEvent(WindowEventType::Close);
  EXPECT_EQ(WinMain(nullptr, nullptr, "", 0), 0);
  EXPECT_EQ(application, nullptr);
  EXPECT_EQ(GetGraphicsDevice().device, nullptr);
  EXPECT_EQ(renderStateDevice, nullptr);
  ResetCoreGlobals();
}

// The screenshot of the last save visit from the game does not outlive the
// program.
TEST_F(EngineFixture, ShutDownDeletesTheScreenshot) {
  const std::filesystem::path directory =
      std::filesystem::path(testing::TempDir()) / ("lumo-shut-down-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory / "data");
  const std::filesystem::path screenshot = directory / "data" / "TEMP.DAT";
  std::ofstream(screenshot) << "picture";
  application->exeDir = directory.string() + "/";
  delete application;
  application = nullptr;
  EXPECT_FALSE(std::filesystem::exists(screenshot));
  std::filesystem::remove_all(directory);
}

// The test program's directory has no archives: the loader stops on the
// first boot request, and the main loop quits and shuts down normally, with
// the failure's -1.
TEST(MainLoopTest, StoppedLoaderEndsTheRunWithMinusOne) {
  HeadlessBackend backend;
  ResetCoreGlobals();
  EXPECT_EQ(WinMain(nullptr, nullptr, "", 0), -1);
  EXPECT_EQ(application, nullptr);
  EXPECT_EQ(GetLoadQueue().running.load(), 0);
  ASSERT_EQ(backend.MessageBoxCount(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "DATAファイルの読み込みに失敗しました。");
  GetLoadQueue().running.store(1);
  ResetCoreGlobals();
}

}  // namespace
