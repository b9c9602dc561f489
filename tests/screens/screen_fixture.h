// A booted scene manager on the headless backend over the built demo content
// (build/game/data), for the tests of the screens. The settings record is read
// from an empty folder of the test's own, so every setting starts at its
// default and the gallery locked; the audio goes to a pumped sink, which
// plays only as far as the test pumps it.
//
// Frames are stepped as the scene manager's tick does it, without the pacer:
// the input, then SceneManager::Update. Before each frame the fixture waits
// (in real time) until the loader has served every request, so a load takes
// exactly one frame and frame counts do not depend on the machine.
//
//   TEST_F(ScreenFixture, Example) {
//     Enter(SceneEnterGallery, SceneGallery);
//     Click(124, 206);
//     EXPECT_EQ(manager->gallery->state, GalleryScreen::kOpening);
//   }
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/application_object.h"
#include "core/engine_fixture.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_manager.h"
#include "drawables/golden_image.h"
#include "platform/direct3d9.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/wave_out_pumped.h"
#include "platform/wave_out.h"
#include "scenario/scenario_scene.h"
#include "screens/gallery_screen.h"
#include "screens/music_room_screen.h"
#include "sound/sound_sets.h"
#include "support/wait_limit.h"
#include "text/letter.h"

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWaveOutSink(&sink);
    ResetCoreGlobals();
    ResetSettings();
    ResetGalleryGlobals();
    ResetMusicRoomGlobals();
    CreateApplication(nullptr);
    ASSERT_NE(application->window, nullptr);
    ASSERT_TRUE(
        BuildProgramPaths(std::string(LUMO_GAME_DIR) + "/lumo", &application->exeDir, &application->archivePath));
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    home = std::filesystem::temp_directory_path() /
           ("lumo-screens-" + std::string(test->test_suite_name()) + "-" + test->name());
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    application->exeDir = home.string() + "/";
    manager = new SceneManager();
    application->sceneManager = manager;
    GetMouseInput().Create(nullptr, application->window, 800, 600);
    GetKeyboardInput().Create(nullptr, application->window);
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (manager->LoadBootResources() != S_OK) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the boot never finished";
      ASSERT_EQ(GetLoadQueue().running.load(), 1) << "the loader stopped: is the demo content built?";
      std::this_thread::yield();
    }
  }

  void TearDown() override {
    delete application;  // the scene manager with it, after the sound and the loader
    application = nullptr;
    manager = nullptr;
    rubyTexture.Release();
    ResetCoreGlobals();
    ResetSettings();
    ResetGalleryGlobals();
    ResetMusicRoomGlobals();
    SetWaveOutSink(nullptr);
    std::filesystem::remove_all(home);
  }

  // Waits until the loader has no request pending.
  static void WaitForLoader() {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    for (int slot = 0; slot < kLoadQueueSize; ++slot) {
      while (GetLoadQueue().IsPending(slot)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a load never finished";
        std::this_thread::yield();
      }
    }
  }

  void Frame() {
    WaitForLoader();
    GetKeyboardInput().Update();
    GetMouseInput().Update();
    manager->Update();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  // Frames until `done` holds; false when it does not within `limit` frames.
  template <typename Done>
  bool FramesUntil(Done done, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  // Enters `entering` and runs until the screen runs as `running`, its fade
  // finished.
  void Enter(std::int32_t entering, std::int32_t running) {
    currentScene = entering;
    ASSERT_TRUE(FramesUntil([&] { return sceneReady == 1 && lastScene == running; }));
  }

  void Point(std::int32_t x, std::int32_t y) { backend.SetPointer(x, y); }
  // One frame with the pointer at (x, y) and the left button up.
  void Hover(std::int32_t x, std::int32_t y) {
    Point(x, y);
    backend.SetButtons(false, false);
    Frame();
  }
  void Press(std::int32_t x, std::int32_t y) {
    Point(x, y);
    backend.SetButtons(true, false);
    Frame();
  }
  void Release(std::int32_t x, std::int32_t y) {
    Point(x, y);
    backend.SetButtons(false, false);
    Frame();
  }
  // Hover, press and release at one point: three frames.
  void Click(std::int32_t x, std::int32_t y) {
    Hover(x, y);
    Press(x, y);
    Release(x, y);
  }
  void TapKey(std::uint8_t key) {
    backend.SetKey(key, true);
    Frame();
    backend.SetKey(key, false);
  }

  // Plays the pumped audio until `done` holds, the virtual clock moving on
  // with what is played (a stream's end wait counts on it); false when it
  // does not hold within a bound of real time.
  template <typename Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Whatever is queued, some voices idle (a menu sound held at its end).
      sink.Pump(kPumpFrames);
      backend.AdvanceMs(kPumpFrames * 1000 / sink.SampleRate());
      sink.ClearMixed();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // The running screen drawn as its scene row draws it, without the
  // manager's overlays (the fade mask, the cursor), and presented.
  const std::vector<std::uint32_t>& DrawScreen() {
    IDirect3DDevice9* device = GetGraphicsDevice().device;
    device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    manager->rows[currentScene].draw(*manager);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return backend.LastFrame();
  }
  std::string CompareScreen(const std::string& name) {
    const std::vector<std::uint32_t>& frame = DrawScreen();
    return CompareWithGolden(CropFrame(frame.data(), 0, 0, 800, 600), "../screens/" + name);
  }

  static constexpr std::size_t kPumpFrames = 960;  // 20 ms

  HeadlessBackend backend;
  PumpedWaveOutSink sink{48000};
  SceneManager* manager = nullptr;
  std::filesystem::path home;
};
